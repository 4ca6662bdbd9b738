#!/usr/bin/python3
"""The Debian package as a user receives it, never installed into this machine:

  contents  dpkg-deb --contents lists exactly the expected files, with their modes; the control
            fields; every shared library the programs link comes from a package it depends on;
            the presets are the build tree's.
  lintian   Debian's package checker reports no error.
  plugins   the package unpacked with dpkg-deb -x into a temporary root; the VST3 and the LV2
            loaded from there render as the build tree's bundles (veranto-package-tests).

usage: deb_tests.py {contents|lintian|plugins} --deb FILE --version V --build-dir DIR
                    [--definitions factory-presets.json] [--program veranto-package-tests]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

ARGS = None

PRODUCT = "ORU Veranto"
VST3 = "usr/lib/vst3/ORU Veranto.vst3"
LV2 = "usr/lib/lv2/ORU Veranto.lv2"
PRESETS = "usr/share/vst3/presets/Velmorand/ORU Veranto"
DOC = "usr/share/doc/oru-veranto"

# Every file the package holds, apart from the presets, with its mode.
FILES = {
    VST3 + "/Contents/x86_64-linux/ORU Veranto.so": 0o755,
    LV2 + "/libORU Veranto.so": 0o755,
    LV2 + "/manifest.ttl": 0o644,
    LV2 + "/dsp.ttl": 0o644,
    LV2 + "/ui.ttl": 0o644,
    "usr/bin/oru-veranto": 0o755,
    "usr/share/applications/oru-veranto.desktop": 0o644,
    "usr/share/icons/hicolor/256x256/apps/oru-veranto.png": 0o644,
    "usr/share/man/man1/oru-veranto.1.gz": 0o644,
    DOC + "/copyright": 0o644,
    DOC + "/changelog.gz": 0o644,
}

# Packages no link records: the X libraries the framework opens by name at run time (dlopen), and
# sensible-browser, one of the programs that open the download page.
RUNTIME_PACKAGES = ["libx11-6", "libxext6", "libxcursor1", "libxinerama1", "libxrender1", "libxrandr2",
                    "sensible-utils"]


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=True, **kwargs).stdout


def preset_names():
    with open(ARGS.definitions, encoding="utf-8") as f:
        return [p["name"] for p in json.load(f)["presets"]]


def expected_files():
    files = dict(FILES)
    for name in preset_names():
        files["%s/%s.vstpreset" % (PRESETS, name)] = 0o644
    return files


def listed_entries():
    """(type, mode, owner, path) of every entry dpkg-deb lists, paths without the leading './'."""
    entries = []
    for line in run(["dpkg-deb", "--contents", ARGS.deb]).splitlines():
        # drwxr-xr-x root/root         0 2026-12-14 12:00 ./usr/lib/vst3/ORU Veranto.vst3/
        m = re.match(r"^(\S)(\S{9}) (\S+)\s+\d+ \S+ \S+ \./(.*?)/?$", line)
        if not m:
            raise AssertionError("unexpected dpkg-deb line: " + line)
        kind, perms, owner, path = m.groups()
        mode = sum(1 << (8 - i) for i, c in enumerate(perms) if c != "-")
        entries.append((kind, mode, owner, path))
    return entries


def control_fields():
    fields = {}
    for line in run(["dpkg-deb", "--field", ARGS.deb]).splitlines():
        if line and not line[0].isspace():
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def owning_package(path):
    """The package dpkg records for a library, under the name the loader found or the file it is
    (with /usr merged, dpkg may know either /lib/... or /usr/lib/...)."""
    real = os.path.realpath(path)
    for candidate in (path, real, re.sub(r"^/usr/", "/", real)):
        result = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    return None


def depended_packages(depends):
    return {re.match(r"[a-z0-9.+-]+", alternative.strip()).group(0)
            for clause in depends.split(",") for alternative in clause.split("|")}


class Contents(unittest.TestCase):
    def test_exactly_the_expected_files_with_their_modes(self):
        entries = listed_entries()
        files = {path: mode for kind, mode, _, path in entries if kind != "d"}
        self.assertEqual(sorted(files), sorted(expected_files()))
        for path, mode in expected_files().items():
            self.assertEqual(oct(files[path]), oct(mode), path)
        self.assertTrue(all(kind in "d-" for kind, _, _, _ in entries), "links or special files in the package")
        self.assertEqual({owner for _, _, owner, _ in entries}, {"root/root"})
        # Directories only where the files are (no stray empty ones).
        dirs = {path for kind, _, _, path in entries if kind == "d"} - {""}
        needed = set()
        for path in files:
            parent = os.path.dirname(path)
            while parent:
                needed.add(parent)
                parent = os.path.dirname(parent)
        self.assertEqual(sorted(dirs), sorted(needed))

    def test_control_fields(self):
        fields = control_fields()
        self.assertEqual(fields["Package"], "oru-veranto")
        self.assertEqual(fields["Version"], ARGS.version)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertEqual(fields["Section"], "sound")
        self.assertEqual(fields["Homepage"], "https://velmorand.com")
        self.assertRegex(fields["Maintainer"], r"^Velmorand <[^@<>\s]+@[^@<>\s]+>$")
        self.assertEqual(fields["Recommends"], "xdg-utils")
        self.assertEqual(os.path.basename(ARGS.deb), "oru-veranto_%s_amd64.deb" % ARGS.version)

    def test_depends_on_every_linked_library_and_the_run_time_ones(self):
        """Independent of dpkg-shlibdeps: each library an unpacked program links, found on this
        machine and traced to the Debian package that ships it, must be a dependency."""
        depends = depended_packages(control_fields()["Depends"])
        for package in RUNTIME_PACKAGES:
            self.assertIn(package, depends)
        with tempfile.TemporaryDirectory() as root:
            run(["dpkg-deb", "-x", ARGS.deb, root])
            binaries = [os.path.join(root, p) for p in FILES if p.endswith(".so") or p.startswith("usr/bin/")]
            needed = set()
            for binary in binaries:
                needed |= set(re.findall(r"^\s+NEEDED\s+(\S+)$", run(["objdump", "-p", binary]), re.M))
        self.assertTrue({"libc.so.6", "libstdc++.so.6"} <= needed, needed)
        cache = run(["/sbin/ldconfig", "-p"])
        for library in sorted(needed):
            path = re.search(r"^\s+%s \(.*\) => (\S+)$" % re.escape(library), cache, re.M)
            self.assertIsNotNone(path, library + " is not on this machine")
            owner = owning_package(path.group(1))
            self.assertIsNotNone(owner, "no package ships " + path.group(1))
            self.assertIn(owner, depends, "%s (from %s) is not a dependency" % (library, owner))

    def test_presets_are_the_build_trees(self):
        with tempfile.TemporaryDirectory() as root:
            run(["dpkg-deb", "-x", ARGS.deb, root])
            for name in preset_names():
                with open(os.path.join(root, PRESETS, name + ".vstpreset"), "rb") as packaged, \
                        open(os.path.join(ARGS.build_dir, "presets", name + ".vstpreset"), "rb") as built:
                    self.assertEqual(packaged.read(), built.read(), name)


class Lintian(unittest.TestCase):
    def test_no_error(self):
        result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", ARGS.deb],
                                capture_output=True, text=True)
        print(result.stdout + result.stderr, end="")
        self.assertEqual(result.returncode, 0, "lintian reports errors")


class Plugins(unittest.TestCase):
    def test_unpacked_plugins_render_as_the_build_trees(self):
        with tempfile.TemporaryDirectory() as root:
            run(["dpkg-deb", "-x", ARGS.deb, root])
            result = subprocess.run([ARGS.program, "--gtest_brief=1"], capture_output=True, text=True,
                                    env=dict(os.environ, VERANTO_PACKAGE_ROOT=root))
        print(result.stdout + result.stderr, end="")
        self.assertEqual(result.returncode, 0)


SUITES = {"contents": Contents, "lintian": Lintian, "plugins": Plugins}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("suite", choices=sorted(SUITES))
    parser.add_argument("--deb", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--definitions")
    parser.add_argument("--program")
    ARGS = parser.parse_args()
    if not os.path.isfile(ARGS.deb):
        sys.exit("no package at %s (scripts/build-deb.sh makes it)" % ARGS.deb)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(SUITES[ARGS.suite])
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)


if __name__ == "__main__":
    main()
