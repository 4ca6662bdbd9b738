#!/usr/bin/python3
"""Measures ORU Veranto through the built VST3 (with veranto-render, as a DAW hosts it) and plots
what each control does: the filter choices, the four tone controls, the two LINE voicings, the
compressor's static curve and the saturation's harmonics. Every curve is a measurement of the
plug-in at 48 kHz, mono; nothing is computed from formulas.

The controls measured (their IDs, names, ranges and choices) come from the plug-in's own control
table, as `veranto-controls --json` writes it (--controls).

Run through tools/plots/make-plots.sh, which builds what is needed and installs the packages.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import wavfile  # noqa: E402

RATE = 48000
TEST_LEVEL_DB = -30.0  # dBFS sine peak for the frequency responses: the saturation stays linear
STEP_SECONDS = 0.25    # each stepped-sine frequency; the last ANALYSIS_SECONDS are measured
ANALYSIS_SECONDS = 0.1
# The dynamic bands (MADERA's hold-back, the voicings' 3.1 kHz cut) compare their band's level
# with its own average over about 4 s. A sine held this long at the band's centre brings that
# average up to the level; stepping away from the centre then only lowers the band's level,
# which never triggers a cut, so the static curve is measured.
DYNAMIC_SETTLE_SECONDS = 45.0

FREQUENCIES = np.geomspace(20.0, 20000.0, 61)  # sixth-octave steps

# What the signal chain does at each tone control, for the plot titles, and the centres of the
# bands whose boost is dynamic (held back while the band is loud), measured outward from there.
TONE_NOTES = {"CUERPO": "120 Hz", "MADERA": "400 Hz, static", "FOCO": "4 kHz", "BRILLO": "9 kHz shelf"}
DYNAMIC_BOOST_CENTRES = {"MADERA": 400.0}
VOICING_DYNAMIC_CENTRE = 3121.0  # the LINE voicings' dynamic band, Hz


class Controls:
    """The plug-in's controls as veranto-controls --json describes them."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            self.table = json.load(f)["controls"]

    def by_id(self, control_id):
        (control,) = [c for c in self.table if c["id"] == control_id]
        return control

    def of_family(self, family, kind=None):
        return [c for c in self.table if c["family"] == family and (kind is None or c["kind"] == kind)]

    @staticmethod
    def labels(control):
        return [choice["label"] for choice in control["choices"]]

    @staticmethod
    def default_label(control):
        return control["choices"][int(control["default"])]["label"]


class Renderer:
    def __init__(self, renderer, plugin, work):
        self.renderer, self.plugin, self.work = renderer, plugin, work

    def run(self, signal, settings):
        source = os.path.join(self.work, "in.wav")
        target = os.path.join(self.work, "out.wav")
        write_float_wav(source, signal)
        cmd = [self.renderer, "--plugin", self.plugin, "--in", source, "--out", target, "--float", "--quiet"]
        for key, value in settings.items():
            cmd += ["--set", f"{key}={value}"]
        subprocess.run(cmd, check=True)
        return read_float_wav(target)


def write_float_wav(path, samples):
    wavfile.write_float_wav(path, np.asarray(samples, dtype=np.float64).tolist(), RATE)


def read_float_wav(path):
    return np.asarray(wavfile.read_float_wav(path)[2], dtype=np.float64)


def tone_segment(frequency, seconds, amplitude, phase=0.0):
    n = int(round(seconds * RATE))
    t = np.arange(n) / RATE
    return amplitude * np.sin(2 * np.pi * frequency * t + phase), 2 * np.pi * frequency * seconds + phase


def amplitude_at(x, frequency):
    """Amplitude of the sine at this frequency in x, by a least-squares fit of sine and cosine."""
    t = np.arange(len(x)) / RATE
    basis = np.column_stack([np.sin(2 * np.pi * frequency * t), np.cos(2 * np.pi * frequency * t)])
    (a, b), *_ = np.linalg.lstsq(basis, x, rcond=None)
    return float(np.hypot(a, b))


def db(x):
    return 20.0 * np.log10(np.maximum(x, 1e-12))


def stepped_sines(renderer, settings, frequencies, amplitude, settle_seconds=0.0):
    """Gain in dB at each frequency, in the given order, one render for the whole sequence."""
    pieces, spans, phase, start = [], [], 0.0, 0
    for i, f in enumerate(frequencies):
        seconds = STEP_SECONDS + (settle_seconds if i == 0 else 0.0)
        piece, phase = tone_segment(f, seconds, amplitude, phase)
        pieces.append(piece)
        start += len(piece)
        spans.append((start - int(ANALYSIS_SECONDS * RATE), start))
    out = renderer.run(np.concatenate(pieces), settings)
    return np.array([db(amplitude_at(out[a:b], f) / amplitude) for f, (a, b) in zip(frequencies, spans)])


def response(renderer, settings, dynamic_centre=None):
    """Magnitude response in dB over FREQUENCIES. With a dynamic band, measured outward from its
    centre in two runs, each starting with a long hold at the centre."""
    amplitude = 10 ** (TEST_LEVEL_DB / 20)
    if dynamic_centre is None:
        return stepped_sines(renderer, settings, FREQUENCIES, amplitude)
    centre = int(np.argmin(np.abs(FREQUENCIES - dynamic_centre)))
    down = stepped_sines(renderer, settings, FREQUENCIES[centre::-1], amplitude, DYNAMIC_SETTLE_SECONDS)[::-1]
    up = stepped_sines(renderer, settings, FREQUENCIES[centre:], amplitude, DYNAMIC_SETTLE_SECONDS)
    return np.concatenate([down[:-1], up])


def frequency_axes(ax, title, ylabel="Gain (dB)"):
    ax.set_xscale("log")
    ax.set_xlim(20, 20000)
    ax.set_xticks([20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000])
    ax.set_xticklabels(["20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"])
    ax.set_xlabel("Frequency (Hz)")
    ax.set_ylabel(ylabel)
    ax.set_title(title)
    ax.grid(True, which="both", alpha=0.3)


def save(fig, out_dir, name):
    path = os.path.join(out_dir, name)
    fig.tight_layout()
    fig.savefig(path, dpi=80, metadata={"Software": None})
    plt.close(fig)
    print("wrote", path)


def plot_filters(r, controls, out_dir):
    """Each filter's choices, with the other filter at its default (its widest setting)."""
    filters = controls.of_family("filter")
    fig, axes = plt.subplots(1, len(filters), figsize=(5 * len(filters), 3.8))
    for ax, measured in zip(axes, filters):
        others = [c for c in filters if c is not measured]
        for label in Controls.labels(measured):
            settings = {c["id"]: Controls.default_label(c) for c in others}
            settings[measured["id"]] = label
            ax.plot(FREQUENCIES, response(r, settings), label=label)
        at = ", ".join(f"{c['name']} at {Controls.default_label(c).split(' (')[0]}" for c in others)
        frequency_axes(ax, f"{measured['name']} ({at})")
        ax.set_ylim(-36, 3)
        ax.legend(fontsize=8, loc="lower center")
    save(fig, out_dir, "response-filters.png")


def plot_tone(r, controls, out_dir):
    tone = controls.of_family("tone")
    reference = response(r, {})
    fig, axes = plt.subplots(2, (len(tone) + 1) // 2, figsize=(10, 7))
    for ax, control in zip(axes.flat, tone):
        pid, limit = control["id"], control["maximum"]
        centre = DYNAMIC_BOOST_CENTRES.get(pid)
        for value in (-limit, -limit / 2, limit / 2, limit):
            gain = response(r, {pid: value}, dynamic_centre=centre if value > 0 else None) - reference
            ax.plot(FREQUENCIES, gain, label=f"{value:+g} dB")
        note = TONE_NOTES.get(pid)
        frequency_axes(ax, f"{control['name']} ({note})" if note else control["name"],
                       "Gain against the control at 0 (dB)")
        ax.set_ylim(-17, 17)
        ax.legend(fontsize=8, loc="lower left", ncol=2)
    save(fig, out_dir, "response-tone.png")


def plot_voicings(r, controls, out_dir):
    """Every voicing against the default one (MIC, no voicing), once its dynamic band has settled."""
    (source,) = controls.of_family("voicing")
    plain = Controls.default_label(source)
    flat = response(r, {source["id"]: plain})
    fig, ax = plt.subplots(figsize=(7, 4))
    ax.plot(FREQUENCIES, np.zeros_like(FREQUENCIES), label=plain, color="0.5")
    for label in Controls.labels(source):
        if label != plain:
            voiced = response(r, {source["id"]: label}, dynamic_centre=VOICING_DYNAMIC_CENTRE)
            ax.plot(FREQUENCIES, voiced - flat, label=label)
    frequency_axes(ax, f"Input voicings against {plain} (settled)", f"Gain against {plain} (dB)")
    ax.set_ylim(-15, 9)
    ax.legend(fontsize=8)
    save(fig, out_dir, "response-voicings.png")


def stepped_levels(renderer, settings, frequency, levels_db, step_seconds, analysis_seconds, harmonics=(1,)):
    """For each input level (dBFS peak): the output amplitude of each harmonic, one render."""
    pieces, spans, phase, start = [], [], 0.0, 0
    for level in levels_db:
        piece, phase = tone_segment(frequency, step_seconds, 10 ** (level / 20), phase)
        pieces.append(piece)
        start += len(piece)
        spans.append((start - int(analysis_seconds * RATE), start))
    out = renderer.run(np.concatenate(pieces), settings)
    return np.array([[amplitude_at(out[a:b], k * frequency) for k in harmonics] for a, b in spans])


def plot_compressor(r, controls, out_dir):
    (amount_knob,) = controls.of_family("compressor", "knob")
    (routing,) = controls.of_family("compressor", "lever")
    place = Controls.default_label(routing)
    levels = np.arange(-60.0, 0.1, 2.0)
    fig, ax = plt.subplots(figsize=(6, 5))
    low, high = amount_knob["minimum"], amount_knob["maximum"]
    for amount in (low + (high - low) * k / 4 for k in range(5)):
        settings = {amount_knob["id"]: amount, routing["id"]: place}
        out = stepped_levels(r, settings, 1000.0, levels, 1.0, 0.3)[:, 0]
        ax.plot(levels, db(out), label=f"{amount_knob['id']} {amount:g}")
    ax.plot(levels, levels, color="0.6", linestyle=":", label="unity")
    ax.set_xlabel("Input level (dBFS, 1 kHz sine peak)")
    ax.set_ylabel("Output level (dBFS, sine peak)")
    ax.set_title(f"Compressor, static curve ({place} routing)")
    ax.set_xlim(-60, 0)
    ax.set_ylim(-60, 6)
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=8, loc="lower right")
    save(fig, out_dir, "compressor-curve.png")


def plot_saturation(r, controls, out_dir):
    drive = controls.by_id("IN_GAIN")  # the gain into the saturation
    levels = np.arange(-40.0, 0.1, 2.0)
    fig, axes = plt.subplots(1, 2, figsize=(10, 4), sharey=True)
    for gain in (0, drive["maximum"] / 2, drive["maximum"]):
        amps = stepped_levels(r, {drive["id"]: gain}, 1000.0, levels, 0.2, 0.1, harmonics=(1, 2, 3))
        for ax, k in zip(axes, (1, 2)):
            ax.plot(levels, db(amps[:, k] / amps[:, 0]), label=f"{drive['id']} {gain:+g} dB")
    for ax, name in zip(axes, ("2nd", "3rd")):
        ax.set_title(f"Saturation: {name} harmonic of a 1 kHz sine")
        ax.set_xlabel("Input level (dBFS, sine peak)")
        ax.set_xlim(-40, 0)
        ax.set_ylim(-100, 0)
        ax.grid(True, alpha=0.3)
        ax.legend(fontsize=8, loc="lower right")
    axes[0].set_ylabel("Level against the fundamental (dB)")
    save(fig, out_dir, "saturation-harmonics.png")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--controls", required=True, help="the output of veranto-controls --json")
    parser.add_argument("--out", default="docs")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        r = Renderer(args.renderer, args.plugin, work)
        controls = Controls(args.controls)
        plot_filters(r, controls, args.out)
        plot_tone(r, controls, args.out)
        plot_voicings(r, controls, args.out)
        plot_compressor(r, controls, args.out)
        plot_saturation(r, controls, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
