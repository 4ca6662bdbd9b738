#!/usr/bin/env python3
"""veranto-presets as the build runs it: the factory presets written through the built VST3, each
file loaded into a fresh instance and compared with its definition value by value, and definitions
files with mistakes, each refused with one line and status 2 before any preset is written."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
FACTORY = None
CONTROLS = None

ONE = '{"name": "One", "settings": {"CUERPO": 2.0, "INPUT_SOURCE": "LINE 1"}}'


def definitions(*presets, top=None):
    return top if top is not None else '{"presets": [' + ", ".join(presets) + "]}"


def control_table():
    r = subprocess.run([CONTROLS, "--json"], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)["controls"]


def labels_of(control):
    # The footswitch has no choices of its own in the table; the plug-in shows it as Off and On.
    return [c["label"] for c in control["choices"]] or (["Off", "On"] if control["kind"] == "footswitch" else [])


def expect_parameter(test, control, wanted, normalised, text):
    """One parameter as the plug-in holds it (its value 0..1 and its text) against a definition's
    value, or against the control's default where wanted is None. The ranges are linear."""
    pid = control["id"]
    labels = labels_of(control)
    if labels:
        if wanted is None:
            index = int(control["default"])
        elif isinstance(wanted, str):
            index = [label.lower() for label in labels].index(wanted.lower())
        else:
            index = int(wanted)
        test.assertEqual(round(normalised * (len(labels) - 1)), index, f"{pid} = {normalised}")
        test.assertAlmostEqual(normalised * (len(labels) - 1), index, delta=1e-4, msg=pid)
        test.assertEqual(text, labels[index], pid)
        return

    expected = control["default"] if wanted is None else wanted
    half_step = control["step"] / 2
    plain = control["minimum"] + normalised * (control["maximum"] - control["minimum"])
    test.assertLessEqual(abs(plain - expected), half_step, f"{pid}: holds {plain}, expected {expected}")
    shown = re.match(r"\s*(-?[0-9.]+)", text)
    test.assertIsNotNone(shown, f"{pid} shows {text!r}")
    test.assertLessEqual(abs(float(shown.group(1)) - expected), half_step * 1.001, f"{pid} shows {text!r}")


class Presets(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.out = os.path.join(self.dir, "out")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_tool(self, text=None, definitions_file=None):
        if text is not None:
            definitions_file = os.path.join(self.dir, "presets.json")
            with open(definitions_file, "wb") as f:
                f.write(text.encode())
        return subprocess.run([TOOL, "--out", self.out, "--definitions", definitions_file],
                              capture_output=True, text=True, timeout=300)

    def test_factory_presets_are_written_and_read_back(self):
        result = self.run_tool(definitions_file=FACTORY)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(FACTORY) as f:
            presets = json.load(f)["presets"]
        names = [p["name"] for p in presets]
        self.assertEqual(sorted(os.listdir(self.out)), sorted(n + ".vstpreset" for n in names))
        values = "(%d values read back)" % len(control_table())
        self.assertEqual(result.stdout.count(values), len(names))

        # Each file as a fresh instance of the plug-in holds it, against the definition itself:
        # named parameters at their values, every other one at its default.
        controls = control_table()
        for preset in presets:
            with self.subTest(preset["name"]):
                held = self.print_preset(os.path.join(self.out, preset["name"] + ".vstpreset"))
                self.assertEqual([h[0] for h in held], [c["id"] for c in controls], "host order")
                for control, (pid, name, normalised, text) in zip(controls, held):
                    self.assertEqual(name, control["name"], pid)
                    expect_parameter(self, control, preset["settings"].get(pid), normalised, text)

    def test_values_at_the_ends_and_by_index_are_written_as_defined(self):
        # What the factory presets leave out: the gains and BYPASS, ends of ranges, a choice by its
        # index, values one step from a range's end.
        settings = {"IN_GAIN": -23.9, "OUT_GAIN": 7.3, "HPF_STATE": 0, "COMPRESOR": 0.999, "BYPASS": "On",
                    "BRILLO": -15.0}
        text = definitions(json.dumps({"name": "Edges", "settings": settings}))
        result = self.run_tool(text)
        self.assertEqual(result.returncode, 0, result.stderr)
        held = {h[0]: h[1:] for h in self.print_preset(os.path.join(self.out, "Edges.vstpreset"))}
        for control in control_table():
            with self.subTest(control["id"]):
                _, normalised, shown = held[control["id"]]
                expect_parameter(self, control, settings.get(control["id"]), normalised, shown)

    def test_print_refuses_what_is_no_preset(self):
        garbage = os.path.join(self.dir, "garbage.vstpreset")
        with open(garbage, "wb") as f:
            f.write(b"VST3" + bytes(60))
        cases = {
            "missing file": ([os.path.join(self.dir, "none.vstpreset")], 2, "cannot read"),
            "not a preset": ([garbage], 1, "refused the preset data"),
            "with --out": ([garbage, "--out", self.out], 2, "do not go together"),
        }
        for name, (args, status, fragment) in cases.items():
            with self.subTest(name):
                result = subprocess.run([TOOL, "--print"] + args, capture_output=True, text=True, timeout=300)
                self.assertEqual((result.returncode, result.stdout), (status, ""), result.stderr)
                self.assertRegex(result.stderr, r"\Averanto-presets: error: [^\n]+\n\Z")
                self.assertIn(fragment, result.stderr)

    def print_preset(self, path):
        result = subprocess.run([TOOL, "--print", path], capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        held = []
        for line in result.stdout.splitlines():
            pid, name, normalised, text = line.split("\t")
            held.append((pid, name, float(normalised), text))
        return held

    def test_line_ends_tabs_and_byte_order_mark_are_read(self):
        text = "\ufeff" + definitions(ONE).replace(", ", ",\r\n\t")
        result = self.run_tool(text)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(self.out), ["One.vstpreset"])

    def test_mistakes_are_refused_in_one_line(self):
        cases = {
            "unknown top-level key": (definitions(top='{"presets": [' + ONE + '], "extra": 1}'), 'unknown key "extra"'),
            "misspelled top-level key": (definitions(top='{"preset": [' + ONE + ']}'), 'unknown key "preset"'),
            "misspelled preset key": (definitions('{"name": "A", "setings": {"CUERPO": 1}}'), 'unknown key "setings"'),
            "missing settings": (definitions('{"name": "A"}'), 'missing key "settings"'),
            "misspelled parameter": (definitions('{"name": "A", "settings": {"CUERPOO": 1}}'), 'unknown parameter ID "CUERPOO"'),
            "settings as a list": (definitions('{"name": "A", "settings": [["CUERPO", 1]]}'), '"settings" must be an object, not a list'),
            "presets as an object": (definitions(top='{"presets": {"name": "A"}}'), '"presets" must be a list, not an object'),
            "name as a number": (definitions('{"name": 7, "settings": {}}'), '"name" must be text, not a number'),
            "value true": (definitions('{"name": "A", "settings": {"BYPASS": true}}'), '"BYPASS" must be a number or a choice'),
            "value null": (definitions('{"name": "A", "settings": {"CUERPO": null}}'), '"CUERPO" must be a number or a choice'),
            "number as text": (definitions('{"name": "A", "settings": {"CUERPO": "2"}}'), '"CUERPO" must be a number, not text'),
            "unknown choice": (definitions('{"name": "A", "settings": {"INPUT_SOURCE": "LINE 3"}}'), 'unknown choice "LINE 3"'),
            "value out of range": (definitions('{"name": "A", "settings": {"CUERPO": 13}}'), "outside -12 .. 12"),
            "empty list": (definitions(), 'the "presets" list is empty'),
            "same name twice": (definitions(ONE, ONE), 'preset name "One" is used twice'),
            "same name in other case": (definitions(ONE, ONE.replace('"One"', '"ONE"')), 'preset name "ONE" is used twice'),
            "repeated key": (definitions('{"name": "A", "settings": {"CUERPO": 1, "CUERPO": 2}}'), 'key "CUERPO" appears twice'),
            "repeated name key": (definitions('{"name": "A", "name": "B", "settings": {}}'), 'key "name" appears twice'),
            "trailing content": (definitions(ONE) + "\n{}", "unexpected content after the JSON value"),
            "trailing comma": (definitions(ONE).replace("}]}", "},]}"), "expected a JSON value"),
            "not JSON": ("presets: One", "expected a JSON value"),
            "name that is no file name": (definitions('{"name": "A/B", "settings": {}}'), "cannot be a file name"),
        }
        for name, (text, fragment) in cases.items():
            with self.subTest(name):
                result = self.run_tool(text)
                self.assertEqual(result.returncode, 2, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("veranto-presets: error: presets.json"), lines[0])
                self.assertIn(fragment, lines[0])
                self.assertEqual(os.listdir(self.out) if os.path.isdir(self.out) else [], [])

    def test_errors_name_the_line(self):
        text = definitions(ONE, '{"name": "Two",\n "settings": {\n  "FOCO": 1,\n  "MADRA": 2}}')
        result = self.run_tool(text)
        self.assertEqual(result.returncode, 2)
        self.assertIn("presets.json:4: Two: unknown parameter ID \"MADRA\"", result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--factory", required=True)
    parser.add_argument("--controls", required=True, help="veranto-controls, for each parameter's range and default")
    args, rest = parser.parse_known_args()
    TOOL, FACTORY, CONTROLS = args.tool, args.factory, args.controls
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
