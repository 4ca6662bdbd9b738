"""Review pictures (not used by the build): the front pictures with approximate controls drawn
where the canvas puts them, every control's bounds outlined, the lit/unlit difference, and
contact sheets of the selector and the update logo."""

import math
import os

import cairo
import numpy as np
from PIL import Image

from .layers import new_layer, over, to_uint8
from .output import EXPECTED_GLOW_REPAINT_AREA, decode
from .panel import KNOB_RADIUS, SELECTOR_SIZE, UPDATE_LOGO_SIZE, horizontal_lever_geometry, lever_geometry, place
from .shapes import rounded_rect

GREEN_ON, GREEN_OFF = 0x05c549, 0x0e331b
YELLOW_ON, YELLOW_OFF = 0xcbcb04, 0x4d4d13
RED_ON, RED_OFF = 0xce0a03, 0x330b0a


def write_previews(out, pdir, panel):
    """Writes the review pictures made from the pictures in `out` into `pdir`."""
    os.makedirs(pdir, exist_ok=True)
    front = Image.open(os.path.join(out, "front_panel.jpg"))
    lit = Image.open(os.path.join(out, "front_panel_lit.jpg"))
    sel = Image.open(os.path.join(out, "selector_up.png"))
    mock_controls(panel, front, sel).save(os.path.join(pdir, "front_mock.png"))
    mock_controls(panel, lit, Image.open(os.path.join(out, "selector_left.png"))).save(
        os.path.join(pdir, "front_lit_mock.png"))
    mock_controls(panel, front, sel, outline=True).save(os.path.join(pdir, "front_bounds.png"))
    d = np.abs(decode(os.path.join(out, "front_panel.jpg")) - decode(os.path.join(out, "front_panel_lit.jpg")))
    Image.fromarray(np.clip(d * 4, 0, 255).astype(np.uint8)).save(os.path.join(pdir, "front_diff.png"))
    # the selector pictures side by side on a wood colour
    pw, ph = SELECTOR_SIZE
    sheet = Image.new("RGBA", (pw * 3 + 40, ph + 20), (120, 60, 35, 255))
    for i, n in enumerate(("selector_up", "selector_left", "selector_right")):
        sheet.alpha_composite(Image.open(os.path.join(out, n + ".png")), (10 + i * (pw + 10), 10))
    sheet.convert("RGB").save(os.path.join(pdir, "selectors.png"))
    lw, lh = UPDATE_LOGO_SIZE
    lg = Image.new("RGBA", (lw + 20, lh + 20), (40, 40, 40, 255))
    lg.alpha_composite(Image.open(os.path.join(out, "update_logo.png")), (10, 10))
    lg.convert("RGB").resize((2 * (lw + 20), 2 * (lh + 20)), Image.NEAREST).save(
        os.path.join(pdir, "update_logo.png"))
    print(f"previews written to {pdir}")


def mock_controls(panel, img, selector_img, outline=False):
    """Draws approximate controls over a front picture."""
    rgb = with_selector(panel, img, selector_img)
    surf, ctx = new_layer()
    for knob in panel.knobs:
        mock_knob(ctx, knob)
    mock_levers(ctx, panel)
    mock_footswitch(ctx, panel.footswitch_area)
    mock_lamps(ctx, panel)
    if outline:
        outline_bounds(ctx, panel)
    over(rgb, surf)
    return Image.fromarray(to_uint8(rgb))


def with_selector(panel, img, selector_img):
    """The picture as floats with the selector picture placed as the canvas places it."""
    rgb = np.asarray(img.convert("RGB")).astype(np.float32) / 255
    sx, sy, s = panel.selector_placement()
    pw, ph = SELECTOR_SIZE
    sel = selector_img.resize((round(pw * s), round(ph * s)), Image.LANCZOS)
    base = Image.fromarray(to_uint8(rgb)).convert("RGBA")
    base.alpha_composite(sel, (round(sx), round(sy)))
    return np.asarray(base.convert("RGB")).astype(np.float32) / 255


def mock_knob(ctx, knob):
    """A knob in its cap colour, with its shadow and a pointer at a typical setting."""
    cx, cy = knob.centre
    fill = tuple(int(knob.control["cap"][k:k + 2], 16) / 255 for k in (1, 3, 5))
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
    ctx.rotate(math.radians(-144 + 288 * (0.3 if knob.control["scale"][0] == 0 else 0.5)))
    ctx.set_source_rgb(0.8, 0.125, 0.125)
    rounded_rect(ctx, -3.4, -1.06 * r, 6.8, 0.46 * r, 3)
    ctx.fill()
    ctx.restore()


def mock_levers(ctx, panel):
    """Each lever's slot and its knob at the lever's default position."""
    levers = ([(lever, True) for lever in panel.vertical_levers]
              + [(lever, False) for lever in panel.horizontal_levers])
    for lever, vertical in levers:
        slot, cs, r = (lever_geometry if vertical else horizontal_lever_geometry)(place(lever))
        ctx.set_source_rgb(0x1c / 255, 0x1c / 255, 0x1e / 255)
        rounded_rect(ctx, *slot, slot[2 if vertical else 3] / 2)
        ctx.fill()
        ctx.set_source_rgb(0.75, 0.75, 0.76)
        pos = int(lever["default"])
        ctx.arc(cs[pos][0], cs[pos][1], r, 0, 2 * math.pi)
        ctx.fill()


def mock_footswitch(ctx, area):
    fx, fy, fw, fh = area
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


def hex_colour(v):
    return (v >> 16 & 255) / 255, (v >> 8 & 255) / 255, (v & 255) / 255


def mock_lamps(ctx, panel):
    """The meters showing a moderate level and a little gain reduction; the bypass lamp off."""
    for meter in (panel.input_meter, panel.output_meter):
        for i, (x, y) in enumerate(panel.meter_lamps(meter)):
            on, off = ((GREEN_ON, GREEN_OFF) if i < 4 else (YELLOW_ON, YELLOW_OFF) if i == 4
                       else (RED_ON, RED_OFF))
            mock_led(ctx, x, y, 32, hex_colour(on), hex_colour(off), 1.0 if i < 3 else 0.0)
    for i, (x, y) in enumerate(panel.gr_lamps()):
        mock_led(ctx, x, y, 24, hex_colour(RED_ON), hex_colour(RED_OFF), 1.0 if i == 0 else 0.0)
    bx, by, bw, bh = panel.bypass_lamp
    mock_led(ctx, bx + bw / 2, by + bh / 2, 25, hex_colour(RED_ON), hex_colour(GREEN_ON), 0.0)


def mock_led(ctx, x, y, d, on, off, level):
    """A lamp of diameter d between its off and on colours, with a halo when lit."""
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


def outline_bounds(ctx, panel):
    """Every control's and lamp's bounds in cyan, the constant areas in yellow, the expected
    glow repaint area in magenta."""
    def outline(b):
        ctx.rectangle(b[0] + 0.5, b[1] + 0.5, b[2] - 1, b[3] - 1)
        ctx.stroke()

    ctx.set_line_width(1)
    ctx.set_source_rgba(0, 1, 1, 0.9)
    for knob in panel.knobs:
        outline(place(knob.control))
    controls = (panel.selector,) + panel.vertical_levers + panel.horizontal_levers + (panel.footswitch,)
    for b in [place(c) for c in controls] + [panel.bypass_lamp, panel.input_meter, panel.output_meter,
                                             panel.gr_meter]:
        outline(b)
    ctx.set_source_rgba(1, 1, 0, 0.9)
    for b in (panel.valve_window_area, panel.logo_area):
        outline(b)
    ctx.set_source_rgba(1, 0, 1, 0.9)
    outline(EXPECTED_GLOW_REPAINT_AREA)
