"""The maker's logo as vector paths, drawn in the update logo's frame (UPDATE_LOGO_SIZE),
and the update logo picture itself.  The front panel and the back plate draw the same
paths, scaled, so every copy of the logo has one shape."""

import math

import cairo
import numpy as np
from PIL import Image

from .fonts import FONT_SANS, fill_text
from .layers import layer_alpha, new_layer
from .panel import UPDATE_LOGO_SIZE
from .shapes import rounded_rect

LOGO_CENTRE_X = 105.0
BAND_CENTRE_Y = 55.0
BAND_RADIUS = 45.0
BAND_END = 0.30  # radians short of horizontal at each end of the headband


def logo_path(ctx):
    """Fills the logo in the current source colour, in the update logo's frame."""
    headband(ctx)
    ear_cups(ctx)
    sound_wave(ctx)
    fill_text(ctx, "VELMORAND", LOGO_CENTRE_X, 101.0, 18.5, FONT_SANS, True, tracking=4.2,
              cap_centre=False)


def headband(ctx):
    """A thick arc over the top, with a thinner inner line for a padded look."""
    cx = LOGO_CENTRE_X
    ctx.save()
    ctx.set_line_width(7.0)
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.arc(cx, BAND_CENTRE_Y, BAND_RADIUS, math.pi + BAND_END, 2 * math.pi - BAND_END)
    ctx.stroke()
    ctx.set_line_width(2.2)
    ctx.arc(cx, BAND_CENTRE_Y, 36.5, math.pi + 0.52, 2 * math.pi - 0.52)
    ctx.stroke()
    ctx.restore()


def ear_cups(ctx):
    """A slim yoke and a rounded cup under each end of the headband."""
    for side in (-1, 1):
        ex = LOGO_CENTRE_X + side * BAND_RADIUS * math.cos(BAND_END)
        rounded_rect(ctx, ex - 3.5, 39.0, 7.0, 10.0, 2.0)
        ctx.fill()
        cw, ch = 17.0, 36.0
        cx0 = ex - cw / 2 + side * 1.5
        rounded_rect(ctx, cx0, 45.0, cw, ch, 7.5)
        ctx.fill()


def sound_wave(ctx):
    """The sound wave between the cups: a stroked wave packet."""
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


def make_update_logo():
    """The logo in pure red on transparency: the canvas pulses it over the white one."""
    lw, lh = UPDATE_LOGO_SIZE
    surf, ctx = new_layer(lw, lh)
    ctx.set_source_rgba(1, 1, 1, 1)
    logo_path(ctx)
    a = layer_alpha(surf)
    rgba = np.zeros((lh, lw, 4), np.uint8)
    rgba[..., 0] = 255
    rgba[..., 3] = (a * 255 + 0.5).astype(np.uint8)
    return Image.fromarray(rgba, "RGBA")
