#!/usr/bin/env python3
"""Tests of veranto-render: the built VST3 rendered the way a DAW hosts it."""
import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "common"))
import wavfile  # noqa: E402

RENDERER = None
PLUGIN = None


def write_wav(path, rate, channels, seconds=1.0, freq=440.0):
    frames = int(rate * seconds)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for i in range(frames):
            v = int(8000 * math.sin(2 * math.pi * freq * i / rate))
            for c in range(channels):
                data += struct.pack("<h", v if c == 0 else v // 2)
        w.writeframes(bytes(data))


def wav_header(path):
    """(format tag, channels, rate, bits, frames) of a WAV file."""
    fmt, data = wavfile.read_wav(path)
    return fmt.tag, fmt.channels, fmt.rate, fmt.bits, len(data) // fmt.block_align


def float_samples(path):
    """The samples of a 32-bit float WAV, interleaved."""
    return tuple(wavfile.read_float_wav(path)[2])


def render(*args):
    cmd = [RENDERER, "--plugin", PLUGIN, "--quiet"] + list(args)
    return subprocess.run(cmd, capture_output=True, text=True, timeout=300)


class RenderTests(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.d = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.d, name)

    def test_same_input_renders_identically(self):
        write_wav(self.path("in.wav"), 48000, 2)
        settings = ["--set", "MADERA=6", "--set", "INPUT_SOURCE=LINE 1", "--set", "COMPRESOR=0.5"]
        for name in ("a.wav", "b.wav"):
            r = render("--in", self.path("in.wav"), "--out", self.path(name), *settings)
            self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("a.wav"), "rb") as a, open(self.path("b.wav"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_channels_rate_and_length_are_kept(self):
        for rate, channels in ((44100, 1), (44100, 2), (96000, 1), (96000, 2)):
            with self.subTest(rate=rate, channels=channels):
                src, out = self.path(f"in{rate}{channels}.wav"), self.path(f"out{rate}{channels}.wav")
                write_wav(src, rate, channels, seconds=0.5)
                r = render("--in", src, "--out", out)
                self.assertEqual(r.returncode, 0, r.stderr)
                tag, ch, sr, bits, frames = wav_header(out)
                self.assertEqual((tag, ch, sr, bits, frames), (1, channels, rate, 24, int(rate * 0.5)))

    def test_demo_and_float_output(self):
        out = self.path("demo.wav")
        r = subprocess.run([RENDERER, "--plugin", PLUGIN, "--out", out, "--float", "--mono", "--rate", "48000"],
                           capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        tag, ch, sr, bits, frames = wav_header(out)
        self.assertEqual((tag, ch, sr, bits), (3, 1, 48000, 32))
        self.assertGreater(frames, 48000)
        for word in ("ORU Veranto", "latency", "peak", "RMS"):
            self.assertIn(word, r.stdout)

    def test_bad_input_fails_cleanly(self):
        write_wav(self.path("in.wav"), 44100, 2, seconds=0.2)
        with open(self.path("text.wav"), "w") as f:
            f.write("this is not audio\n")
        out = self.path("out.wav")
        cases = {
            "missing input": ["--in", self.path("missing.wav"), "--out", out],
            "unreadable input": ["--in", self.path("text.wav"), "--out", out],
            "unknown ID": ["--in", self.path("in.wav"), "--out", out, "--set", "VOLUME=3"],
            "not a number": ["--in", self.path("in.wav"), "--out", out, "--set", "IN_GAIN=loud"],
            "out of range": ["--in", self.path("in.wav"), "--out", out, "--set", "BRILLO=15.5"],
            "unknown label": ["--in", self.path("in.wav"), "--out", out, "--set", "HPF_STATE=40 Hz"],
            "output folder missing": ["--in", self.path("in.wav"), "--out", self.path("nowhere/out.wav")],
            "output is a folder": ["--in", self.path("in.wav"), "--out", self.d],
            "change without a time": ["--in", self.path("in.wav"), "--out", out, "--at", "OUT_GAIN=-3"],
            "change at a bad value": ["--in", self.path("in.wav"), "--out", out, "--at", "0.1", "OUT_GAIN=-30"],
            "sweep without a range": ["--in", self.path("in.wav"), "--out", out, "--sweep", "OUT_GAIN=-3"],
        }
        before = sorted(os.listdir(self.d))
        for name, args in cases.items():
            with self.subTest(name):
                r = render(*args)
                self.assertEqual(r.returncode, 2, name)
                lines = r.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertTrue(lines[0].startswith("veranto-render: error:"), lines[0])
                self.assertEqual(sorted(os.listdir(self.d)), before)  # no output, no temporary file

    def test_timed_change_takes_effect_at_its_sample(self):
        # Mono, so that one frame is one sample; the block size does not divide the change's time.
        write_wav(self.path("in.wav"), 48000, 1, seconds=0.3)
        change_at = 4800  # 0.1 s
        outputs = []
        for name, extra in (("steady.wav", []), ("changed.wav", ["--at", "0.1", "OUT_GAIN=-12"])):
            r = render("--in", self.path("in.wav"), "--out", self.path(name), "--float", "--block", "512", *extra)
            self.assertEqual(r.returncode, 0, r.stderr)
            outputs.append(float_samples(self.path(name)))
        steady, changed = outputs
        first_difference = next(i for i, (a, b) in enumerate(zip(steady, changed)) if a != b)
        # The change reaches the plug-in at that sample of its input; the output gain acts after
        # the stages that make the latency (8 samples), so the compensated file shows it that
        # much earlier. Far from the 512-sample block boundaries either way.
        self.assertGreaterEqual(first_difference, change_at - 8)
        self.assertLess(first_difference, change_at + 4)

    def test_choice_labels_and_numbers(self):
        write_wav(self.path("in.wav"), 44100, 1, seconds=0.2)
        for value in ("LINE 2", "line 2", "2"):
            with self.subTest(value):
                r = render("--in", self.path("in.wav"), "--out", self.path("o.wav"), "--set", f"INPUT_SOURCE={value}")
                self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--plugin", required=True)
    args, rest = parser.parse_known_args()
    RENDERER, PLUGIN = args.renderer, args.plugin
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
