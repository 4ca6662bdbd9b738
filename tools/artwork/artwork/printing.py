"""The front panel's white printing: border, product name, scales, legends, filter curves,
logo; and the screen-printed ink laid with it onto the wood (front and back).

Everything printed beside a control is placed from the control table, so the
printing follows a control that moves or a row that is added."""

import math

import cairo

from .fonts import FONT_SANS, FONT_SANS_LIGHT, FONT_SCRIPT, fill_text, set_font
from .layers import darken, paint_colour
from .logo import logo_path
from .numeric import blur, shift
from .panel import (MINUS, SELECTOR_ANGLES, H, W, horizontal_lever_geometry, lever_geometry,
                    place)
from .shapes import rounded_rect

INK = (0.965, 0.950, 0.925)  # warm white printing
LEVEL_MARKS = (MINUS + "20", MINUS + "10", MINUS + "6", MINUS + "3", "0", "CLIP")
GR_MARKS = ("3", "6", "9", "12")

RING_DOTS = 11          # dots of a knob's ring, over its full turn
RING_TURN = 288.0       # degrees of a knob's full turn, centred on the top
RING_RADIUS = 64.5
LEGEND_BELOW_KNOB = 87  # from a knob's centre to the middle of its legend


def draw_printing(ctx, panel):
    """All white printing of the front panel, as coverage in `ctx`."""
    ctx.set_source_rgba(1, 1, 1, 1)
    draw_border(ctx)
    draw_product_name(ctx)
    draw_meter_scales(ctx, panel)
    draw_knob_printing(ctx, panel)
    draw_gr_marks(ctx, panel)
    draw_two_position_legends(ctx, panel)
    draw_selector_legends(ctx, panel)
    draw_three_position_legends(ctx, panel)
    draw_footswitch_legend(ctx, panel)
    draw_front_logo(ctx, panel)


def draw_border(ctx):
    ctx.save()
    ctx.set_line_width(3.2)
    rounded_rect(ctx, 21.5, 21.5, W - 43, H - 43, 26)
    ctx.stroke()
    ctx.restore()


def draw_product_name(ctx):
    """The script word upper left, the capitals and the product line upper right."""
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


def draw_meter_scales(ctx, panel):
    """The level meters' scales, one mark over each lamp."""
    for meter in (panel.input_meter, panel.output_meter):
        for (lx, _), m in zip(panel.meter_lamps(meter), LEVEL_MARKS):
            fill_text(ctx, m, lx, 248, 13.5, tracking=0.6 if m == "CLIP" else 0)


def draw_knob_printing(ctx, panel):
    for knob in panel.knobs:
        cx, cy = knob.centre
        knob_ring(ctx, cx, cy, knob.scale)
        fill_text(ctx, knob.legend, cx, cy + LEGEND_BELOW_KNOB, 17, tracking=2.4)


def knob_ring(ctx, cx, cy, scale):
    """Dot ring over the knob's turn, larger dots at the ends and the middle, and the
    printed scale: lower left, top, lower right."""
    step = RING_TURN / (RING_DOTS - 1)
    for i in range(RING_DOTS):
        a = math.radians(-RING_TURN / 2 + step * i)
        px, py = cx + RING_RADIUS * math.sin(a), cy - RING_RADIUS * math.cos(a)
        major = i in (0, (RING_DOTS - 1) // 2, RING_DOTS - 1)
        ctx.arc(px, py, 2.5 if major else 1.55, 0, 2 * math.pi)
        ctx.fill()
    lo, mid, hi = scale
    a = math.radians(RING_TURN / 2)
    rr = 80.0
    fill_text(ctx, lo, cx - rr * math.sin(a) - 3, cy - rr * math.cos(a) + 1, 13.5)
    fill_text(ctx, hi, cx + rr * math.sin(a) + 3, cy - rr * math.cos(a) + 1, 13.5)
    fill_text(ctx, mid, cx, cy - 78.0, 13.5)


def draw_gr_marks(ctx, panel):
    """Gain-reduction marks right of the meter, one per lamp, and GR over it."""
    lamps = panel.gr_lamps()
    for (gx, gy), m in zip(lamps, GR_MARKS):
        fill_text(ctx, MINUS + m, gx + 27, gy, 13, align="left")
    fill_text(ctx, "GR", lamps[0][0], panel.gr_meter[1] - 2, 11.5, tracking=1.5)


def draw_two_position_legends(ctx, panel):
    """The two-position levers' choice legends over their ends."""
    for lever in panel.horizontal_levers:
        _, (pl, pr), _ = horizontal_lever_geometry(place(lever))
        first, last = (choice["legend"] for choice in lever["choices"])
        fill_text(ctx, first, pl[0] - 3, lever["place"][1] - 4, 12.5, tracking=1.2)
        fill_text(ctx, last, pr[0] + 3, lever["place"][1] - 4, 12.5, tracking=1.2)


def draw_selector_legends(ctx, panel):
    """The selector's choice legends, each with a tick where the pointer points for it, left
    to right; the selector's legend below it."""
    scx, scy, _ = panel.selector_centre()
    legends = [choice["legend"] for choice in panel.selector["choices"]]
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
    _, sy, _, sh = panel.selector_area
    fill_text(ctx, panel.selector["legend"], scx, sy + sh - 5, 12.5, tracking=2.0)


def towards_edge(lever):
    """-1 for a lever on the left half of the panel, 1 on the right half."""
    return -1 if lever["place"][0] + lever["place"][2] / 2 < W / 2 else 1


def draw_three_position_legends(ctx, panel):
    """The three-position levers' choice legends level with their positions, on the side
    towards the middle of the panel; their filter curves on the side towards the edge."""
    for lever in panel.vertical_levers:
        x, _, w, _ = place(lever)
        _, centres, _ = lever_geometry(place(lever))
        beside = x + w + 6 if towards_edge(lever) < 0 else x - 6
        for (_, py), choice in zip(centres, lever["choices"]):
            fill_text(ctx, choice["legend"], beside, py, 13.5)
    for lever in panel.vertical_levers:
        if lever["symbol"] != "none":
            x, y, w, h = place(lever)
            outside = x - 37 if towards_edge(lever) < 0 else x + w + 37
            filter_symbol(ctx, outside, y + h / 2 + 2.5, lever["symbol"] == "high-pass")


def filter_symbol(ctx, x, y, highpass):
    """A small filter response curve centred on (x, y)."""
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


def draw_footswitch_legend(ctx, panel):
    """The footswitch's legend below its washer."""
    fx, fy, fw, fh = panel.footswitch_area
    fill_text(ctx, panel.footswitch["legend"], fx + fw / 2 - 1.5, fy + fh + 19, 14, tracking=2.4)


def draw_front_logo(ctx, panel):
    """The logo fitted into logoArea as the canvas fits the update logo, so the red one
    lands exactly on it."""
    lx0, ly0, ls = panel.logo_placement()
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
