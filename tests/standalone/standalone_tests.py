#!/usr/bin/env python3
"""The built Standalone started as a user starts it, with a settings file in a home folder of its
own, on the virtual display it is run on (tools/xvfb-run-with-wm.sh).

A damaged settings file (a saved state claiming a negative size, 200,000 nested elements at the
top or in the audio setup, the audio setup as text nested 28,000 deep, the framework's binary form
with a hostile state, a GZIP bomb in its compressed form) used to stop the program at every start
or every close. Now the program starts, the file is
moved aside byte for byte under a name that says it was refused, stderr has one line saying where
it went, a message box over the window says the same, and the program starts with its defaults.
A good settings file still restores the saved state, and the program saves it again on closing.

Windows are found by their titles (xwininfo) and closed as a window manager closes them
(WM_DELETE_WINDOW, through Xlib).
"""
import argparse
import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from settings_file import binary_form, decode, encode, gzip_bomb, settings_xml, state_block  # noqa: E402

PROGRAM = None
NAME = "ORU Veranto"
MESSAGE_TITLE = NAME + ": settings file set aside"
GOOD_STATE = encode(state_block('<?xml version="1.0" encoding="UTF-8"?><PARAMETERS editorWidth="900">'
                                '<PARAM id="CUERPO" value="9"/><PARAM id="MADERA" value="-4.5"/></PARAMETERS>'))


def state_value(state):
    return '  <VALUE name="filterState" val="%s"/>\n' % state


def audio_setup(inside):
    return ('  <VALUE name="audioSetup">\n    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" '
            'audioInputDeviceName="">%s</DEVICESETUP>\n  </VALUE>\n' % inside)


def nested(count):
    return "<a>" * count + "</a>" * count


HOSTILE = {
    "a state claiming a negative size": settings_xml(state_value("-1" + GOOD_STATE[GOOD_STATE.index("."):])).encode(),
    "a state claiming 3,000,000,000 bytes":
        settings_xml(state_value("3000000000" + GOOD_STATE[GOOD_STATE.index("."):])).encode(),
    "200,000 nested elements": settings_xml(nested(200000)).encode(),
    "200,000 nested elements in the audio setup": settings_xml(audio_setup(nested(200000))).encode(),
    "10,000 nested elements in the audio setup": settings_xml(audio_setup(nested(10000))).encode(),
    # As text in a value, which the framework parses when the window opens and when it saves.
    "the audio setup as text, 28,000 levels deep":
        settings_xml('  <VALUE name="audioSetup" val="%s"/>\n' % ("&lt;a&gt;" * 28000)).encode(),
    "the binary form with a hostile state": binary_form([(b"filterState", b"-1.AAAA")]),
    "a GZIP bomb": gzip_bomb(),
}


class X11:
    """The few Xlib calls the tests need: close a window as a window manager does."""

    # XClientMessageEvent, padded to the size of an XEvent.
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    # A window may go between finding it and sending to it: Xlib's default handler would end this
    # process on the BadWindow error that follows, so errors are ignored.
    IGNORE_ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)

    def __init__(self):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.lib.XSetErrorHandler(ctypes.cast(X11.IGNORE_ERRORS, ctypes.c_void_p))
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def close_window(self, window):
        display = self.lib.XOpenDisplay(None)
        if not display:
            raise RuntimeError("no X display")
        event = X11.ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = self.lib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = self.lib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        self.lib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(display)
        self.lib.XCloseDisplay(display)


def windows():
    """Every window's id by its title."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, check=True).stdout
    return {m.group(2): int(m.group(1), 16) for m in re.finditer(r'^\s*(0x[0-9a-f]+) "([^"]*)"', tree, re.M)}


class Run:
    """The program started with HOME in a folder of its own."""

    def __init__(self, home):
        self.home = home
        self.stderr_path = os.path.join(home, "stderr.txt")
        env = dict(os.environ, HOME=home)
        env.pop("XDG_CONFIG_HOME", None)
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=err)

    def wait_for_window(self, title, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("the program ended with status %d before showing %r; stderr: %s"
                                     % (self.process.returncode, title, self.stderr()))
            found = windows().get(title)
            if found is not None:
                return found
            time.sleep(0.2)
        raise AssertionError("no window %r after %d s" % (title, seconds))

    def close(self, seconds=60):
        """Closes the main window as a window manager does, again every few seconds while the
        program runs (a close can arrive while the program is not yet taking it); returns the exit
        status."""
        x11 = X11()
        window = self.wait_for_window(NAME)
        deadline = time.monotonic() + seconds
        while True:
            x11.close_window(window)
            try:
                return self.process.wait(5)
            except subprocess.TimeoutExpired:
                if time.monotonic() > deadline:
                    self.process.kill()
                    self.process.wait()
                    raise AssertionError("the program did not end after its window was closed; stderr: %s" % self.stderr())
                print("standalone_tests: still running 5 s after its window was closed; closing it again",
                      file=sys.stderr)
                window = windows().get(NAME, window)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()


class Standalone(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="veranto-standalone-")
        self.config = os.path.join(self.home, ".config")
        os.makedirs(self.config)
        self.settings = os.path.join(self.config, NAME + ".settings")

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def write_settings(self, data):
        with open(self.settings, "wb") as f:
            f.write(data)

    def saved_value(self, parameter):
        """A parameter's value in the state the settings file holds."""
        root = ElementTree.parse(self.settings).getroot()
        states = [v.get("val") for v in root.iter("VALUE") if v.get("name") == "filterState"]
        self.assertEqual(len(states), 1)
        xml = decode(states[0])[8:].rstrip(b"\0").decode()
        return float(re.search(r'id="%s" value="([^"]*)"' % parameter, xml).group(1))

    def refused_copies(self):
        return sorted(f for f in os.listdir(self.config) if f.startswith(NAME + ".settings.refused-"))

    def test_good_settings_file_restores_its_state(self):
        self.write_settings(settings_xml(state_value(GOOD_STATE) + '  <VALUE name="shouldMuteInput" val="1"/>\n').encode())
        run = Run(self.home)
        try:
            run.wait_for_window(NAME)
            self.assertEqual(run.close(), 0)
        finally:
            run.stop()
        self.assertNotIn("settings file", run.stderr())
        self.assertEqual(self.refused_copies(), [])
        # Restored, then saved again on closing.
        self.assertEqual(self.saved_value("CUERPO"), 9.0)
        self.assertEqual(self.saved_value("MADERA"), -4.5)

    def test_no_settings_file_starts_with_defaults_and_writes_one(self):
        run = Run(self.home)
        try:
            run.wait_for_window(NAME)
            self.assertEqual(run.close(), 0)
        finally:
            run.stop()
        self.assertEqual(self.saved_value("CUERPO"), 0.0)
        self.assertNotIn("settings file", run.stderr())

    def test_damaged_settings_files_are_moved_aside(self):
        for name, data in HOSTILE.items():
            with self.subTest(name):
                for leftover in os.listdir(self.config):
                    os.remove(os.path.join(self.config, leftover))
                self.write_settings(data)
                run = Run(self.home)
                try:
                    run.wait_for_window(NAME)
                    run.wait_for_window(MESSAGE_TITLE)
                    status = run.close()
                finally:
                    run.stop()

                copies = self.refused_copies()
                self.assertEqual(len(copies), 1, copies)
                with open(os.path.join(self.config, copies[0]), "rb") as f:
                    self.assertEqual(f.read(), data, "the copy is the file as it was")

                lines = [line for line in run.stderr().splitlines() if "settings file" in line]
                self.assertEqual(len(lines), 1, run.stderr())
                self.assertIn(self.settings, lines[0])
                self.assertIn(os.path.join(self.config, copies[0]), lines[0])

                # It started with its defaults and saved them in a new file on closing.
                self.assertEqual(status, 0)
                self.assertEqual(self.saved_value("CUERPO"), 0.0)


def main():
    global PROGRAM
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the built Standalone")
    args, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(args.program)
    for tool in ("xwininfo",):
        if shutil.which(tool) is None:
            sys.exit("standalone_tests: %s is missing (Debian package x11-utils; scripts/install-deps.sh test installs it)" % tool)
    if not os.environ.get("DISPLAY"):
        sys.exit("standalone_tests: no DISPLAY; run under tools/xvfb-run-with-wm.sh")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
