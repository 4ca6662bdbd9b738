"""The front panel's hardware surroundings: recess shadows around the round controls, black
anodised plates under the levers and lamps, lamp sockets, and turned metal rings."""

import math

import cairo
import numpy as np

from .layers import darken, layer_alpha, new_layer, over_with_texture
from .numeric import blur, shift
from .panel import KNOB_RADIUS, SEL_RIM_RADIUS, horizontal_lever_geometry, lever_geometry, place
from .shapes import rounded_rect, stroke_bevel

PLATE_TEXTURE_SEED = 11
BYPASS_BEZEL_SEED = 3
FOOTSWITCH_WASHER_SEED = 4


def draw_hardware(rgb, panel):
    """Recessed shadows and bezels around the places where controls sit."""
    draw_recesses(rgb, panel)
    draw_plates(rgb, plate_shapes(panel))
    draw_lamp_seats(rgb, panel)
    bx, by, bw, bh = panel.bypass_lamp
    fx, fy, fw, fh = panel.footswitch_area
    metal_ring(rgb, bx + bw / 2, by + bh / 2, 13.0, 18.0, BYPASS_BEZEL_SEED)
    metal_ring(rgb, fx + fw / 2, fy + fh / 2, fw / 2 - 1.0, fw / 2 + 4.5, FOOTSWITCH_WASHER_SEED,
               dark=True)


def draw_recesses(rgb, panel):
    """Occlusion just outside each knob's skirt, the selector and the footswitch."""
    scx, scy, ss_ = panel.selector_centre()
    fx, fy, fw, fh = panel.footswitch_area
    discs = [(cx, cy, KNOB_RADIUS + 1.5) for cx, cy in (knob.centre for knob in panel.knobs)]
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


def plate_shapes(panel):
    """(x, y, width, height, corner radius) of each plate: lever escutcheons, then meter strips."""
    plates = []
    for lever in panel.vertical_levers:
        slot, cs, r = lever_geometry(place(lever))
        cx = slot[0] + slot[2] / 2
        plates.append((cx - r - 5, cs[0][1] - r - 6, 2 * r + 10, cs[2][1] - cs[0][1] + 2 * r + 12, r + 5))
    for lever in panel.horizontal_levers:
        slot, cs, r = horizontal_lever_geometry(place(lever))
        cy = slot[1] + slot[3] / 2
        plates.append((cs[0][0] - r - 5, cy - r - 3, cs[1][0] - cs[0][0] + 2 * r + 10, 2 * r + 6, r + 3))
    for meter in (panel.input_meter, panel.output_meter):
        lamps = panel.meter_lamps(meter)
        plates.append((lamps[0][0] - 23, lamps[0][1] - 20.5, lamps[-1][0] - lamps[0][0] + 46, 41, 20.5))
    g = panel.gr_lamps()
    plates.append((g[0][0] - 19, g[0][1] - 19, 38, g[-1][1] - g[0][1] + 38, 19))
    return plates


def draw_plates(rgb, plates):
    """Black anodised plates with their drop shadow on the wood and a bevelled edge."""
    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    for (x, y, w, h, r) in plates:
        rounded_rect(ctx, x, y, w, h, r)
        ctx.fill()
    darken(rgb, blur(shift(layer_alpha(surf), 2, 3), 3.0), 0.55)
    # the body: black with a soft gradient from the light
    surf, ctx = new_layer()
    for (x, y, w, h, r) in plates:
        grad = cairo.LinearGradient(x, y, x + w * 0.4, y + h)
        grad.add_color_stop_rgba(0, 0.20, 0.19, 0.19, 1)
        grad.add_color_stop_rgba(1, 0.055, 0.05, 0.05, 1)
        ctx.set_source(grad)
        rounded_rect(ctx, x, y, w, h, r)
        ctx.fill()
        stroke_bevel(ctx, x, y, w, h, r, (0.55, 0.06, 0.5), 1.3)
    over_with_texture(rgb, surf, PLATE_TEXTURE_SEED, 0.012)


def draw_lamp_seats(rgb, panel):
    """Slightly darker sockets in the strips where the lamps sit."""
    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    for meter in (panel.input_meter, panel.output_meter):
        for (x, y) in panel.meter_lamps(meter):
            ctx.arc(x, y, 18.5, 0, 2 * math.pi)
            ctx.fill()
    for (x, y) in panel.gr_lamps():
        ctx.arc(x, y, 14, 0, 2 * math.pi)
        ctx.fill()
    darken(rgb, blur(layer_alpha(surf), 1.5), 0.45)


def metal_ring(rgb, cx, cy, r0, r1, seed, dark=False):
    """A turned metal ring between radii r0 and r1, lit from the upper left."""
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
