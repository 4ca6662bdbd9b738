#!/usr/bin/env python3
"""The suite with a stale plug-in installed in the user's folders.

A user who ran the main command of an older version has its bundles in ~/.vst3 and ~/.lv2, with
the same class IDs and URI as the build under test. The stale copies made here differ
detectably: the LV2 bundle has the choice parameters' scale points at normalised values, the
fault of older builds (a host's "LINE 1" then selects MIC), and the modules save their width
under another name. The host-level tests must still test the build tree's bundles:

- run as every test runs (through the hermetic launcher) with HOME holding the stale copies,
  the tests pass;
- run without the launcher, with that HOME, the LV2 tests fail: the framework's LV2 host looks
  in ~/.lv2 before the build tree, so the stale copy would have been hosted (the host glue
  refuses to, naming the copy).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SELECTORS = ("INPUT_SOURCE", "HPF_STATE", "LPF_STATE")
STATE_NAME = b"editorWidth"
STALE_STATE_NAME = b"editorWidtZ"


def stale_turtle(text):
    """dsp.ttl with the three-way selectors' scale points at 0, 0.5 and 1."""
    def fix(block):
        return block.group(0).replace("rdf:value 1 ;", "rdf:value 0.5 ;").replace("rdf:value 2 ;", "rdf:value 1 ;")
    pattern = r"plug:(%s)\n.*?\] \." % "|".join(SELECTORS)
    changed, count = re.subn(pattern, fix, text, flags=re.S)
    assert count == len(SELECTORS), "the selectors' scale points were not found in dsp.ttl"
    return changed


def stale_module(path):
    with open(path, "rb") as f:
        data = f.read()
    assert STATE_NAME in data, "no state attribute name found in " + path
    with open(path, "wb") as f:
        f.write(data.replace(STATE_NAME, STALE_STATE_NAME))


def modules(bundle):
    for folder, _, files in os.walk(bundle):
        for name in files:
            if name.endswith(".so"):
                yield os.path.join(folder, name)


def install_stale_copies(home):
    vst3 = os.path.join(home, ".vst3", os.path.basename(ARGS.vst3))
    lv2 = os.path.join(home, ".lv2", os.path.basename(ARGS.lv2))
    shutil.copytree(ARGS.vst3, vst3)
    shutil.copytree(ARGS.lv2, lv2)
    for module in list(modules(vst3)) + list(modules(lv2)):
        stale_module(module)
    ttl = os.path.join(lv2, "dsp.ttl")
    with open(ttl) as f:
        text = f.read()
    with open(ttl, "w") as f:
        f.write(stale_turtle(text))


def host_tests(home, test_filter, hermetic):
    command = [ARGS.host_tests, "--gtest_brief=1", "--gtest_filter=" + test_filter]
    if hermetic:
        command = [ARGS.launcher, "--lv2-path", os.path.dirname(os.path.abspath(ARGS.lv2)), "--"] + command
    env = dict(os.environ, HOME=home)
    env.pop("LV2_PATH", None)
    return subprocess.run(command, env=env, capture_output=True, text=True)


class StaleInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="veranto-stale-")
        cls.home = os.path.join(cls.work, "home")
        install_stale_copies(cls.home)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_the_build_under_test_is_tested_with_a_stale_copy_installed(self):
        result = host_tests(self.home, "Lv2Host.*:Host.*:HostBypass.*", hermetic=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_stale_copy_would_fail_the_tests_had_it_been_loaded(self):
        result = host_tests(self.home, "Lv2Host.EachSelectorLabelSelectsThatChoice", hermetic=False)
        self.assertNotEqual(result.returncode, 0, "the stale LV2 copy went unnoticed: it is no test of anything")
        self.assertIn("another copy of", result.stdout + result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--vst3", required=True)
    parser.add_argument("--lv2", required=True)
    parser.add_argument("--host-tests", required=True)
    parser.add_argument("--launcher", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
