"""The selector knob pictures: a black knurled cap in a silver rim with a black bar pointer and
a white index line, one picture per pointer angle.  The light stays fixed at the upper left
while the pointer turns, as it would on the real panel."""

import math

import cairo
import numpy as np
from PIL import Image

from .layers import layer_alpha, layer_arrays, new_layer
from .numeric import blur, shift, smoothstep
from .panel import SEL_KNOB_CENTRE, SEL_KNOB_RADIUS, SEL_RIM_RADIUS, SELECTOR_SIZE

SELECTOR_SEED = 5
LIGHT = math.radians(-135)  # direction the light comes from, as an angle in the picture


def make_selector(angle_deg):
    """The selector picture (RGBA) with the pointer `angle_deg` clockwise from straight up."""
    pw, ph = SELECTOR_SIZE
    cx, cy = SEL_KNOB_CENTRE
    yy, xx = np.mgrid[0:ph, 0:pw].astype(np.float32)
    dx, dy = xx + 0.5 - cx, yy + 0.5 - cy
    r = np.hypot(dx, dy)
    th = np.arctan2(dy, dx)
    # one generator for all the knob's noise, drawn in a fixed order: rim, cap, pointer
    rng = np.random.default_rng(SELECTOR_SEED)

    shadow = knob_shadow(dx, dy)
    rgb, cov_rim = silver_rim(rng, r, th)
    alpha = cov_rim + shadow * (1 - cov_rim)
    cap, cov_cap = black_cap(rng, dx, dy, r, th)
    rgb = rgb * (1 - cov_cap[..., None]) + cap * cov_cap[..., None]
    rgb, bar_alpha = add_pointer(rgb, rng, math.radians(angle_deg), cov_cap)
    # gloss over the whole knob from the upper left
    spec = np.exp(-((dx + 60) ** 2 + (dy + 70) ** 2) / (2 * 70.0 ** 2)) * 0.10 * cov_cap
    rgb += (spec * (1 - rgb.mean(axis=2)))[..., None]
    return to_image(rgb, np.maximum(cov_rim, bar_alpha), alpha)


def knob_shadow(dx, dy):
    """The soft shadow the knob casts, down and to the right."""
    sh = np.clip(SEL_RIM_RADIUS + 2 - np.hypot(dx - 7, dy - 11), 0, 1)
    return blur(sh, 9.0) * 0.62


def silver_rim(rng, r, th):
    """The turned metal rim with conical highlights: its colour premultiplied by its coverage,
    and the coverage."""
    rk, rr = SEL_KNOB_RADIUS, SEL_RIM_RADIUS
    cov_rim = np.clip(rr - r + 0.5, 0, 1)
    ang_noise = (rng.random(1440).astype(np.float32) - 0.5)
    ang_noise = np.convolve(np.concatenate([ang_noise[-3:], ang_noise, ang_noise[:3]]),
                            np.ones(4) / 4, mode="same")[3:-3]
    idx = ((th + math.pi) / (2 * math.pi) * 1439).astype(int)
    shade = (0.62 + 0.22 * np.cos(th - LIGHT) + 0.16 * np.cos(2 * (th - LIGHT) + 0.4)
             + 0.10 * np.cos(4 * (th - LIGHT)) + 0.12 * ang_noise[idx])
    radial = (r - rk) / (rr - rk)
    # rounded profile: darker at the outer edge and at the step to the cap
    prof = 1.0 - 0.35 * np.clip(radial - 0.75, 0, 1) / 0.25 - 0.25 * np.clip(0.15 - radial, 0, 1) / 0.15
    val = np.clip(shade * prof, 0, 1.05)
    rim_col = np.stack([val * 0.86 + 0.06, val * 0.87 + 0.065, val * 0.90 + 0.07], -1)
    rgb = rim_col * cov_rim[..., None]
    # thin dark outline
    edge = np.clip(1 - np.abs(r - (rr - 0.6)) / 1.0, 0, 1) * 0.55
    rgb *= (1 - edge)[..., None]
    return rgb, cov_rim


def black_cap(rng, dx, dy, r, th):
    """The black cap with a fine texture and knurled edge, brighter toward the light: its
    colour and its coverage."""
    rk = SEL_KNOB_RADIUS
    cov_cap = np.clip(rk - r + 0.5, 0, 1)
    base = 0.075 + 0.05 * ((dx * math.cos(LIGHT) + dy * math.sin(LIGHT)) / rk)
    fine = rng.normal(0, 1, r.shape).astype(np.float32)
    fine = blur(fine, 0.7) * 0.05
    knurl = 0.012 * np.sin(th * 180) * smoothstep(rk - 14, rk - 4, r)
    cap_v = np.clip(base + fine + knurl, 0, 1)
    cap = np.stack([cap_v, cap_v * 0.985, cap_v * 0.97], -1)
    # edge highlight crescent on the upper left of the cap, shade on the lower right
    cres = np.clip(1 - np.abs(r - (rk - 3)) / 3, 0, 1) * np.clip(np.cos(th - LIGHT), 0, 1) ** 2
    cap += (cres * 0.45)[..., None]
    cap_shade = np.clip(1 - np.abs(r - (rk - 3)) / 4, 0, 1) * np.clip(-np.cos(th - LIGHT), 0, 1) ** 2
    cap *= (1 - cap_shade * 0.5)[..., None]
    return cap, cov_cap


def bar_path(ctx, angle, grow=0.0):
    """The bar pointer's outline, tapered toward the tip, turned by `angle` radians."""
    cx, cy = SEL_KNOB_CENTRE
    rk = SEL_KNOB_RADIUS
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    bw0, bw1 = 76 + 2 * grow, 58 + 2 * grow
    top, bot = -rk + 6 - grow, rk - 12 + grow
    ctx.move_to(-bw1 / 2, top + bw1 / 2)
    ctx.arc(0, top + bw1 / 2, bw1 / 2, math.pi, 2 * math.pi)
    ctx.line_to(bw0 / 2, bot - bw0 / 2)
    ctx.arc(0, bot - bw0 / 2, bw0 / 2, 0, math.pi)
    ctx.close_path()
    ctx.restore()


def add_pointer(rgb, rng, angle, cov_cap):
    """Lays the bar pointer and its shadow over the knob; returns the picture and the bar's
    coverage."""
    pw, ph = SELECTOR_SIZE
    surf, ctx = new_layer(pw, ph)
    ctx.set_source_rgba(0, 0, 0, 1)
    bar_path(ctx, angle)
    ctx.fill()
    bar_a = layer_alpha(surf)
    bsh = blur(shift(bar_a, 5, 8), 5.0) * 0.75 * cov_cap
    rgb *= (1 - bsh)[..., None]

    brgb, ba = layer_arrays(pointer_layer(angle))
    # bevel of the raised bar from its height field, lit from the upper left
    hgt = blur(bar_a, 2.2)
    gy, gx = np.gradient(hgt)
    bevel = (gx + gy) * 0.7071 * 2.6
    hi = np.clip(bevel, 0, 1) * 0.75
    lo = np.clip(-bevel, 0, 1) * 0.8
    brgb = brgb * (1 - lo[..., None]) + (hi * ba)[..., None] * (1 - brgb)
    bfine = blur(rng.normal(0, 1, (ph, pw)).astype(np.float32), 0.6) * 0.025
    brgb += (bfine * ba)[..., None]
    return rgb * (1 - ba[..., None]) + brgb, ba


def pointer_layer(angle):
    """The bar in black with a gradient, a soft sheen along its spine and the white index line."""
    cx, cy = SEL_KNOB_CENTRE
    rk = SEL_KNOB_RADIUS
    surf, ctx = new_layer(*SELECTOR_SIZE)
    g = cairo.LinearGradient(cx - rk * 0.7, cy - rk * 0.7, cx + rk * 0.7, cy + rk * 0.7)
    g.add_color_stop_rgb(0, 0.20, 0.20, 0.205)
    g.add_color_stop_rgb(0.5, 0.075, 0.075, 0.08)
    g.add_color_stop_rgb(1, 0.03, 0.03, 0.032)
    ctx.set_source(g)
    bar_path(ctx, angle)
    ctx.fill()
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    g = cairo.LinearGradient(-32, 0, 32, 0)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.0)
    g.add_color_stop_rgba(0.35, 1, 1, 1, 0.08)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.0)
    ctx.set_source(g)
    ctx.rectangle(-32, -rk + 20, 64, 2 * rk - 40)
    ctx.fill()
    ctx.set_source_rgba(0.96, 0.95, 0.93, 1)
    ctx.set_line_width(10)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.move_to(0, -rk + 22)
    ctx.line_to(0, -44)
    ctx.stroke()
    ctx.restore()
    return surf


def to_image(rgb, body, shadow_alpha):
    """RGBA from colour premultiplied by the knob's coverage `body`, over its black shadow."""
    out_a = np.clip(body + shadow_alpha * (1 - body), 0, 1)
    straight = np.where(out_a[..., None] > 1e-6, rgb / np.maximum(out_a, 1e-6)[..., None], 0)
    rgba = np.dstack([np.clip(straight, 0, 1), out_a])
    return Image.fromarray((rgba * 255 + 0.5).astype(np.uint8), "RGBA")
