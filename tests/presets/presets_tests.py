#!/usr/bin/env python3
"""veranto-presets as the build runs it: the factory presets written through the built VST3 and
read back, and definitions files with mistakes, each refused with one line and status 2 before
any preset is written."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
FACTORY = None

ONE = '{"name": "One", "settings": {"CUERPO": 2.0, "INPUT_SOURCE": "LINE 1"}}'


def definitions(*presets, top=None):
    return top if top is not None else '{"presets": [' + ", ".join(presets) + "]}"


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
            names = [p["name"] for p in json.load(f)["presets"]]
        self.assertEqual(sorted(os.listdir(self.out)), sorted(n + ".vstpreset" for n in names))
        self.assertEqual(result.stdout.count("(12 values read back)"), len(names))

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
    args, rest = parser.parse_known_args()
    TOOL, FACTORY = args.tool, args.factory
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
