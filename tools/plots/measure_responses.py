#!/usr/bin/python3
"""Measures ORU Veranto through the built VST3 (with veranto-render, as a DAW hosts it) and plots
what each control does: the filter choices, the four tone controls, the two LINE voicings, the
compressor's static curve and the saturation's harmonics. Every curve is a measurement of the
plug-in at 48 kHz, mono; nothing is computed from the design.

Run through tools/plots/make-plots.sh, which builds what is needed and installs the packages.
"""
import argparse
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


def plot_filters(r, out_dir):
    fig, axes = plt.subplots(1, 2, figsize=(10, 3.8))
    hpf = ["125 Hz (6 dB/oct)", "80 Hz (18 dB/oct)", "50 Hz (18 dB/oct)"]
    lpf = ["8 kHz (12 dB/oct)", "12 kHz (18 dB/oct)", "16 kHz (18 dB/oct)"]
    for label in hpf:
        axes[0].plot(FREQUENCIES, response(r, {"HPF_STATE": label, "LPF_STATE": lpf[2]}), label=label)
    for label in lpf:
        axes[1].plot(FREQUENCIES, response(r, {"LPF_STATE": label, "HPF_STATE": hpf[2]}), label=label)
    for ax, title in zip(axes, ("HPF (LPF at 16 kHz)", "LPF (HPF at 50 Hz)")):
        frequency_axes(ax, title)
        ax.set_ylim(-36, 3)
        ax.legend(fontsize=8, loc="lower center")
    save(fig, out_dir, "response-filters.png")


def plot_tone(r, out_dir):
    controls = [("CUERPO", "Cuerpo (120 Hz)", 12, None), ("MADERA", "Madera (400 Hz, static)", 12, 400.0),
                ("FOCO", "Foco (4 kHz)", 12, None), ("BRILLO", "Brillo (9 kHz shelf)", 15, None)]
    reference = response(r, {})
    fig, axes = plt.subplots(2, 2, figsize=(10, 7))
    for ax, (pid, title, limit, centre) in zip(axes.flat, controls):
        for value in (-limit, -limit / 2, limit / 2, limit):
            gain = response(r, {pid: value}, dynamic_centre=centre if value > 0 else None) - reference
            ax.plot(FREQUENCIES, gain, label=f"{value:+g} dB")
        frequency_axes(ax, title, "Gain against the control at 0 (dB)")
        ax.set_ylim(-17, 17)
        ax.legend(fontsize=8, loc="lower left", ncol=2)
    save(fig, out_dir, "response-tone.png")


def plot_voicings(r, out_dir):
    mic = response(r, {"INPUT_SOURCE": "MIC"})
    fig, ax = plt.subplots(figsize=(7, 4))
    ax.plot(FREQUENCIES, np.zeros_like(FREQUENCIES), label="MIC", color="0.5")
    for label in ("LINE 1", "LINE 2"):
        ax.plot(FREQUENCIES, response(r, {"INPUT_SOURCE": label}, dynamic_centre=3121.0) - mic, label=label)
    frequency_axes(ax, "Input voicings against MIC (settled)", "Gain against MIC (dB)")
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


def plot_compressor(r, out_dir):
    levels = np.arange(-60.0, 0.1, 2.0)
    fig, ax = plt.subplots(figsize=(6, 5))
    for amount in (0.0, 0.25, 0.5, 0.75, 1.0):
        out = stepped_levels(r, {"COMPRESOR": amount, "COMP_ROUTING": "Post"}, 1000.0, levels, 1.0, 0.3)[:, 0]
        ax.plot(levels, db(out), label=f"COMPRESOR {amount:g}")
    ax.plot(levels, levels, color="0.6", linestyle=":", label="unity")
    ax.set_xlabel("Input level (dBFS, 1 kHz sine peak)")
    ax.set_ylabel("Output level (dBFS, sine peak)")
    ax.set_title("Compressor, static curve (Post routing)")
    ax.set_xlim(-60, 0)
    ax.set_ylim(-60, 6)
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=8, loc="lower right")
    save(fig, out_dir, "compressor-curve.png")


def plot_saturation(r, out_dir):
    levels = np.arange(-40.0, 0.1, 2.0)
    fig, axes = plt.subplots(1, 2, figsize=(10, 4), sharey=True)
    for gain in (0, 12, 24):
        amps = stepped_levels(r, {"IN_GAIN": gain}, 1000.0, levels, 0.2, 0.1, harmonics=(1, 2, 3))
        for ax, k in zip(axes, (1, 2)):
            ax.plot(levels, db(amps[:, k] / amps[:, 0]), label=f"IN_GAIN {gain:+d} dB")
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
    parser.add_argument("--out", default="docs")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        r = Renderer(args.renderer, args.plugin, work)
        plot_filters(r, args.out)
        plot_tone(r, args.out)
        plot_voicings(r, args.out)
        plot_compressor(r, args.out)
        plot_saturation(r, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
