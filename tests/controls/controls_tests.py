#!/usr/bin/env python3
"""Tests of veranto-controls as the artwork and plot scripts use it: the JSON they read."""
import argparse
import json
import subprocess
import sys
import unittest

TOOL = None

# Host order, written out apart from the control table.
IDS = ["BYPASS", "IN_GAIN", "OUT_GAIN", "INPUT_SOURCE", "HPF_STATE", "LPF_STATE",
       "CUERPO", "MADERA", "FOCO", "BRILLO", "COMPRESOR", "COMP_ROUTING"]


class ControlsJsonTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        r = subprocess.run([TOOL, "--json"], capture_output=True, text=True, timeout=60)
        assert r.returncode == 0, r.stderr
        cls.table = json.loads(r.stdout)
        cls.controls = {c["id"]: c for c in cls.table["controls"]}

    def test_every_control_in_host_order_with_what_the_scripts_read(self):
        self.assertEqual([c["id"] for c in self.table["controls"]], IDS)
        for c in self.table["controls"]:
            with self.subTest(c["id"]):
                for key in ("name", "kind", "family", "group", "minimum", "maximum", "default", "choices", "legend",
                            "symbol", "place", "centre", "tabOrder", "description"):
                    self.assertIn(key, c)
                self.assertEqual(c["kind"] == "knob", "scale" in c)
        self.assertEqual(sorted(c["tabOrder"] for c in self.table["controls"]), list(range(1, len(IDS) + 1)))

    def test_groups_as_hosts_show_them(self):
        gain = {"id": "gain", "name": "Gain"}
        source_filters = {"id": "source_filters", "name": "Source and Filters"}
        tone = {"id": "tone", "name": "Tone"}
        compressor = {"id": "compressor", "name": "Compressor"}
        expected = [None, gain, gain, source_filters, source_filters, source_filters,
                    tone, tone, tone, tone, compressor, compressor]
        self.assertEqual([c["group"] for c in self.table["controls"]], expected)

    def test_values_as_the_panel_prints_them(self):
        cases = [
            # (ID, field, value)
            ("IN_GAIN", "centre", [199, 389]),
            ("IN_GAIN", "scale", [-15, 15]),
            ("IN_GAIN", "mirrorDrag", "OUT_GAIN"),
            ("CUERPO", "legend", "BODY"),
            ("BRILLO", "maximum", 15),
            ("COMPRESOR", "step", 0.001),
            ("COMPRESOR", "cap", "#4042bd"),
            ("COMPRESOR", "matte", True),
            ("INPUT_SOURCE", "choices", [{"label": "MIC", "legend": "MIC"}, {"label": "LINE 1", "legend": "DI1"},
                                         {"label": "LINE 2", "legend": "DI2"}]),
            ("INPUT_SOURCE", "centre", [441, 409.5]),
            ("HPF_STATE", "symbol", "high-pass"),
            ("HPF_STATE", "default", 2),
            ("COMP_ROUTING", "place", [641, 263, 92, 46]),
            ("BYPASS", "legend", "ACTIVE"),
        ]
        for control_id, field, value in cases:
            with self.subTest(f"{control_id} {field}"):
                self.assertEqual(self.controls[control_id][field], value)

        panel = self.table["panel"]
        self.assertEqual((panel["width"], panel["height"]), (1200, 900))
        self.assertEqual(panel["logo"], [950, 769, 176, 89])
        self.assertEqual(panel["levelMeterLeds"], {"first": [40, 40], "step": [38, 0], "diameter": 32})

    def test_anything_but_json_is_refused_with_one_line(self):
        for args in ([], ["--xml"], ["--json", "--json"]):
            with self.subTest(args=args):
                r = subprocess.run([TOOL] + args, capture_output=True, text=True, timeout=60)
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertRegex(r.stderr, r"\Averanto-controls: error: [^\n]+\n\Z")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    args, rest = parser.parse_known_args()
    TOOL = args.tool
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
