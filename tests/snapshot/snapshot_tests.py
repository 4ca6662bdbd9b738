#!/usr/bin/env python3
"""Tests of veranto-snapshot as a user runs it: options, PNG output, one-line errors."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import unittest

SNAPSHOT = None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    return struct.unpack(">II", head[16:24])


class SnapshotTests(unittest.TestCase):
    def test_options_and_errors(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "panel.png")
            cases = [
                # (what, arguments, exit status, size of the picture when written)
                ("negative levels are values, not options", ["--width", "480", "--input-db", "-12", "--output-db", "-100", "--gr-db", "-21"], 0, (480, 360)),
                ("settings by label and index", ["--set", "INPUT_SOURCE=line 2", "--set", "HPF_STATE=1", "--set", "BYPASS=on"], 0, (650, 487)),
                ("an offered update and the back", ["--width", "800", "--update", "--back"], 0, (800, 600)),
                ("unknown choice", ["--set", "HPF_STATE=9"], 2, None),
                ("width out of range", ["--width", "2000"], 2, None),
                ("level that is no number", ["--input-db", "loud"], 2, None),
                ("unsafe update address", ["--update", "file:///etc/passwd"], 2, None),
            ]
            for what, args, status, size in cases:
                with self.subTest(what):
                    if os.path.exists(out):
                        os.remove(out)
                    r = subprocess.run([SNAPSHOT, "--out", out] + args, capture_output=True, text=True, timeout=120)
                    self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                    if size is None:
                        self.assertFalse(os.path.exists(out))
                        lines = r.stderr.strip().splitlines()
                        self.assertEqual(len(lines), 1, r.stderr)
                        self.assertTrue(lines[0].startswith("veranto-snapshot: error:"), lines[0])
                    else:
                        self.assertEqual(png_size(out), size)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--snapshot", required=True)
    args, rest = parser.parse_known_args()
    SNAPSHOT = args.snapshot
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
