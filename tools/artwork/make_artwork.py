#!/usr/bin/python3
"""Generator for the seven embedded pictures of the panel.

    /usr/bin/python3 tools/artwork/make_artwork.py [--controls FILE.json] [--out DIR] [--preview DIR]

Writes front_panel.jpg, front_panel_lit.jpg, back_panel.jpg (1200 x 900,
progressive JPEG), update_logo.png (210 x 106 RGBA) and selector_up.png,
selector_left.png, selector_right.png (433 x 434 RGBA) into DIR (default: the
repository's resources/ folder).  Everything is drawn procedurally: the wood
grain from seeded noise, the printing with cairo from Debian font packages,
the maker's logo from vector paths.  Runs are deterministic.

Where the controls sit and what is printed beside them (legends, choice
legends, knob scales, filter curves) come from the plug-in's own control table,
as `veranto-controls --json` writes it: from FILE.json when given, otherwise
from the tool in the build tree (build/tools/controls/veranto-controls).

After writing the JPEGs the generator decodes both front pictures again and
checks that they differ (any colour byte by 2 or more) only inside the grown
glow box, and that the glow repaint area comes out as
(368, 614, 464, 286).  It exits non-zero when that check fails.

--preview DIR additionally writes review pictures: the front panel with mock
controls drawn where the canvas puts them , the same with
every control's bounds outlined, the lit/unlit difference, and a contact sheet.
"""

import argparse
import json
import math
import os
import subprocess
import sys

import cairo
import numpy as np
from PIL import Image

W, H = 1200, 900  # the pictures' pixels: the canvas's design space
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_OUT = os.path.join(ROOT, "resources")
CONTROLS_TOOL = os.path.join(ROOT, "build", "tools", "controls", "veranto-controls")

# --------------------------------------------------------------------------
# Geometry of the canvas, design units: the plug-in's description of its
# controls and panel, filled in by load_panel().
# --------------------------------------------------------------------------

MINUS = "\u2212"
KNOB_RADIUS = 54.0  # the knob disc is 108 across
# Where the selector picture's pointer points for each choice (degrees clockwise from the top):
# the choices' legends are printed in those directions.
SELECTOR_ANGLES = (0, -45, 45)

KNOBS = []                 # per knob: (legend, centre, printed scale: lower-left, top, lower-right, control)
SELECTOR = None            # the selector's area (x, y, width, height)
SELECTOR_CONTROL = None    # and its row
VERTICAL_LEVERS = []       # rows of the three-position levers, top to bottom
HORIZONTAL_LEVERS = []     # rows of the two-position levers, left to right
FOOTSWITCH = None          # the footswitch's area
FOOTSWITCH_CONTROL = None  # and its row
BYPASS_LED = IN_METER = OUT_METER = GR_METER = None
LEVEL_LEDS = GR_LEDS = None  # LED layouts: {"first": (x, y), "step": (dx, dy), "diameter": d}
VALVE_WINDOW_AREA = LOGO_AREA = None
EXPECTED_GLOW_REPAINT_AREA = (368, 614, 464, 286)

SELECTOR_SIZE = (433, 434)
UPDATE_LOGO_SIZE = (210, 106)

FONT_SANS = "Roboto Condensed"            # fonts-roboto-unhinted
FONT_SANS_LIGHT = "Roboto Condensed Light"  # fonts-roboto-unhinted
FONT_SCRIPT = "Dancing Script"            # fonts-dancingscript
FONT_FILES = {  # what fontconfig must resolve each family to
    (FONT_SANS, "bold"): "RobotoCondensed-Bold",
    (FONT_SANS, "regular"): "RobotoCondensed-Regular",
    (FONT_SANS_LIGHT, "regular"): "RobotoCondensed-Light",
    (FONT_SCRIPT, "regular"): "DancingScript",
}

INK = (0.965, 0.950, 0.925)  # warm white printing


def scale_text(value, signed):
    """A number of a knob's printed scale: \u221210, 0, +10 where the scale has a sign, else 5, 10."""
    if value == 0:
        return "0"
    return (MINUS if value < 0 else "+" if signed else "") + f"{abs(value):g}"


def place(control):
    return tuple(control["place"])


def load_panel(source):
    """Reads the plug-in's controls and panel places (veranto-controls --json) into the globals above."""
    global KNOBS, SELECTOR, SELECTOR_CONTROL, VERTICAL_LEVERS, HORIZONTAL_LEVERS, FOOTSWITCH, FOOTSWITCH_CONTROL
    global BYPASS_LED, IN_METER, OUT_METER, GR_METER, LEVEL_LEDS, GR_LEDS, VALVE_WINDOW_AREA, LOGO_AREA
    if source:
        with open(source, encoding="utf-8") as f:
            table = json.load(f)
    else:
        if not os.access(CONTROLS_TOOL, os.X_OK):
            sys.exit(f"{CONTROLS_TOOL} is missing: build it (scripts/locked-build.sh build veranto-controls) "
                     "or pass --controls FILE.json")
        table = json.loads(subprocess.run([CONTROLS_TOOL, "--json"], check=True, capture_output=True,
                                          text=True).stdout)
    controls, panel = table["controls"], table["panel"]
    if (panel["width"], panel["height"]) != (W, H):
        sys.exit(f"FAIL: the panel is {panel['width']} x {panel['height']}, the pictures {W} x {H}")

    def of_kind(kind):
        return [c for c in controls if c["kind"] == kind]

    KNOBS = []
    for c in of_kind("knob"):
        low, high = c["scale"]
        signed = low < 0
        texts = (scale_text(low, signed), scale_text((low + high) / 2, signed), scale_text(high, signed))
        KNOBS.append((c["legend"], tuple(c["centre"]), texts, c))
    (SELECTOR_CONTROL,) = of_kind("selector")
    SELECTOR = place(SELECTOR_CONTROL)
    VERTICAL_LEVERS = [c for c in of_kind("lever") if len(c["choices"]) == 3]
    HORIZONTAL_LEVERS = [c for c in of_kind("lever") if len(c["choices"]) == 2]
    (FOOTSWITCH_CONTROL,) = of_kind("footswitch")
    FOOTSWITCH = place(FOOTSWITCH_CONTROL)
    BYPASS_LED = tuple(panel["bypassLamp"])
    IN_METER, OUT_METER, GR_METER = (tuple(panel[k]) for k in ("inputMeter", "outputMeter", "grMeter"))
    LEVEL_LEDS, GR_LEDS = panel["levelMeterLeds"], panel["grMeterLeds"]
    VALVE_WINDOW_AREA, LOGO_AREA = tuple(panel["valveWindows"]), tuple(panel["logo"])


def lamps(area, leds, count):
    x, y, _, _ = area
    (fx, fy), (dx, dy) = leds["first"], leds["step"]
    return [(x + fx + dx * i, y + fy + dy * i) for i in range(count)]


def meter_lamps(meter):
    return lamps(meter, LEVEL_LEDS, 6)


def gr_lamps():
    return lamps(GR_METER, GR_LEDS, 4)


def lever_geometry(bounds):
    """Vertical lever: slot rectangle and the three knob centres."""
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
    """Horizontal lever: slot rectangle and the two knob centres."""
    x, y, w_, h_ = bounds
    w = w_ - 16
    h = h_ - 16
    d = min(w * 0.55, h * 0.92)
    r = d / 2
    s = min(h * 0.5, r)
    slot = (x + 8, y + 8 + h / 2 - s / 2, w, s)
    centres = [(x + 8 + (w - d) * p + r, y + 8 + h / 2) for p in (0.0, 1.0)]
    return slot, centres, r


def selector_placement():
    """Centred fit of a 433 x 434 picture into the selector's bounds."""
    x, y, w, h = SELECTOR
    pw, ph = SELECTOR_SIZE
    s = min(w / pw, h / ph)
    return x + (w - pw * s) / 2, y + (h - ph * s) / 2, s


SEL_KNOB_CENTRE = (216.5, 217.0)  # in the selector picture
SEL_KNOB_RADIUS = 150.0           # black cap
SEL_RIM_RADIUS = 166.0            # silver rim


def selector_centre_on_canvas():
    ox, oy, s = selector_placement()
    return ox + SEL_KNOB_CENTRE[0] * s, oy + SEL_KNOB_CENTRE[1] * s, s


def logo_placement():
    """Centred fit of the 210 x 106 update logo into logoArea."""
    x, y, w, h = LOGO_AREA
    lw, lh = UPDATE_LOGO_SIZE
    s = min(w / lw, h / lh)
    return x + (w - lw * s) / 2, y + (h - lh * s) / 2, s


# --------------------------------------------------------------------------
# Small numeric helpers
# --------------------------------------------------------------------------

def smoothstep(a, b, x):
    t = np.clip((x - a) / (b - a), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def value_noise(rng, h, w, gh, gw):
    """Smooth noise: a gh x gw random grid resized bicubically to h x w."""
    g = rng.random((max(gh, 2), max(gw, 2))).astype(np.float32)
    return np.asarray(Image.fromarray(g, "F").resize((w, h), Image.BICUBIC))


def bilinear(field, ys, xs):
    h, w = field.shape
    ys = np.clip(ys, 0, h - 1.001)
    xs = np.clip(xs, 0, w - 1.001)
    y0 = np.floor(ys).astype(np.int32)
    x0 = np.floor(xs).astype(np.int32)
    fy = ys - y0
    fx = xs - x0
    a = field[y0, x0]
    b = field[y0, x0 + 1]
    c = field[y0 + 1, x0]
    d = field[y0 + 1, x0 + 1]
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def blur(a, sigma):
    """Gaussian blur of a 2-D or 3-D (h, w, c) float array (FFT, edge padded)."""
    if sigma <= 0:
        return a
    pad = int(math.ceil(3 * sigma)) + 1
    widths = [(pad, pad), (pad, pad)] + [(0, 0)] * (a.ndim - 2)
    p = np.pad(a, widths, mode="edge")
    h, w = p.shape[:2]
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.rfftfreq(w)[None, :]
    g = np.exp(-2 * (math.pi * sigma) ** 2 * (fy ** 2 + fx ** 2))
    if a.ndim == 3:
        g = g[..., None]
    r = np.fft.irfft2(np.fft.rfft2(p, axes=(0, 1)) * g, s=(h, w), axes=(0, 1))
    return r[pad:-pad, pad:-pad].astype(np.float32)


def shift(a, dx, dy):
    """Shift a 2-D array by whole pixels, filling with zeros."""
    out = np.zeros_like(a)
    h, w = a.shape
    xs0, xs1 = max(0, -dx), min(w, w - dx)
    ys0, ys1 = max(0, -dy), min(h, h - dy)
    out[ys0 + dy:ys1 + dy, xs0 + dx:xs1 + dx] = a[ys0:ys1, xs0:xs1]
    return out


# --------------------------------------------------------------------------
# cairo <-> numpy
# --------------------------------------------------------------------------

def new_layer(w=W, h=H):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surf)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    return surf, ctx


def layer_arrays(surf):
    """Premultiplied RGB (h, w, 3) and alpha (h, w), floats 0..1."""
    surf.flush()
    w, h, stride = surf.get_width(), surf.get_height(), surf.get_stride()
    buf = np.ndarray((h, stride // 4, 4), np.uint8, surf.get_data())[:, :w]
    a = buf[..., 3].astype(np.float32) / 255
    rgb = buf[..., [2, 1, 0]].astype(np.float32) / 255
    return rgb, a


def layer_alpha(surf):
    return layer_arrays(surf)[1]


def over(base, surf_or_arrays, opacity=1.0):
    """Composite a premultiplied layer over an RGB float image in place."""
    if isinstance(surf_or_arrays, cairo.ImageSurface):
        rgb, a = layer_arrays(surf_or_arrays)
    else:
        rgb, a = surf_or_arrays
    base *= (1 - a * opacity)[..., None]
    base += rgb * opacity


def paint_colour(base, colour, mask, opacity=1.0):
    """Paint a flat colour through a 0..1 mask."""
    m = (mask * opacity)[..., None]
    base *= 1 - m
    base += np.asarray(colour, np.float32) * m


def darken(base, mask, amount):
    base *= (1 - np.clip(mask * amount, 0, 1))[..., None]


def to_uint8(rgb):
    return (np.clip(rgb, 0, 1) * 255 + 0.5).astype(np.uint8)


# --------------------------------------------------------------------------
# Fonts and text
# --------------------------------------------------------------------------

def check_fonts():
    for (family, style), expect in FONT_FILES.items():
        pattern = family + (":bold" if style == "bold" else "")
        try:
            out = subprocess.run(["fc-match", "-f", "%{file}", pattern],
                                 capture_output=True, text=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError) as e:
            sys.exit(f"fc-match failed ({e}); install fontconfig")
        if expect not in out:
            sys.exit(f"font '{pattern}' resolves to '{out}', expected {expect}: "
                     "install the Debian font packages listed in README.md")


def set_font(ctx, family, size, bold=False):
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)


def text_width(ctx, s, tracking=0.0):
    return sum(ctx.text_extents(ch).x_advance for ch in s) + tracking * (len(s) - 1)


def text_path(ctx, s, x, y, size, family=FONT_SANS, bold=True, tracking=0.0,
              align="center", cap_centre=True):
    """Adds the outline of `s` to the current path.

    x is the centre (or left / right end) of the advance width; y is the middle
    of the capital height when cap_centre, else the baseline."""
    set_font(ctx, family, size, bold)
    width = text_width(ctx, s, tracking)
    if align == "center":
        x0 = x - width / 2
    elif align == "right":
        x0 = x - width
    else:
        x0 = x
    cap = ctx.text_extents("H").height
    base = y + cap / 2 if cap_centre else y
    for ch in s:
        ctx.move_to(x0, base)
        ctx.text_path(ch)
        x0 += ctx.text_extents(ch).x_advance + tracking
    return width


def fill_text(ctx, *args, **kw):
    w = text_path(ctx, *args, **kw)
    ctx.fill()
    return w


# --------------------------------------------------------------------------
# The maker's logo (vector paths) in the 210 x 106 frame of the update logo
# --------------------------------------------------------------------------

def logo_path(ctx):
    """Fills the logo in the current source colour; frame 210 x 106."""
    cx = 105.0
    # headband: a thick arc over the top
    ctx.save()
    ctx.set_line_width(7.0)
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.arc(cx, 55.0, 45.0, math.pi + 0.30, 2 * math.pi - 0.30)
    ctx.stroke()
    # thinner inner band line for a padded-band look
    ctx.set_line_width(2.2)
    ctx.arc(cx, 55.0, 36.5, math.pi + 0.52, 2 * math.pi - 0.52)
    ctx.stroke()
    ctx.restore()
    # ear cups: a slim yoke and a rounded cup on each side
    for side in (-1, 1):
        ex = cx + side * 45.0 * math.cos(0.30)
        rounded_rect(ctx, ex - 3.5, 39.0, 7.0, 10.0, 2.0)
        ctx.fill()
        cw, ch = 17.0, 36.0
        cx0 = ex - cw / 2 + side * 1.5
        rounded_rect(ctx, cx0, 45.0, cw, ch, 7.5)
        ctx.fill()
    # the sound wave between the cups: a wave packet, stroked
    ctx.save()
    ctx.set_line_width(3.4)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    x0, x1, yc = 70.0, 140.0, 63.0
    n = 140
    for i in range(n + 1):
        t = i / n
        x = x0 + (x1 - x0) * t
        env = math.sin(math.pi * t) ** 1.6
        y = yc - 17.0 * env * math.sin(2 * math.pi * 3.5 * t)
        if i == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.stroke()
    ctx.restore()
    # the maker's name
    fill_text(ctx, "VELMORAND", cx, 101.0, 18.5, FONT_SANS, True, tracking=4.2,
              cap_centre=False)


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def stroke_bevel(ctx, x, y, w, h, r, alphas, width):
    """The edge of a raised plate: light upper-left, dark lower-right (alphas: light at the
    start, the middle, dark at the end of the diagonal)."""
    light, middle, dark = alphas
    grad = cairo.LinearGradient(x, y, x + w, y + h)
    grad.add_color_stop_rgba(0, 1, 1, 1, light)
    grad.add_color_stop_rgba(0.5, 1, 1, 1, middle)
    grad.add_color_stop_rgba(1, 0, 0, 0, dark)
    ctx.set_source(grad)
    ctx.set_line_width(width)
    inset = width / 2
    rounded_rect(ctx, x + inset, y + inset, w - width, h - width, r - inset)
    ctx.stroke()


def stroke_verticals(ctx, rgba, width, xs, y0, y1):
    """Vertical lines from y0 to y1 at each of xs, in one colour and width."""
    ctx.set_source_rgba(*rgba)
    ctx.set_line_width(width)
    for x in xs:
        ctx.move_to(x, y0)
        ctx.line_to(x, y1)
    ctx.stroke()


def over_with_texture(rgb, surf, seed, amount):
    """Lays a layer over the picture with a fine seeded noise on its opaque parts."""
    prgb, pa = layer_arrays(surf)
    rng = np.random.default_rng(seed)
    tex = rng.normal(0, amount, (H, W)).astype(np.float32)
    prgb += (tex * pa)[..., None]
    over(rgb, (prgb, pa))


# --------------------------------------------------------------------------
# Wood
# --------------------------------------------------------------------------

def make_wood(seed, h=H, w=W):
    """Reddish-brown wood with long, gently bending grain, lit from upper left."""
    rng = np.random.default_rng(seed)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    warp = (value_noise(rng, h, w, 3, 3) - 0.5) * 2
    warp2 = (value_noise(rng, h, w, 6, 4) - 0.5) * 2
    warp3 = (value_noise(rng, h, w, 36, 6) - 0.5) * 2
    wy = yy + 0.05 * xx + 60 * warp + 12 * warp2 + 2.5 * warp3
    ph = h + 400

    def grain(gh, gw):  # noise in "grain space": long along x
        return bilinear(value_noise(rng, ph, w, gh, gw), wy + 200, xx)

    rp = grain(ph // 60, 3)
    d = (wy + 40 * rp) / 30.0
    t = d - np.floor(d)
    late = smoothstep(0.7, 0.93, t) * (1 - smoothstep(0.93, 1.0, t))
    late *= grain(ph // 12, 4)
    bands = grain(ph // 6, 5)
    bands2 = grain(ph // 2, 9)
    fib = grain(ph, w // 25)
    pores = smoothstep(0.78, 0.97, grain(ph, w // 6))
    broad = value_noise(rng, h, w, 3, 4)
    v = (0.50 * late + 0.62 * (bands - 0.5) + 0.32 * (bands2 - 0.5)
         + 0.25 * (fib - 0.5) + 0.28 * pores + 0.25 * (broad - 0.5))
    light = np.array([178, 88, 52], np.float32) / 255
    dark = np.array([80, 30, 17], np.float32) / 255
    k = np.clip(0.44 + 0.72 * v, 0, 1)[..., None]
    rgb = light * (1 - k) + dark * k
    return rgb.astype(np.float32)


def light_panel(rgb, strength=1.0):
    """Soft light from the upper left, a broad lacquer sheen, darker corners,
    and a slight bevel along the panel's edges."""
    h, w = rgb.shape[:2]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    r2 = ((xx - 150) / 900) ** 2 + ((yy - 80) / 800) ** 2
    lum = 0.74 + 0.38 * np.exp(-r2 * 1.2)
    rgb *= lum[..., None]
    sheen = np.exp(-(((xx - 330) / 430) ** 2 + ((yy - 160) / 270) ** 2)) * 0.075 * strength
    rgb += sheen[..., None] * (1 - rgb)
    # rounded edges of the board: light on top / left, shade bottom / right
    e = 10.0
    top = np.clip(1 - yy / e, 0, 1) ** 2
    left = np.clip(1 - xx / e, 0, 1) ** 2
    bottom = np.clip(1 - (h - 1 - yy) / e, 0, 1) ** 2
    right = np.clip(1 - (w - 1 - xx) / e, 0, 1) ** 2
    hi = np.maximum(top, left) * 0.22
    lo = np.maximum(bottom, right) * 0.45
    rgb += hi[..., None] * (1 - rgb)
    rgb *= (1 - lo)[..., None]
    return rgb


def film_grain(rgb, seed, amount=0.006):
    rng = np.random.default_rng(seed)
    n = rng.normal(0, amount, rgb.shape[:2]).astype(np.float32)
    rgb += n[..., None]
    return rgb


# --------------------------------------------------------------------------
# Front panel: printing
# --------------------------------------------------------------------------

def knob_ring(ctx, cx, cy, scale):
    """Dot ring 144 degrees either side of the top, and the printed scale."""
    ring_r = 64.5
    for i in range(11):
        a = math.radians(-144 + 28.8 * i)
        px, py = cx + ring_r * math.sin(a), cy - ring_r * math.cos(a)
        major = i in (0, 5, 10)
        ctx.arc(px, py, 2.5 if major else 1.55, 0, 2 * math.pi)
        ctx.fill()
    lo, mid, hi = scale
    a = math.radians(144)
    rr = 80.0
    fill_text(ctx, lo, cx - rr * math.sin(a) - 3, cy - rr * math.cos(a) + 1, 13.5)
    fill_text(ctx, hi, cx + rr * math.sin(a) + 3, cy - rr * math.cos(a) + 1, 13.5)
    fill_text(ctx, mid, cx, cy - 78.0, 13.5)


def filter_symbol(ctx, x, y, highpass):
    """A small filter response curve, 40 x 22, centred on (x, y)."""
    w, h = 40.0, 22.0
    x0, y0 = x - w / 2, y - h / 2
    ctx.save()
    ctx.set_line_width(2.4)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    if highpass:
        ctx.move_to(x0 + 2, y0 + h)
        ctx.curve_to(x0 + 12, y0 + 4, x0 + 15, y0 + 3, x0 + 22, y0 + 3)
        ctx.line_to(x0 + w, y0 + 3)
    else:
        ctx.move_to(x0, y0 + 3)
        ctx.line_to(x0 + w - 22, y0 + 3)
        ctx.curve_to(x0 + w - 15, y0 + 3, x0 + w - 12, y0 + 4, x0 + w - 2, y0 + h)
    ctx.stroke()
    ctx.restore()


def draw_printing(ctx):
    """All white printing of the front panel (legends, scales, logo, border)."""
    ctx.set_source_rgba(1, 1, 1, 1)

    # white rounded border
    ctx.save()
    ctx.set_line_width(3.2)
    rounded_rect(ctx, 21.5, 21.5, W - 43, H - 43, 26)
    ctx.stroke()
    ctx.restore()

    # product name: script word upper left, capitals upper right
    ctx.save()
    set_font(ctx, FONT_SCRIPT, 148)
    ext = ctx.text_extents("Oru")
    lx = 202 - (ext.x_bearing + ext.width / 2)
    ctx.move_to(lx, 196)
    ctx.text_path("Oru")
    ctx.fill_preserve()
    ctx.set_line_width(1.6)  # a touch heavier than the regular weight
    ctx.stroke()
    ctx.restore()
    fill_text(ctx, "VERANTO", 1004, 142, 54, FONT_SANS_LIGHT, False, tracking=11)
    tw = fill_text(ctx, "ACOUSTIC  VALVE  PREAMP", 1004, 190, 12.5, FONT_SANS, True,
                   tracking=3.2)
    ctx.save()
    ctx.set_line_width(1.3)
    for sgn in (-1, 1):
        ctx.move_to(1004 + sgn * (tw / 2 + 10), 190.5)
        ctx.line_to(1004 + sgn * (tw / 2 + 36), 190.5)
    ctx.stroke()
    ctx.restore()

    # LED meter scales, one mark over each lamp, y about 248
    marks = [MINUS + "20", MINUS + "10", MINUS + "6", MINUS + "3", "0", "CLIP"]
    for meter in (IN_METER, OUT_METER):
        for (lx_, _), m in zip(meter_lamps(meter), marks):
            fill_text(ctx, m, lx_, 248, 13.5, tracking=0.6 if m == "CLIP" else 0)

    # knob rings, scales and labels
    for label, (cx, cy), scale, _ in KNOBS:
        knob_ring(ctx, cx, cy, scale)
        fill_text(ctx, label, cx, cy + 87, 17, tracking=2.4)

    # gain-reduction marks, right of the meter, one per lamp
    for (gx, gy), m in zip(gr_lamps(), ("3", "6", "9", "12")):
        fill_text(ctx, MINUS + m, gx + 27, gy, 13, align="left")
    fill_text(ctx, "GR", gr_lamps()[0][0], GR_METER[1] - 2, 11.5, tracking=1.5)

    # two-position levers: their choices' legends at the ends, above
    for lever in HORIZONTAL_LEVERS:
        _, (pl, pr), _ = horizontal_lever_geometry(place(lever))
        first, last = (choice["legend"] for choice in lever["choices"])
        fill_text(ctx, first, pl[0] - 3, lever["place"][1] - 4, 12.5, tracking=1.2)
        fill_text(ctx, last, pr[0] + 3, lever["place"][1] - 4, 12.5, tracking=1.2)

    # selector: its choices' legends and ticks where the pointer points for each, left to right
    scx, scy, _ = selector_centre_on_canvas()
    legends = [choice["legend"] for choice in SELECTOR_CONTROL["choices"]]
    for ang, name in sorted(zip(SELECTOR_ANGLES, legends)):
        a = math.radians(ang)
        ctx.save()
        ctx.set_line_width(2.2)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.move_to(scx + 61 * math.sin(a), scy - 61 * math.cos(a))
        ctx.line_to(scx + 67 * math.sin(a), scy - 67 * math.cos(a))
        ctx.stroke()
        ctx.restore()
        rr = 79 if ang == 0 else 84
        fill_text(ctx, name, scx + rr * math.sin(a), scy - rr * math.cos(a), 13.5,
                  tracking=1.0)
    fill_text(ctx, SELECTOR_CONTROL["legend"], scx, SELECTOR[1] + SELECTOR[3] - 5, 12.5, tracking=2.0)

    # three-position levers: their choices' legends beside the positions, top to bottom, on the
    # side towards the middle of the panel; the filter curve on the side towards its edge
    def towards_edge(lever):
        return -1 if lever["place"][0] + lever["place"][2] / 2 < W / 2 else 1

    for lever in VERTICAL_LEVERS:
        x, _, w, _ = place(lever)
        _, centres, _ = lever_geometry(place(lever))
        beside = x + w + 6 if towards_edge(lever) < 0 else x - 6
        for (_, py), choice in zip(centres, lever["choices"]):
            fill_text(ctx, choice["legend"], beside, py, 13.5)
    for lever in VERTICAL_LEVERS:
        if lever["symbol"] != "none":
            x, y, w, h = place(lever)
            outside = x - 37 if towards_edge(lever) < 0 else x + w + 37
            filter_symbol(ctx, outside, y + h / 2 + 2.5, lever["symbol"] == "high-pass")

    # footswitch: its legend below the washer
    fx, fy, fw, fh = FOOTSWITCH
    fill_text(ctx, FOOTSWITCH_CONTROL["legend"], fx + fw / 2 - 1.5, fy + fh + 19, 14, tracking=2.4)

    # maker's logo
    lx0, ly0, ls = logo_placement()
    ctx.save()
    ctx.translate(lx0, ly0)
    ctx.scale(ls, ls)
    logo_path(ctx)
    ctx.restore()


def print_ink(rgb, ink_alpha):
    """Screen-printed ink: a faint contact shadow, then the warm white."""
    sh = blur(shift(ink_alpha, 1, 1), 0.9)
    darken(rgb, sh, 0.28)
    paint_colour(rgb, INK, ink_alpha, 0.97)


# --------------------------------------------------------------------------
# Front panel: hardware surroundings (recesses, bezels, meter strips)
# --------------------------------------------------------------------------

def metal_ring(rgb, cx, cy, r0, r1, seed, dark=False):
    """A turned metal ring between radii r0 and r1, lit from the upper left."""
    h, w = rgb.shape[:2]
    pad = int(r1 + 4)
    x0, x1 = int(cx - pad), int(cx + pad) + 1
    y0, y1 = int(cy - pad), int(cy + pad) + 1
    yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float32)
    dx, dy = xx + 0.5 - cx, yy + 0.5 - cy
    r = np.hypot(dx, dy)
    th = np.arctan2(dy, dx)
    cov = np.clip(r1 - r + 0.5, 0, 1) * np.clip(r - r0 + 0.5, 0, 1)
    lightdir = math.radians(-135)
    shade = 0.5 + 0.28 * np.cos(th - lightdir) + 0.16 * np.cos(2 * (th - lightdir))
    rng = np.random.default_rng(seed)
    brushed = (rng.random(720) - 0.5) * 0.10
    shade += brushed[((th + math.pi) / (2 * math.pi) * 719).astype(int)]
    mid = (r0 + r1) / 2
    bevel = 1 - 0.35 * np.abs((r - mid) / max(r1 - r0, 1) * 2) ** 2
    val = np.clip(shade * bevel, 0, 1)
    if dark:
        col = np.stack([val * 0.42, val * 0.40, val * 0.40], -1) + 0.05
    else:
        col = np.stack([val * 0.88 + 0.06, val * 0.88 + 0.065, val * 0.90 + 0.07], -1)
    sub = rgb[y0:y1, x0:x1]
    sub *= (1 - cov)[..., None]
    sub += col * cov[..., None]


def draw_hardware(rgb):
    """Recessed shadows and bezels around the places where controls sit."""
    # occlusion just outside each knob skirt, the selector and the footswitch
    scx, scy, ss_ = selector_centre_on_canvas()
    fx, fy, fw, fh = FOOTSWITCH
    discs = [(cx, cy, KNOB_RADIUS + 1.5) for _, (cx, cy), _, _ in KNOBS]
    discs += [(scx, scy, SEL_RIM_RADIUS * ss_ + 1.5), (fx + fw / 2, fy + fh / 2, fw / 2 + 6.5)]
    surf, ctx = new_layer()
    inner, ictx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    ictx.set_source_rgba(0, 0, 0, 1)
    for (cx, cy, r) in discs:
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.fill()
        ictx.arc(cx, cy, r - 9, 0, 2 * math.pi)
        ictx.fill()
    ao = blur(layer_alpha(surf), 5.0) * (1 - blur(layer_alpha(inner), 2.0))
    darken(rgb, ao, 0.42)

    # black anodised plates: lever escutcheons and meter strips
    plates = []
    for lever in VERTICAL_LEVERS:
        slot, cs, r = lever_geometry(place(lever))
        cx = slot[0] + slot[2] / 2
        plates.append((cx - r - 5, cs[0][1] - r - 6, 2 * r + 10, cs[2][1] - cs[0][1] + 2 * r + 12, r + 5))
    for lever in HORIZONTAL_LEVERS:
        slot, cs, r = horizontal_lever_geometry(place(lever))
        cy = slot[1] + slot[3] / 2
        plates.append((cs[0][0] - r - 5, cy - r - 3, cs[1][0] - cs[0][0] + 2 * r + 10, 2 * r + 6, r + 3))
    for meter in (IN_METER, OUT_METER):
        lamps = meter_lamps(meter)
        plates.append((lamps[0][0] - 23, lamps[0][1] - 20.5, lamps[-1][0] - lamps[0][0] + 46, 41, 20.5))
    g = gr_lamps()
    plates.append((g[0][0] - 19, g[0][1] - 19, 38, g[-1][1] - g[0][1] + 38, 19))

    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    for (x, y, w, h, r) in plates:
        rounded_rect(ctx, x, y, w, h, r)
        ctx.fill()
    a = layer_alpha(surf)
    # drop shadow of the plates on the wood
    darken(rgb, blur(shift(a, 2, 3), 3.0), 0.55)
    # plate body: black with a soft gradient from the light
    surf2, ctx2 = new_layer()
    for (x, y, w, h, r) in plates:
        grad = cairo.LinearGradient(x, y, x + w * 0.4, y + h)
        grad.add_color_stop_rgba(0, 0.20, 0.19, 0.19, 1)
        grad.add_color_stop_rgba(1, 0.055, 0.05, 0.05, 1)
        ctx2.set_source(grad)
        rounded_rect(ctx2, x, y, w, h, r)
        ctx2.fill()
        stroke_bevel(ctx2, x, y, w, h, r, (0.55, 0.06, 0.5), 1.3)
    over_with_texture(rgb, surf2, 11, 0.012)

    # lamp seats in the strips: slightly darker sockets
    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    for meter in (IN_METER, OUT_METER):
        for (x, y) in meter_lamps(meter):
            ctx.arc(x, y, 18.5, 0, 2 * math.pi)
            ctx.fill()
    for (x, y) in gr_lamps():
        ctx.arc(x, y, 14, 0, 2 * math.pi)
        ctx.fill()
    darken(rgb, blur(layer_alpha(surf), 1.5), 0.45)

    # chrome bezel of the bypass lamp and washer of the footswitch
    bx, by, bw, bh = BYPASS_LED
    metal_ring(rgb, bx + bw / 2, by + bh / 2, 13.0, 18.0, 3)
    metal_ring(rgb, fx + fw / 2, fy + fh / 2, fw / 2 - 1.0, fw / 2 + 4.5, 4, dark=True)


# --------------------------------------------------------------------------
# Valve windows
# --------------------------------------------------------------------------

def valve_windows():
    x, y, w, h = VALVE_WINDOW_AREA
    ww = 40.0
    gap = (w - 5 * ww) / 4
    return [(x + i * (ww + gap), y, ww, h) for i in range(5)]


def draw_valves(rgb, lit):
    """Draws the five valve windows; `lit` adds the heater glow.  Only pixels
    inside valveWindowArea are changed."""
    ax, ay, aw, ah = VALVE_WINDOW_AREA
    work = rgb.copy()
    wins = valve_windows()

    # recess shadow around the windows (inside the area only)
    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    for (x, y, w, h) in wins:
        rounded_rect(ctx, x, y, w, h, 15)
        ctx.fill()
    win_mask = layer_alpha(surf)

    # frame and interior
    surf, ctx = new_layer()
    for (x, y, w, h) in wins:
        g = cairo.LinearGradient(x, y, x + w, y + h)
        g.add_color_stop_rgb(0, 0.50, 0.49, 0.48)
        g.add_color_stop_rgb(0.45, 0.20, 0.19, 0.19)
        g.add_color_stop_rgb(1, 0.08, 0.075, 0.075)
        ctx.set_source(g)
        rounded_rect(ctx, x, y, w, h, 15)
        ctx.fill()
        # inner opening
        g = cairo.LinearGradient(x, y, x, y + h)
        g.add_color_stop_rgb(0, 0.015, 0.012, 0.012)
        g.add_color_stop_rgb(0.5, 0.04, 0.032, 0.03)
        g.add_color_stop_rgb(1, 0.015, 0.012, 0.012)
        ctx.set_source(g)
        rounded_rect(ctx, x + 3, y + 3, w - 6, h - 6, 12)
        ctx.fill()
    over(work, surf)

    # the valves
    surf, ctx = new_layer()
    glow_surf, gctx = new_layer()
    haze_surf, hctx = new_layer()
    for i, (x, y, w, h) in enumerate(wins):
        xc = x + w / 2
        top, bottom = y + 9, y + h - 16
        gr = 12.5
        # glass envelope body (very faint)
        ctx.set_source_rgba(0.75, 0.78, 0.80, 0.07)
        ctx.new_path()
        ctx.arc(xc, top + gr, gr, math.pi, 2 * math.pi)
        ctx.line_to(xc + gr, bottom)
        ctx.line_to(xc - gr, bottom)
        ctx.close_path()
        ctx.fill()
        # exhaust tip
        ctx.set_source_rgba(0.7, 0.72, 0.75, 0.35)
        rounded_rect(ctx, xc - 2, top - 3.5, 4, 5, 1.5)
        ctx.fill()
        # getter flash in the dome
        g = cairo.RadialGradient(xc - 4, top + 6, 1, xc, top + 10, 14)
        g.add_color_stop_rgba(0, 0.78, 0.76, 0.74, 0.95)
        g.add_color_stop_rgba(0.5, 0.32, 0.30, 0.30, 0.92)
        g.add_color_stop_rgba(1, 0.10, 0.09, 0.09, 0.9)
        ctx.set_source(g)
        ctx.new_path()
        ctx.arc(xc, top + gr, gr - 1.2, math.pi, 2 * math.pi)
        ctx.line_to(xc + gr - 1.2, top + gr + 6)
        ctx.curve_to(xc + 4, top + gr + 9, xc - 4, top + gr + 9, xc - gr + 1.2, top + gr + 6)
        ctx.close_path()
        ctx.fill()
        # support rods
        stroke_verticals(ctx, (0.45, 0.44, 0.43, 1), 1.0, (xc - 10.5, xc + 10.5), top + 20, bottom - 3)
        # micas
        for my in (top + 25, bottom - 27):
            ctx.set_source_rgba(0.62, 0.60, 0.56, 0.9)
            rounded_rect(ctx, xc - 11.5, my, 23, 2.6, 1)
            ctx.fill()
        # two plate units stacked, each with a central slot
        p0 = top + 31
        p1 = bottom - 31
        mid = (p0 + p1) / 2
        for (u0, u1) in ((p0, mid - 2), (mid + 2, p1)):
            g = cairo.LinearGradient(xc - 9, 0, xc + 9, 0)
            g.add_color_stop_rgb(0, 0.17, 0.17, 0.18)
            g.add_color_stop_rgb(0.3, 0.33, 0.33, 0.34)
            g.add_color_stop_rgb(0.7, 0.15, 0.15, 0.16)
            g.add_color_stop_rgb(1, 0.07, 0.07, 0.08)
            ctx.set_source(g)
            ctx.rectangle(xc - 9, u0, 18, u1 - u0)
            ctx.fill()
            # ribs
            stroke_verticals(ctx, (0, 0, 0, 0.45), 0.8, (xc - 6, xc + 6), u0 + 1, u1 - 1)
            # slot
            ctx.set_source_rgb(0.02, 0.018, 0.018)
            ctx.rectangle(xc - 1.6, u0 + 3, 3.2, u1 - u0 - 6)
            ctx.fill()
            if lit:
                # heater seen through the slot
                gctx.set_source_rgba(0.95, 0.40, 0.07, 1)
                rounded_rect(gctx, xc - 1.4, u0 + 3.5, 2.8, u1 - u0 - 7, 1.2)
                gctx.fill()
                gctx.set_source_rgba(1.0, 0.66, 0.30, 1)
                rounded_rect(gctx, xc - 0.55, u0 + 5, 1.1, u1 - u0 - 10, 0.5)
                gctx.fill()
        if lit:
            # heater ends glowing above and below the plates
            for hy in (p0 - 3.5, p1 + 1.5):
                gctx.set_source_rgba(0.95, 0.42, 0.08, 1)
                rounded_rect(gctx, xc - 2, hy, 4, 2, 1)
                gctx.fill()
            # the envelope, for the warm haze inside the glass
            hctx.set_source_rgba(1, 1, 1, 1)
            hctx.new_path()
            hctx.arc(xc, top + gr, gr - 0.5, math.pi, 2 * math.pi)
            hctx.line_to(xc + gr - 0.5, bottom)
            hctx.line_to(xc - gr + 0.5, bottom)
            hctx.close_path()
            hctx.fill()
        # glass base, pins and socket
        ctx.set_source_rgba(0.55, 0.55, 0.55, 0.9)
        ctx.set_line_width(0.9)
        for px in (xc - 8, xc - 3, xc + 3, xc + 8):
            ctx.move_to(px, bottom - 4)
            ctx.line_to(px, bottom + 5)
        ctx.stroke()
        g = cairo.LinearGradient(xc - 15, 0, xc + 15, 0)
        g.add_color_stop_rgb(0, 0.16, 0.15, 0.15)
        g.add_color_stop_rgb(0.35, 0.09, 0.085, 0.085)
        g.add_color_stop_rgb(1, 0.03, 0.03, 0.03)
        ctx.set_source(g)
        rounded_rect(ctx, xc - 15, bottom + 4, 30, 10, 2)
        ctx.fill()
        # glass edges and highlight streak (lit from the upper left)
        ctx.set_line_width(1.0)
        ctx.set_source_rgba(0.85, 0.88, 0.9, 0.22)
        ctx.new_path()
        ctx.arc(xc, top + gr, gr, math.pi, 2 * math.pi)
        ctx.line_to(xc + gr, bottom)
        ctx.move_to(xc - gr, top + gr)
        ctx.line_to(xc - gr, bottom)
        ctx.stroke()
        g = cairo.LinearGradient(0, top + 10, 0, bottom)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.0)
        g.add_color_stop_rgba(0.15, 1, 1, 1, 0.45)
        g.add_color_stop_rgba(0.6, 1, 1, 1, 0.22)
        g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
        ctx.set_source(g)
        rounded_rect(ctx, xc - 9.5, top + 10, 2.6, bottom - top - 16, 1.3)
        ctx.fill()
        ctx.set_source_rgba(1, 1, 1, 0.10)
        rounded_rect(ctx, xc + 7.5, top + 22, 1.6, bottom - top - 40, 0.8)
        ctx.fill()
    vrgb, va = layer_arrays(surf)

    if lit:
        grgb, _ = layer_arrays(glow_surf)
        env = layer_alpha(haze_surf)
        warm = np.array([1.0, 0.42, 0.08], np.float32)
        deep = np.array([0.95, 0.26, 0.03], np.float32)
        heat = grgb.max(axis=2)
        # warm light reflected by the plates, micas, rods and glass
        amb = blur(heat, 6.0)
        vrgb = vrgb + (np.clip(amb * 2.2, 0, 1) * 0.55)[..., None] * warm * va[..., None]
        over(work, (vrgb, va))
        # the glowing heater, its bloom, and the haze filling the envelope
        emission = (grgb + blur(grgb, 1.2) * 0.9 + blur(heat, 3.5)[..., None] * warm * 2.2)
        haze = (blur(heat, 14.0) * 8.0)[..., None] * deep * (0.3 + 0.7 * env[..., None])
        inside = blur(win_mask, 1.0)[..., None]
        work += (emission + haze) * inside
        # a faint warm spill on the wood between the windows
        yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
        edge = (smoothstep(ax, ax + 14, xx) * smoothstep(ax + aw, ax + aw - 14, xx)
                * smoothstep(ay, ay + 22, yy) * smoothstep(ay + ah, ay + ah - 22, yy))
        spill = blur(win_mask, 10.0) * (1 - inside[..., 0]) * edge
        work += (spill * 0.30)[..., None] * warm * (0.5 + work)
    else:
        over(work, (vrgb, va))

    # window glass: a faint reflection across the opening
    surf, ctx = new_layer()
    for (x, y, w, h) in wins:
        g = cairo.LinearGradient(x, y, x + w, y + h * 0.5)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.10)
        g.add_color_stop_rgba(0.5, 1, 1, 1, 0.02)
        g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
        ctx.set_source(g)
        rounded_rect(ctx, x + 3, y + 3, w - 6, h - 6, 12)
        ctx.fill()
    over(work, surf)

    out = rgb.copy()
    out[ay:ay + ah, ax:ax + aw] = work[ay:ay + ah, ax:ax + aw]
    return out


# --------------------------------------------------------------------------
# Back panel
# --------------------------------------------------------------------------

def hex_screw(rgb, cx, cy, r, seed):
    """A round metal screw head with a hexagon socket, lit from upper left."""
    metal_ring(rgb, cx, cy, 0.0, r, seed)
    surf, ctx = new_layer()
    hr = r * 0.46
    ctx.new_path()
    for k in range(6):
        a = math.radians(30 + 60 * k)
        ctx.line_to(cx + hr * math.cos(a), cy + hr * math.sin(a))
    ctx.close_path()
    g = cairo.LinearGradient(cx - hr, cy - hr, cx + hr, cy + hr)
    g.add_color_stop_rgb(0, 0.04, 0.04, 0.045)
    g.add_color_stop_rgb(1, 0.22, 0.22, 0.23)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_line_width(0.9)
    ctx.set_source_rgba(0, 0, 0, 0.8)
    ctx.stroke()
    # dome shading over the head
    g = cairo.RadialGradient(cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.35)
    g.add_color_stop_rgba(0.6, 1, 1, 1, 0.0)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.35)
    ctx.set_source(g)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()
    over(rgb, surf)


def rubber_foot(rgb, cx, cy, r):
    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    ctx.arc(cx + 4, cy + 7, r + 1, 0, 2 * math.pi)
    ctx.fill()
    darken(rgb, blur(layer_alpha(surf), 7.0), 0.75)
    surf, ctx = new_layer()
    g = cairo.RadialGradient(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r)
    g.add_color_stop_rgb(0, 0.20, 0.20, 0.205)
    g.add_color_stop_rgb(0.7, 0.10, 0.10, 0.105)
    g.add_color_stop_rgb(1, 0.05, 0.05, 0.05)
    ctx.set_source(g)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()
    # rolled edge: highlight on the upper left rim, dark lower right
    g = cairo.LinearGradient(cx - r, cy - r, cx + r, cy + r)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.22)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.0)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.4)
    ctx.set_source(g)
    ctx.set_line_width(5)
    ctx.arc(cx, cy, r - 3.5, 0, 2 * math.pi)
    ctx.stroke()
    # recess for the screw
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r * 0.42)
    g.add_color_stop_rgb(0, 0.02, 0.02, 0.02)
    g.add_color_stop_rgb(0.8, 0.03, 0.03, 0.03)
    g.add_color_stop_rgb(1, 0.09, 0.09, 0.09)
    ctx.set_source(g)
    ctx.arc(cx, cy, r * 0.42, 0, 2 * math.pi)
    ctx.fill()
    frgb, fa = layer_arrays(surf)
    rng = np.random.default_rng(int(cx * 7 + cy))
    tex = blur(rng.normal(0, 0.02, (H, W)).astype(np.float32), 0.6)
    frgb += (tex * fa)[..., None]
    over(rgb, (frgb, fa))
    hex_screw(rgb, cx, cy, r * 0.30, int(cx + cy))


def make_back(wood):
    rgb = wood.copy()
    rgb = light_panel(rgb)
    for cx in (104, W - 104):
        for cy in (104, H - 104):
            rubber_foot(rgb, cx, cy, 54)

    # identification plate
    px, py, pw, ph = 360, 147, 478, 343
    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    rounded_rect(ctx, px + 3, py + 5, pw, ph, 12)
    ctx.fill()
    darken(rgb, blur(layer_alpha(surf), 5.0), 0.6)
    surf, ctx = new_layer()
    g = cairo.LinearGradient(px, py, px + pw * 0.5, py + ph)
    g.add_color_stop_rgb(0, 0.115, 0.11, 0.11)
    g.add_color_stop_rgb(1, 0.035, 0.033, 0.033)
    ctx.set_source(g)
    rounded_rect(ctx, px, py, pw, ph, 12)
    ctx.fill()
    stroke_bevel(ctx, px, py, pw, ph, 12, (0.45, 0.05, 0.6), 1.4)
    over_with_texture(rgb, surf, 21, 0.010)

    surf, ctx = new_layer()
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.set_line_width(2.6)
    rounded_rect(ctx, px + 14, py + 14, pw - 28, ph - 28, 9)
    ctx.stroke()
    ls = 1.25
    lw, lh = UPDATE_LOGO_SIZE
    ctx.save()
    ctx.translate(px + pw / 2 - lw * ls / 2, py + 40)
    ctx.scale(ls, ls)
    logo_path(ctx)
    ctx.restore()
    cx = px + pw / 2
    ctx.set_line_width(1.2)
    ctx.move_to(cx - 150, py + 198)
    ctx.line_to(cx + 150, py + 198)
    ctx.stroke()
    fill_text(ctx, "ORU VERANTO  \u2014  ACOUSTIC PREAMP", cx, py + 228, 16.5, tracking=2.2)
    fill_text(ctx, "MODEL OV-1   \u00b7   SERIAL 000000", cx, py + 262, 16.5, tracking=2.2)
    fill_text(ctx, "DESIGNED BY VELMORAND", cx, py + 296, 16.5, tracking=2.2)
    print_ink(rgb, layer_alpha(surf))
    for sx in (px + 30, px + pw - 30):
        for sy in (py + 30, py + ph - 30):
            hex_screw(rgb, sx, sy, 7.5, int(sx * 3 + sy))
    return rgb


# --------------------------------------------------------------------------
# Selector pictures
# --------------------------------------------------------------------------

def make_selector(angle_deg):
    """Black knurled knob, silver rim, black bar pointer with a white index
    line; `angle_deg` clockwise from straight up.  Light from the upper left."""
    pw, ph = SELECTOR_SIZE
    cx, cy = SEL_KNOB_CENTRE
    rk, rr = SEL_KNOB_RADIUS, SEL_RIM_RADIUS
    yy, xx = np.mgrid[0:ph, 0:pw].astype(np.float32)
    dx, dy = xx + 0.5 - cx, yy + 0.5 - cy
    r = np.hypot(dx, dy)
    th = np.arctan2(dy, dx)
    light = math.radians(-135)

    rgb = np.zeros((ph, pw, 3), np.float32)
    alpha = np.zeros((ph, pw), np.float32)

    # soft shadow under the knob
    sh = np.clip(rr + 2 - np.hypot(dx - 7, dy - 11), 0, 1)
    sh = blur(sh, 9.0) * 0.62
    alpha = sh.copy()

    # silver rim (turned metal, conical highlights)
    rng = np.random.default_rng(5)
    cov_rim = np.clip(rr - r + 0.5, 0, 1)
    ang_noise = (rng.random(1440).astype(np.float32) - 0.5)
    ang_noise = np.convolve(np.concatenate([ang_noise[-3:], ang_noise, ang_noise[:3]]),
                            np.ones(4) / 4, mode="same")[3:-3]
    idx = ((th + math.pi) / (2 * math.pi) * 1439).astype(int)
    shade = (0.62 + 0.22 * np.cos(th - light) + 0.16 * np.cos(2 * (th - light) + 0.4)
             + 0.10 * np.cos(4 * (th - light)) + 0.12 * ang_noise[idx])
    radial = (r - rk) / (rr - rk)
    # rounded profile: darker at the outer edge and at the step to the cap
    prof = 1.0 - 0.35 * np.clip(radial - 0.75, 0, 1) / 0.25 - 0.25 * np.clip(0.15 - radial, 0, 1) / 0.15
    val = np.clip(shade * prof, 0, 1.05)
    rim_col = np.stack([val * 0.86 + 0.06, val * 0.87 + 0.065, val * 0.90 + 0.07], -1)
    rgb = rim_col * cov_rim[..., None]
    alpha = cov_rim + alpha * (1 - cov_rim)
    # thin dark outline of the rim
    edge = np.clip(1 - np.abs(r - (rr - 0.6)) / 1.0, 0, 1) * 0.55
    rgb *= (1 - edge)[..., None]

    # black cap with fine texture
    cov_cap = np.clip(rk - r + 0.5, 0, 1)
    # brighter toward the light
    base = 0.075 + 0.05 * ((dx * math.cos(light) + dy * math.sin(light)) / rk)
    fine = rng.normal(0, 1, (ph, pw)).astype(np.float32)
    fine = blur(fine, 0.7) * 0.05
    knurl = 0.012 * np.sin(th * 180) * smoothstep(rk - 14, rk - 4, r)
    cap_v = np.clip(base + fine + knurl, 0, 1)
    cap = np.stack([cap_v, cap_v * 0.985, cap_v * 0.97], -1)
    # edge highlight crescent on the upper-left of the cap
    cres = np.clip(1 - np.abs(r - (rk - 3)) / 3, 0, 1) * np.clip(np.cos(th - light), 0, 1) ** 2
    cap += (cres * 0.45)[..., None]
    cap_shade = np.clip(1 - np.abs(r - (rk - 3)) / 4, 0, 1) * np.clip(-np.cos(th - light), 0, 1) ** 2
    cap *= (1 - cap_shade * 0.5)[..., None]
    rgb = rgb * (1 - cov_cap[..., None]) + cap * cov_cap[..., None]

    # bar pointer, drawn with cairo (rotated geometry, fixed light)
    a = math.radians(angle_deg)

    def bar(ctx, grow=0.0):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(a)
        bw0, bw1 = 76 + 2 * grow, 58 + 2 * grow  # tapered toward the tip
        top, bot = -rk + 6 - grow, rk - 12 + grow
        ctx.move_to(-bw1 / 2, top + bw1 / 2)
        ctx.arc(0, top + bw1 / 2, bw1 / 2, math.pi, 2 * math.pi)
        ctx.line_to(bw0 / 2, bot - bw0 / 2)
        ctx.arc(0, bot - bw0 / 2, bw0 / 2, 0, math.pi)
        ctx.close_path()
        ctx.restore()

    surf, ctx = new_layer(pw, ph)
    ctx.set_source_rgba(0, 0, 0, 1)
    bar(ctx)
    ctx.fill()
    bar_a = layer_alpha(surf)
    # the bar's shadow on the cap
    bsh = blur(shift(bar_a, 5, 8), 5.0) * 0.75 * cov_cap
    rgb *= (1 - bsh)[..., None]

    surf, ctx = new_layer(pw, ph)
    g = cairo.LinearGradient(cx - rk * 0.7, cy - rk * 0.7, cx + rk * 0.7, cy + rk * 0.7)
    g.add_color_stop_rgb(0, 0.20, 0.20, 0.205)
    g.add_color_stop_rgb(0.5, 0.075, 0.075, 0.08)
    g.add_color_stop_rgb(1, 0.03, 0.03, 0.032)
    ctx.set_source(g)
    bar(ctx)
    ctx.fill()
    # soft sheen along the bar's spine
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(a)
    g = cairo.LinearGradient(-32, 0, 32, 0)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.0)
    g.add_color_stop_rgba(0.35, 1, 1, 1, 0.08)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.0)
    ctx.set_source(g)
    ctx.rectangle(-32, -rk + 20, 64, 2 * rk - 40)
    ctx.fill()
    # white index line toward the tip
    ctx.set_source_rgba(0.96, 0.95, 0.93, 1)
    ctx.set_line_width(10)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.move_to(0, -rk + 22)
    ctx.line_to(0, -44)
    ctx.stroke()
    ctx.restore()
    brgb, ba = layer_arrays(surf)
    # bevel of the raised bar from its height field, lit from the upper left
    hgt = blur(bar_a, 2.2)
    gy, gx = np.gradient(hgt)
    bevel = (gx + gy) * 0.7071 * 2.6
    hi = np.clip(bevel, 0, 1) * 0.75
    lo = np.clip(-bevel, 0, 1) * 0.8
    brgb = brgb * (1 - lo[..., None]) + (hi * ba)[..., None] * (1 - brgb)
    bfine = blur(rng.normal(0, 1, (ph, pw)).astype(np.float32), 0.6) * 0.025
    brgb += (bfine * ba)[..., None]
    rgb = rgb * (1 - ba[..., None]) + brgb

    # gloss over the whole knob from the upper left
    spec = np.exp(-((dx + 60) ** 2 + (dy + 70) ** 2) / (2 * 70.0 ** 2)) * 0.10 * cov_cap
    rgb += (spec * (1 - rgb.mean(axis=2)))[..., None]

    # rgb is premultiplied by the knob's coverage; the shadow is black
    body = np.maximum(cov_rim, ba)
    out_a = np.clip(body + alpha * (1 - body), 0, 1)
    straight = np.where(out_a[..., None] > 1e-6, rgb / np.maximum(out_a, 1e-6)[..., None], 0)
    rgba = np.dstack([np.clip(straight, 0, 1), out_a])
    return Image.fromarray((rgba * 255 + 0.5).astype(np.uint8), "RGBA")


# --------------------------------------------------------------------------
# Update logo
# --------------------------------------------------------------------------

def make_update_logo():
    lw, lh = UPDATE_LOGO_SIZE
    surf, ctx = new_layer(lw, lh)
    ctx.set_source_rgba(1, 1, 1, 1)
    logo_path(ctx)
    a = layer_alpha(surf)
    rgba = np.zeros((lh, lw, 4), np.uint8)
    rgba[..., 0] = 255
    rgba[..., 3] = (a * 255 + 0.5).astype(np.uint8)
    return Image.fromarray(rgba, "RGBA")


# --------------------------------------------------------------------------
# Output and checks
# --------------------------------------------------------------------------

def save_jpeg(rgb, path, quality):
    im = Image.fromarray(to_uint8(rgb), "RGB")
    im.save(path, "JPEG", quality=quality, progressive=True, optimize=True,
            subsampling=0)


def decode(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB")).astype(np.int16)


def glow_repaint_area(front, lit):
    """The canvas's glow repaint area computed from decoded pictures (h, w, 3)."""
    diff = (np.abs(front - lit) >= 2).any(axis=2)
    ys, xs = np.nonzero(diff)
    box = None
    if len(xs):
        box = (xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)
    vx, vy, vw, vh = VALVE_WINDOW_AREA
    m = 0.425 * vw
    cx, cy = vx + vw * 0.5, vy + vh * 0.5
    gx0, gy0 = math.floor(cx - 1.8 * m), math.floor(cy - 1.3 * m)
    gx1, gy1 = math.ceil(cx + 1.8 * m), math.ceil(cy + 1.3 * m)
    glow = (gx0 - 3, gy0 - 3, gx1 + 3, gy1 + 3)
    u = glow if box is None else (min(glow[0], box[0]), min(glow[1], box[1]),
                                  max(glow[2], box[2]), max(glow[3], box[3]))
    u = (max(u[0] - 2, 0), max(u[1] - 2, 0), min(u[2] + 2, W), min(u[3] + 2, H))
    return box, glow, (u[0], u[1], u[2] - u[0], u[3] - u[1])


def check_fronts(front_path, lit_path):
    f, l = decode(front_path), decode(lit_path)
    box, glow, area = glow_repaint_area(f, l)
    print(f"difference box (x0, y0, x1, y1): {box}; grown glow box: {glow}; "
          f"glowRepaintArea: {area}")
    if box is None:
        sys.exit("FAIL: the two front pictures do not differ at all")
    if not (box[0] >= glow[0] and box[1] >= glow[1] and box[2] <= glow[2] and box[3] <= glow[3]):
        sys.exit(f"FAIL: the front pictures differ outside the grown glow box {glow}")
    if area != EXPECTED_GLOW_REPAINT_AREA:
        sys.exit(f"FAIL: glowRepaintArea {area} != {EXPECTED_GLOW_REPAINT_AREA}")
    diff_px = int((np.abs(f - l) >= 2).any(axis=2).sum())
    print(f"front pictures: {diff_px} differing pixels, all inside the valve region")


def check_outputs(out):
    expect = {
        "front_panel.jpg": ((1200, 900), "RGB"), "front_panel_lit.jpg": ((1200, 900), "RGB"),
        "back_panel.jpg": ((1200, 900), "RGB"), "update_logo.png": ((210, 106), "RGBA"),
        "selector_up.png": ((433, 434), "RGBA"), "selector_left.png": ((433, 434), "RGBA"),
        "selector_right.png": ((433, 434), "RGBA"),
    }
    for name, (size, mode) in expect.items():
        p = os.path.join(out, name)
        with Image.open(p) as im:
            ok = im.size == size and im.mode == mode
            if name.endswith(".jpg"):
                ok = ok and im.info.get("progressive", 0) == 1 and len(im.getbands()) == 3
        kb = os.path.getsize(p) / 1024
        print(f"{name:22s} {size[0]}x{size[1]} {mode:4s} {kb:7.1f} KiB")
        if not ok:
            sys.exit(f"FAIL: {name} has the wrong size or format")
        if kb > 1024:
            sys.exit(f"FAIL: {name} is larger than 1 MiB")


# --------------------------------------------------------------------------
# Preview (review only; not used by the build)
# --------------------------------------------------------------------------

def mock_controls(img, selector_img, outline=False):
    """Draws approximate controls over a front picture."""
    rgb = np.asarray(img.convert("RGB")).astype(np.float32) / 255
    sx, sy, s = selector_placement()
    sel = selector_img.resize((round(433 * s), round(434 * s)), Image.LANCZOS)
    base = Image.fromarray(to_uint8(rgb)).convert("RGBA")
    base.alpha_composite(sel, (round(sx), round(sy)))
    rgb = np.asarray(base.convert("RGB")).astype(np.float32) / 255

    surf, ctx = new_layer()
    # knobs
    for _, (cx, cy), _, knob in KNOBS:
        fill = tuple(int(knob["cap"][k:k + 2], 16) / 255 for k in (1, 3, 5))
        lightc = tuple(1 - (1 - c) * 0.64516133 for c in fill)
        r = KNOB_RADIUS
        ctx.set_source_rgba(0, 0, 0, 0.3)
        ctx.arc(cx + 3, cy + 5, r + 3, 0, 2 * math.pi)
        ctx.fill()
        la = -0.78
        g = cairo.RadialGradient(cx + 1.05 * r * math.sin(la), cy - 1.05 * r * math.cos(la), 0,
                                 cx + 1.05 * r * math.sin(la), cy - 1.05 * r * math.cos(la), 2.1 * r)
        g.add_color_stop_rgb(0, *lightc)
        g.add_color_stop_rgb(1, *fill)
        ctx.set_source(g)
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.fill()
        ctx.set_source_rgba(0, 0, 0, 0.4)
        ctx.set_line_width(1.4)
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.stroke()
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(math.radians(-144 + 288 * (0.3 if knob["scale"][0] == 0 else 0.5)))
        ctx.set_source_rgb(0.8, 0.125, 0.125)
        rounded_rect(ctx, -3.4, -1.06 * r, 6.8, 0.46 * r, 3)
        ctx.fill()
        ctx.restore()
    # levers
    # levers at their defaults
    for lever in VERTICAL_LEVERS + HORIZONTAL_LEVERS:
        vertical = lever in VERTICAL_LEVERS
        slot, cs, r = (lever_geometry if vertical else horizontal_lever_geometry)(place(lever))
        ctx.set_source_rgb(0x1c / 255, 0x1c / 255, 0x1e / 255)
        rounded_rect(ctx, *slot, slot[2 if vertical else 3] / 2)
        ctx.fill()
        ctx.set_source_rgb(0.75, 0.75, 0.76)
        pos = int(lever["default"])
        ctx.arc(cs[pos][0], cs[pos][1], r, 0, 2 * math.pi)
        ctx.fill()
    # footswitch
    fx, fy, fw, fh = FOOTSWITCH
    g = cairo.RadialGradient(fx + fw / 2 - 0.4 * fw / 2, fy + fh / 2 - 0.5 * fw / 2, 0,
                             fx + fw / 2 - 0.4 * fw / 2, fy + fh / 2 - 0.5 * fw / 2, fw)
    g.add_color_stop_rgb(0, 0xd6 / 255, 0xd6 / 255, 0xd9 / 255)
    g.add_color_stop_rgb(1, 0x3c / 255, 0x3c / 255, 0x3f / 255)
    ctx.set_source(g)
    ctx.arc(fx + fw / 2, fy + fh / 2, fw / 2, 0, 2 * math.pi)
    ctx.fill()
    g = cairo.LinearGradient(0, fy + fh / 2 - 0.8 * fw / 2, 0, fy + fh / 2 + 0.8 * fw / 2)
    g.add_color_stop_rgb(0, 0xec / 255, 0xec / 255, 0xee / 255)
    g.add_color_stop_rgb(1, 0x8d / 255, 0x8d / 255, 0x91 / 255)
    ctx.set_source(g)
    ctx.arc(fx + fw / 2, fy + fh / 2, 0.8 * fw / 2, 0, 2 * math.pi)
    ctx.fill()

    def led(x, y, d, on, off, level):
        c = tuple(off[k] + (on[k] - off[k]) * level for k in range(3))
        if level > 0.02:
            g = cairo.RadialGradient(x, y, 0, x, y, d)
            g.add_color_stop_rgba(0, *c, level * 0.385)
            g.add_color_stop_rgba(1, *c, 0)
            ctx.set_source(g)
            ctx.arc(x, y, 1.15 * d, 0, 2 * math.pi)
            ctx.fill()
        ctx.set_source_rgb(*c)
        ctx.arc(x, y, d / 2, 0, 2 * math.pi)
        ctx.fill()
        ctx.set_source_rgb(0, 0, 0)
        ctx.set_line_width(1)
        ctx.arc(x, y, d / 2, 0, 2 * math.pi)
        ctx.stroke()

    hexc = lambda v: ((v >> 16 & 255) / 255, (v >> 8 & 255) / 255, (v & 255) / 255)
    for meter in (IN_METER, OUT_METER):
        for i, (x, y) in enumerate(meter_lamps(meter)):
            on, off = ((0x05c549, 0x0e331b) if i < 4 else (0xcbcb04, 0x4d4d13) if i == 4
                       else (0xce0a03, 0x330b0a))
            led(x, y, 32, hexc(on), hexc(off), 1.0 if i < 3 else 0.0)
    for i, (x, y) in enumerate(gr_lamps()):
        led(x, y, 24, hexc(0xce0a03), hexc(0x330b0a), 1.0 if i == 0 else 0.0)
    bx, by, bw, bh = BYPASS_LED
    led(bx + bw / 2, by + bh / 2, 25, hexc(0xce0a03), hexc(0x05c549), 0.0)

    if outline:
        ctx.set_line_width(1)
        ctx.set_source_rgba(0, 1, 1, 0.9)
        for _, _, _, knob in KNOBS:
            x, y, w, h = place(knob)
            ctx.rectangle(x + 0.5, y + 0.5, w - 1, h - 1)
            ctx.stroke()
        others = [place(c) for c in [SELECTOR_CONTROL] + VERTICAL_LEVERS + HORIZONTAL_LEVERS + [FOOTSWITCH_CONTROL]]
        for b in others + [BYPASS_LED, IN_METER, OUT_METER, GR_METER]:
            ctx.rectangle(b[0] + 0.5, b[1] + 0.5, b[2] - 1, b[3] - 1)
            ctx.stroke()
        ctx.set_source_rgba(1, 1, 0, 0.9)
        for b in (VALVE_WINDOW_AREA, LOGO_AREA):
            ctx.rectangle(b[0] + 0.5, b[1] + 0.5, b[2] - 1, b[3] - 1)
            ctx.stroke()
        ctx.set_source_rgba(1, 0, 1, 0.9)
        gx, gy, gw, gh = EXPECTED_GLOW_REPAINT_AREA
        ctx.rectangle(gx + 0.5, gy + 0.5, gw - 1, gh - 1)
        ctx.stroke()
    over(rgb, surf)
    return Image.fromarray(to_uint8(rgb))


def write_previews(out, pdir):
    os.makedirs(pdir, exist_ok=True)
    front = Image.open(os.path.join(out, "front_panel.jpg"))
    lit = Image.open(os.path.join(out, "front_panel_lit.jpg"))
    sel = Image.open(os.path.join(out, "selector_up.png"))
    mock_controls(front, sel).save(os.path.join(pdir, "front_mock.png"))
    mock_controls(lit, Image.open(os.path.join(out, "selector_left.png"))).save(
        os.path.join(pdir, "front_lit_mock.png"))
    mock_controls(front, sel, outline=True).save(os.path.join(pdir, "front_bounds.png"))
    d = np.abs(decode(os.path.join(out, "front_panel.jpg")) - decode(os.path.join(out, "front_panel_lit.jpg")))
    Image.fromarray(np.clip(d * 4, 0, 255).astype(np.uint8)).save(os.path.join(pdir, "front_diff.png"))
    # selector sheet on wood
    sheet = Image.new("RGBA", (433 * 3 + 40, 434 + 20), (120, 60, 35, 255))
    for i, n in enumerate(("selector_up", "selector_left", "selector_right")):
        sheet.alpha_composite(Image.open(os.path.join(out, n + ".png")), (10 + i * 443, 10))
    sheet.convert("RGB").save(os.path.join(pdir, "selectors.png"))
    lg = Image.new("RGBA", (230, 126), (40, 40, 40, 255))
    lg.alpha_composite(Image.open(os.path.join(out, "update_logo.png")), (10, 10))
    lg.convert("RGB").resize((460, 252), Image.NEAREST).save(os.path.join(pdir, "update_logo.png"))
    print(f"previews written to {pdir}")


# --------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--controls", default=None,
                    help="the output of veranto-controls --json (default: run the tool in build/)")
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--preview", default=None)
    ap.add_argument("--quality", type=int, default=90)
    args = ap.parse_args()
    load_panel(args.controls)
    check_fonts()
    os.makedirs(args.out, exist_ok=True)

    wood = make_wood(seed=20240611)

    # front panel
    front = light_panel(wood.copy())
    draw_hardware(front)
    surf, ctx = new_layer()
    draw_printing(ctx)
    print_ink(front, layer_alpha(surf))
    front = film_grain(front, 1)
    lit = draw_valves(front, lit=True)
    front = draw_valves(front, lit=False)
    save_jpeg(front, os.path.join(args.out, "front_panel.jpg"), args.quality)
    save_jpeg(lit, os.path.join(args.out, "front_panel_lit.jpg"), args.quality)

    back = film_grain(make_back(wood), 2)
    save_jpeg(back, os.path.join(args.out, "back_panel.jpg"), args.quality)

    make_update_logo().save(os.path.join(args.out, "update_logo.png"), optimize=True)
    for name, ang in (("selector_up", 0), ("selector_left", -45), ("selector_right", 45)):
        make_selector(ang).save(os.path.join(args.out, name + ".png"), optimize=True)

    check_outputs(args.out)
    check_fronts(os.path.join(args.out, "front_panel.jpg"),
                 os.path.join(args.out, "front_panel_lit.jpg"))
    if args.preview:
        write_previews(args.out, args.preview)
    print("OK")


if __name__ == "__main__":
    main()
