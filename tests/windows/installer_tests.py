#!/usr/bin/python3
"""The Windows installer as a musician runs it, under Wine in a fresh prefix:

  fresh install   silent (/S); the bundle, the presets, the uninstaller and its icon where they
                  belong and nothing anywhere else; the Add/Remove Programs entry;
  installed use   the Windows host-level test program against the installed module, renders
                  through the installed module equal to renders through the built one, and the
                  installed presets equal to those the installed module writes (veranto-presets,
                  which also reads each back);
  uninstall       silent; no file and no registry entry left (but the uninstaller's own copy in
                  %TEMP%, which Windows deletes at the next restart), the user's own data kept;
  upgrade         an older version (an installer made from the same script with a stand-in
                  bundle and presets) replaced by this one: exactly this version's files remain,
                  one entry with this version; then uninstalled cleanly again.

usage: installer_tests.py --installer SETUP.exe --script installer.nsi --settings installer-settings.nsh
                          --version V --host-tests veranto-host-tests.exe --renderer veranto-render.exe
                          --presets-tool veranto-presets.exe --definitions factory-presets.json
                          --prefix DIR --work DIR
The prefix is made anew on every run. Exit status 1 lists every failed check.
"""
import argparse
import filecmp
import glob
import os
import re
import shutil
import subprocess
import sys
import time

PRODUCT = "ORU Veranto"
COMPANY = "Velmorand"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmorand ORU Veranto"
# Where Windows keeps these, inside the prefix's drive C.
BUNDLE = "Program Files/Common Files/VST3/ORU Veranto.vst3"
PRESETS = "ProgramData/VST3 Presets/Velmorand/ORU Veranto"
INSTDIR = "Program Files/Velmorand/ORU Veranto"
INSTALLED_BUNDLE_WINDOWS = r"C:\Program Files\Common Files\VST3\ORU Veranto.vst3"
UNINSTALLER_WINDOWS = r"C:\Program Files\Velmorand\ORU Veranto\Uninstall.exe"
# Render settings that engage every stage.
RENDER_SETTINGS = ["--set", "IN_GAIN=9", "--set", "INPUT_SOURCE=LINE 2", "--set", "HPF_STATE=80 Hz (18 dB/oct)",
                   "--set", "COMPRESOR=0.7", "--set", "COMP_ROUTING=Pre", "--set", "CUERPO=3", "--set", "MADERA=-5",
                   "--set", "FOCO=4", "--set", "BRILLO=6", "--set", "OUT_GAIN=-3"]

ARGS = None
SETTINGS = None  # the build's installer settings (!define NAME "value")
FAILURES = []


def expect(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message)
    return condition


def drive_c(relative=""):
    return os.path.join(ARGS.prefix, "drive_c", relative)


def windows_path(unix_path):
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def wine_environment(**extra):
    env = dict(os.environ, WINEPREFIX=ARGS.prefix, WINEDEBUG="-all", WINEARCH="win64",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.update(extra)
    return env


def wine(command, log_name, **extra_environment):
    """Runs a command in the prefix with its output in a log file: Wine's server and services,
    started by the first program, must not hold the test runner's pipes."""
    log = os.path.join(ARGS.work, log_name + ".log")
    with open(log, "w") as out:
        status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                env=wine_environment(**extra_environment)).returncode
    return status, log


def wait_for_wine():
    """Until every process of the prefix has ended and the server has saved the registry."""
    subprocess.run(["wineserver", "-w"], env=wine_environment(), check=True)


def step(name):
    def wrap(function):
        def timed(*args, **kwargs):
            started = time.monotonic()
            print("--- " + name)
            result = function(*args, **kwargs)
            print("    %.1f s" % (time.monotonic() - started))
            return result
        return timed
    return wrap


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def is_temporary(path):
    return re.match(r"^users/[^/]+/(AppData/Local/)?Temp/", path) is not None


def user_visible_files():
    """Every file of drive C outside Wine's own windows folder and the temporary folders."""
    return {f for f in files_under(drive_c()) if not f.startswith("windows/") and not is_temporary(f)}


def temporary_files():
    return {f for f in files_under(drive_c()) if is_temporary(f)}


def pending_deletions():
    """What Windows deletes at the next restart (PendingFileRenameOperations), as Windows paths."""
    with open(os.path.join(ARGS.prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
        value = re.search(r'^"PendingFileRenameOperations"=str\(7\):"(.*)"$', f.read(), re.M)
    return {p.replace("\\\\", "\\").replace("\\??\\", "") for p in value.group(1).split("\\0")} if value else set()


def registry_keys():
    """The machine registry as {key: {value name: raw value text}}, read from Wine's system.reg."""
    keys, current = {}, None
    with open(os.path.join(ARGS.prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            header = re.match(r"^\[(.*)\] \d+", line)
            if header:
                current = keys.setdefault(header.group(1).replace("\\\\", "\\"), {})
            elif current is not None:
                value = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
                if value:
                    current[value.group(1)] = value.group(2)
    return keys


def reg_string(raw):
    m = re.match(r'^"((?:[^"\\]|\\.)*)"$', raw or "")
    return re.sub(r"\\(.)", r"\1", m.group(1)) if m else None


def product_entries():
    prefix = r"Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\"
    return {k: v for k, v in registry_keys().items()
            if k.startswith(prefix) and reg_string(v.get("DisplayName")) == PRODUCT}


def same_tree(installed, reference, what):
    ours, theirs = files_under(installed), files_under(reference)
    expect(ours == theirs, "%s: installed files %s, expected %s" % (what, sorted(ours), sorted(theirs)))
    for f in ours & theirs:
        expect(filecmp.cmp(os.path.join(installed, f), os.path.join(reference, f), shallow=False),
               "%s: %s differs from the build's" % (what, f))


def read_settings(path):
    with open(path, encoding="utf-8") as f:
        return dict(re.findall(r'^!define (\w+) "(.*)"$', f.read(), re.M))


@step("fresh prefix")
def make_prefix():
    shutil.rmtree(ARGS.prefix, ignore_errors=True)
    status, log = wine(["wineboot", "-i"], "wineboot", DISPLAY="")
    wait_for_wine()
    return expect(status == 0 and os.path.isfile(os.path.join(ARGS.prefix, "system.reg")),
                  "wineboot failed (see %s)" % log)


def plant_user_data():
    """The update check's cache in the user's application data, as the plug-in leaves it."""
    roaming = [d for d in glob.glob(drive_c("users/*/AppData/Roaming")) if "/Public/" not in d]
    expect(len(roaming) == 1, "one user's AppData/Roaming expected, found %s" % roaming)
    cache = os.path.join(roaming[0], COMPANY, "ORU_version_cache.json")
    os.makedirs(os.path.dirname(cache), exist_ok=True)
    with open(cache, "w") as f:
        f.write('{"checkedAtMs": 1, "checkedAgainstVersion": "%s", "hay_actualizacion": false}' % ARGS.version)
    return cache


@step("silent install")
def install(installer, name):
    status, log = wine(["wine", windows_path(installer), "/S"], name)
    wait_for_wine()
    return expect(status == 0, "%s exited with %d (see %s)" % (name, status, log))


def check_installed(version, bundle_dir, preset_dir, before):
    same_tree(drive_c(BUNDLE), bundle_dir, "VST3 bundle")
    same_tree(drive_c(PRESETS), preset_dir, "factory presets")
    expect(files_under(drive_c(INSTDIR)) == {"Uninstall.exe", PRODUCT + ".ico"},
           "program folder holds %s" % sorted(files_under(drive_c(INSTDIR))))
    expect(filecmp.cmp(drive_c(INSTDIR + "/" + PRODUCT + ".ico"), SETTINGS["ICON"], shallow=False),
           "the installed icon is not the build's")

    added = user_visible_files() - before
    outside = sorted(f for f in added if not f.startswith((BUNDLE + "/", PRESETS + "/", INSTDIR + "/")))
    expect(not outside, "files installed elsewhere: %s" % outside)

    entries = product_entries()
    if not expect(list(entries) == [UNINSTALL_KEY], "uninstall entries %s, expected one at %s" % (list(entries), UNINSTALL_KEY)):
        return
    entry = entries[UNINSTALL_KEY]
    expected_strings = {
        "DisplayName": PRODUCT,
        "DisplayVersion": version,
        "Publisher": COMPANY,
        "DisplayIcon": r"C:\Program Files\Velmorand\ORU Veranto\ORU Veranto.ico",
        "InstallLocation": r"C:\Program Files\Velmorand\ORU Veranto",
        "UninstallString": '"%s"' % UNINSTALLER_WINDOWS,
        "QuietUninstallString": '"%s" /S' % UNINSTALLER_WINDOWS,
        "URLInfoAbout": "https://velmorand.com",
    }
    for name, value in expected_strings.items():
        expect(reg_string(entry.get(name)) == value, "%s is %r, expected %r" % (name, reg_string(entry.get(name)), value))
    size = re.match(r"^dword:([0-9a-f]{8})$", entry.get("EstimatedSize", ""))
    installed_kb = sum(os.path.getsize(os.path.join(drive_c(d), f)) for d in (BUNDLE, PRESETS, INSTDIR)
                       for f in files_under(drive_c(d))) / 1024
    expect(size and abs(int(size.group(1), 16) - installed_kb) <= 3 * 4,
           "EstimatedSize %s KB, installed %.0f KB" % (entry.get("EstimatedSize"), installed_kb))
    for flag in ("NoModify", "NoRepair"):
        expect(entry.get(flag) == "dword:00000001", "%s is %s" % (flag, entry.get(flag)))


@step("host-level tests against the installed module")
def run_host_tests():
    status, log = wine(["wine", windows_path(ARGS.host_tests), "--gtest_brief=1"], "host-tests",
                       VERANTO_TEST_VST3_BUNDLE=INSTALLED_BUNDLE_WINDOWS)
    with open(log, errors="replace") as f:
        summary = [l for l in f.read().splitlines() if re.match(r"^\[  (PASSED|FAILED) ", l) or "FAILED" in l]
    print("    " + "\n    ".join(summary[-5:]))
    expect(status == 0, "host-level tests against the installed module failed (see %s)" % log)


@step("renders through the installed and the built module")
def compare_renders():
    outputs = {}
    for label, plugin in (("installed", INSTALLED_BUNDLE_WINDOWS), ("built", windows_path(ARGS.built_bundle))):
        out = os.path.join(ARGS.work, "render-%s.wav" % label)
        if os.path.exists(out):
            os.remove(out)
        status, log = wine(["wine", windows_path(ARGS.renderer), "--quiet", "--float", "--plugin", plugin,
                            "--out", windows_path(out)] + RENDER_SETTINGS, "render-" + label)
        if not expect(status == 0 and os.path.isfile(out), "the render through the %s module failed (see %s)" % (label, log)):
            return
        with open(out, "rb") as f:
            outputs[label] = f.read()
    expect(len(outputs["built"]) > 100000, "the render is too short")
    expect(outputs["installed"] == outputs["built"], "the installed module renders differently from the built one")


@step("presets written through the installed module")
def compare_presets():
    out = os.path.join(ARGS.work, "presets-written")
    shutil.rmtree(out, ignore_errors=True)
    status, log = wine(["wine", windows_path(ARGS.presets_tool), "--plugin", INSTALLED_BUNDLE_WINDOWS,
                        "--definitions", windows_path(ARGS.definitions), "--out", windows_path(out)], "presets")
    if expect(status == 0, "veranto-presets through the installed module failed (see %s)" % log):
        same_tree(drive_c(PRESETS), out, "presets the installed module writes")


@step("silent uninstall")
def uninstall(name):
    # The uninstaller copies itself to %TEMP% and runs from there: wait for the copy.
    status, log = wine(["wine", UNINSTALLER_WINDOWS, "/S"], name)
    wait_for_wine()
    expect(status == 0, "%s exited with %d (see %s)" % (name, status, log))


def uninstall_and_check(before, user_data, name):
    with open(user_data) as f:
        user_data_text = f.read()
    temporary_before = temporary_files()
    uninstall(name)
    check_uninstalled(before, user_data, user_data_text)
    # A running program cannot delete itself: the uninstaller's copy in %TEMP% is left for Windows
    # to delete at the next restart, as Windows does for any such file. Nothing else stays there.
    pending = pending_deletions()
    for f in sorted(temporary_files() - temporary_before):
        expect("C:\\" + f.replace("/", "\\") in pending, "%s is left in the temporary folder for good" % f)


def check_uninstalled(before, user_data, user_data_text):
    after = user_visible_files()
    expect(after == before, "left behind: %s; removed: %s" % (sorted(after - before), sorted(before - after)))
    for folder in (BUNDLE, PRESETS, INSTDIR, "Program Files/Velmorand", "ProgramData/VST3 Presets/Velmorand"):
        expect(not os.path.exists(drive_c(folder)), "%s still exists" % folder)
    expect(not product_entries(), "the uninstall entry remains")
    for hive in ("system.reg", "user.reg"):
        with open(os.path.join(ARGS.prefix, hive), encoding="utf-8", errors="replace") as f:
            remaining = [l for l in f.read().splitlines() if COMPANY in l or PRODUCT in l]
        expect(not remaining, "%s still names the product: %s" % (hive, remaining[:5]))
    with open(user_data) as f:
        expect(f.read() == user_data_text, "the user's update cache was changed or removed")


def make_older_installer():
    """An installer of version 0.9.0 from the same script: a stand-in module, a file only that
    version had, a preset that was retired and one that shares a current preset's name."""
    old = os.path.join(ARGS.work, "older")
    shutil.rmtree(old, ignore_errors=True)
    bundle = os.path.join(old, "bundle")
    os.makedirs(os.path.join(bundle, "Contents", "x86_64-win"))
    os.makedirs(os.path.join(bundle, "Contents", "Resources"))
    with open(os.path.join(bundle, "Contents", "x86_64-win", PRODUCT + ".vst3"), "wb") as f:
        f.write(b"MZ an older module")
    with open(os.path.join(bundle, "Contents", "Resources", "only-in-0.9.txt"), "w") as f:
        f.write("retired")
    presets = os.path.join(old, "presets")
    os.makedirs(presets)
    current = sorted(os.listdir(SETTINGS["PRESET_DIR"]))
    for name in ("Retired Preset.vstpreset", current[0]):
        with open(os.path.join(presets, name), "wb") as f:
            f.write(b"VST3 older preset")

    older = dict(SETTINGS, VERSION="0.9.0", VERSION_QUAD="0.9.0.0", BUNDLE_DIR=bundle, PRESET_DIR=presets,
                 OUTFILE=os.path.join(old, "older-setup.exe"))
    settings_file = os.path.join(old, "settings.nsh")
    with open(settings_file, "w", encoding="utf-8") as f:
        f.writelines('!define %s "%s"\n' % item for item in older.items())
    result = subprocess.run(["makensis", "-V2", "-DSETTINGS=" + settings_file, ARGS.script],
                            capture_output=True, text=True)
    expect(result.returncode == 0, "makensis failed for the older version: " + result.stdout + result.stderr)
    return older["OUTFILE"]


def main():
    global ARGS, SETTINGS
    parser = argparse.ArgumentParser()
    for option in ("installer", "script", "settings", "version", "host-tests", "renderer", "presets-tool",
                   "definitions", "prefix", "work"):
        parser.add_argument("--" + option, required=True)
    ARGS = parser.parse_args()
    SETTINGS = read_settings(ARGS.settings)
    ARGS.built_bundle = SETTINGS["BUNDLE_DIR"]
    os.makedirs(ARGS.work, exist_ok=True)

    try:
        if make_prefix():
            user_data = plant_user_data()
            before = user_visible_files()

            if install(ARGS.installer, "install"):
                check_installed(ARGS.version, ARGS.built_bundle, SETTINGS["PRESET_DIR"], before)
                run_host_tests()
                compare_renders()
                compare_presets()
            uninstall_and_check(before, user_data, "uninstall")

            older = make_older_installer()
            if install(older, "install-older"):
                entry = product_entries().get(UNINSTALL_KEY, {})
                expect(reg_string(entry.get("DisplayVersion")) == "0.9.0", "the older version is not installed")
                if install(ARGS.installer, "upgrade"):
                    check_installed(ARGS.version, ARGS.built_bundle, SETTINGS["PRESET_DIR"], before)
                uninstall_and_check(before, user_data, "uninstall-after-upgrade")
    finally:
        subprocess.run(["wineserver", "-k"], env=wine_environment(), stderr=subprocess.DEVNULL)

    if FAILURES:
        print("installer_tests: %d failed checks" % len(FAILURES))
        sys.exit(1)
    print("installer_tests: ok")


if __name__ == "__main__":
    main()
