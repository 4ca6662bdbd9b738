"""The plug-in's control table (veranto-controls --json) and the canvas geometry derived from it.

The table is read once into a frozen Panel that the drawing functions receive;
the places of levers, lamps, the selector picture and the logo are computed
from it the way the canvas computes them, so the printing lands under the
controls."""

import json
import os
import subprocess
import sys
from dataclasses import dataclass

W, H = 1200, 900  # the pictures' pixels: the canvas's design space

MINUS = "\u2212"
KNOB_RADIUS = 54.0  # the knob disc is 108 across
# Where the selector picture's pointer points for each choice (degrees clockwise from the top):
# the choices' legends are printed in those directions.
SELECTOR_ANGLES = (0, -45, 45)

SELECTOR_SIZE = (433, 434)
UPDATE_LOGO_SIZE = (210, 106)

SEL_KNOB_CENTRE = (216.5, 217.0)  # in the selector picture
SEL_KNOB_RADIUS = 150.0           # black cap
SEL_RIM_RADIUS = 166.0            # silver rim

LEVEL_LAMP_COUNT = 6  # lamps of each level meter, one per printed mark
GR_LAMP_COUNT = 4     # lamps of the gain-reduction meter


def centred_fit(area, size):
    """The top-left corner and scale of a picture of size fitted, centred, into area."""
    x, y, w, h = area
    pw, ph = size
    s = min(w / pw, h / ph)
    return x + (w - pw * s) / 2, y + (h - ph * s) / 2, s


@dataclass(frozen=True)
class Knob:
    legend: str
    centre: tuple
    scale: tuple  # printed scale texts: lower-left, top, lower-right
    control: dict


@dataclass(frozen=True)
class LedLayout:
    first: tuple  # first lamp's centre, relative to its meter's area
    step: tuple   # offset from one lamp to the next
    diameter: float


@dataclass(frozen=True)
class Panel:
    """Where the controls sit and what is printed for them; areas are (x, y, width, height)."""
    knobs: tuple
    selector: dict           # the selector's row
    vertical_levers: tuple   # rows of the three-position levers, top to bottom
    horizontal_levers: tuple  # rows of the two-position levers, left to right
    footswitch: dict         # the footswitch's row
    bypass_lamp: tuple
    input_meter: tuple
    output_meter: tuple
    gr_meter: tuple
    level_leds: LedLayout
    gr_leds: LedLayout
    valve_window_area: tuple
    logo_area: tuple

    @property
    def selector_area(self):
        return place(self.selector)

    @property
    def footswitch_area(self):
        return place(self.footswitch)

    def meter_lamps(self, meter):
        return lamps(meter, self.level_leds, LEVEL_LAMP_COUNT)

    def gr_lamps(self):
        return lamps(self.gr_meter, self.gr_leds, GR_LAMP_COUNT)

    def selector_placement(self):
        """Centred fit of the selector picture into the selector's bounds."""
        return centred_fit(self.selector_area, SELECTOR_SIZE)

    def selector_centre(self):
        """The selector knob's axis on the canvas, and the picture's scale."""
        ox, oy, s = self.selector_placement()
        return ox + SEL_KNOB_CENTRE[0] * s, oy + SEL_KNOB_CENTRE[1] * s, s

    def logo_placement(self):
        """Centred fit of the update logo into logoArea, as the canvas fits it."""
        return centred_fit(self.logo_area, UPDATE_LOGO_SIZE)

    def valve_windows(self):
        x, y, w, h = self.valve_window_area
        count = 5
        ww = 40.0
        gap = (w - count * ww) / (count - 1)
        return [(x + i * (ww + gap), y, ww, h) for i in range(count)]


def scale_text(value, signed):
    """A number of a knob's printed scale: \u221210, 0, +10 where the scale has a sign, else 5, 10."""
    if value == 0:
        return "0"
    return (MINUS if value < 0 else "+" if signed else "") + f"{abs(value):g}"


def place(control):
    return tuple(control["place"])


def read_table(source, tool):
    """The control table: from the JSON file `source` when given, else from running `tool --json`."""
    if source:
        with open(source, encoding="utf-8") as f:
            return json.load(f)
    if not os.access(tool, os.X_OK):
        sys.exit(f"{tool} is missing: build it (scripts/locked-build.sh build veranto-controls) "
                 "or pass --controls FILE.json")
    return json.loads(subprocess.run([tool, "--json"], check=True, capture_output=True,
                                     text=True).stdout)


def panel_from_table(table):
    controls, panel = table["controls"], table["panel"]
    if (panel["width"], panel["height"]) != (W, H):
        sys.exit(f"FAIL: the panel is {panel['width']} x {panel['height']}, the pictures {W} x {H}")

    def of_kind(kind):
        return [c for c in controls if c["kind"] == kind]

    def knob(c):
        low, high = c["scale"]
        signed = low < 0
        texts = (scale_text(low, signed), scale_text((low + high) / 2, signed), scale_text(high, signed))
        return Knob(c["legend"], tuple(c["centre"]), texts, c)

    def leds(layout):
        return LedLayout(tuple(layout["first"]), tuple(layout["step"]), layout["diameter"])

    (selector,) = of_kind("selector")
    (footswitch,) = of_kind("footswitch")
    return Panel(
        knobs=tuple(knob(c) for c in of_kind("knob")),
        selector=selector,
        vertical_levers=tuple(c for c in of_kind("lever") if len(c["choices"]) == 3),
        horizontal_levers=tuple(c for c in of_kind("lever") if len(c["choices"]) == 2),
        footswitch=footswitch,
        bypass_lamp=tuple(panel["bypassLamp"]),
        input_meter=tuple(panel["inputMeter"]),
        output_meter=tuple(panel["outputMeter"]),
        gr_meter=tuple(panel["grMeter"]),
        level_leds=leds(panel["levelMeterLeds"]),
        gr_leds=leds(panel["grMeterLeds"]),
        valve_window_area=tuple(panel["valveWindows"]),
        logo_area=tuple(panel["logo"]),
    )


def lamps(area, leds, count):
    x, y, _, _ = area
    (fx, fy), (dx, dy) = leds.first, leds.step
    return [(x + fx + dx * i, y + fy + dy * i) for i in range(count)]


def lever_geometry(bounds):
    """Vertical lever: slot rectangle, the knob centre of each position, and the knob's radius."""
    x, y, w_, h_ = bounds
    w = max(w_ - 16, 0)
    h = max(h_ - 16, 0)
    d = min(h * 0.3, w * 0.92)
    r = d / 2
    s = min(w * 0.5, r)
    slot = (x + 8 + w / 2 - s / 2, y + 8, s, h)
    centres = [(x + 8 + w / 2, y + 8 + (h - d) * p + r) for p in (0.0, 0.5, 1.0)]
    return slot, centres, r


def horizontal_lever_geometry(bounds):
    """Horizontal lever: slot rectangle, the knob centre of each position, and the knob's radius."""
    x, y, w_, h_ = bounds
    w = w_ - 16
    h = h_ - 16
    d = min(w * 0.55, h * 0.92)
    r = d / 2
    s = min(h * 0.5, r)
    slot = (x + 8, y + 8 + h / 2 - s / 2, w, s)
    centres = [(x + 8 + (w - d) * p + r, y + 8 + h / 2) for p in (0.0, 1.0)]
    return slot, centres, r
