"""The valve windows of the front panel, dark or with the heaters glowing.

Both front pictures are made from one base image; only pixels inside
valveWindowArea are changed here, so the lit picture differs from the unlit
one only where the canvas repaints the glow."""

import math

import cairo
import numpy as np

from .layers import layer_alpha, layer_arrays, new_layer, over
from .numeric import blur, smoothstep
from .panel import H, W
from .shapes import rounded_rect, stroke_verticals

WINDOW_CORNER = 15
OPENING_INSET = 3
OPENING_CORNER = 12
GLASS_RADIUS = 12.5  # of the valve's envelope
WARM = (1.0, 0.42, 0.08)
DEEP_WARM = (0.95, 0.26, 0.03)


def draw_valves(rgb, panel, lit):
    """The picture with the valve windows drawn in; `lit` adds the heater glow."""
    ax, ay, aw, ah = panel.valve_window_area
    work = rgb.copy()
    wins = panel.valve_windows()
    win_mask = window_mask(wins)
    over(work, window_frames(wins))

    surf, ctx = new_layer()
    glow_surf, gctx = new_layer()
    haze_surf, hctx = new_layer()
    for (x, y, w, h) in wins:
        xc = x + w / 2
        top, bottom = y + 9, y + h - 16
        draw_valve(ctx, xc, top, bottom)
        if lit:
            draw_heater(gctx, xc, top, bottom)
            fill_envelope(hctx, xc, top, bottom)
    valve = layer_arrays(surf)

    if lit:
        add_glow(work, valve, layer_arrays(glow_surf)[0], layer_alpha(haze_surf), win_mask,
                 panel.valve_window_area)
    else:
        over(work, valve)
    over(work, window_glass(wins))

    out = rgb.copy()
    out[ay:ay + ah, ax:ax + aw] = work[ay:ay + ah, ax:ax + aw]
    return out


def window_mask(wins):
    """Coverage of the window openings, for the glow's extent."""
    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    for (x, y, w, h) in wins:
        rounded_rect(ctx, x, y, w, h, WINDOW_CORNER)
        ctx.fill()
    return layer_alpha(surf)


def window_frames(wins):
    """Each window's bevelled frame and its dark interior, as a layer."""
    surf, ctx = new_layer()
    for (x, y, w, h) in wins:
        g = cairo.LinearGradient(x, y, x + w, y + h)
        g.add_color_stop_rgb(0, 0.50, 0.49, 0.48)
        g.add_color_stop_rgb(0.45, 0.20, 0.19, 0.19)
        g.add_color_stop_rgb(1, 0.08, 0.075, 0.075)
        ctx.set_source(g)
        rounded_rect(ctx, x, y, w, h, WINDOW_CORNER)
        ctx.fill()
        g = cairo.LinearGradient(x, y, x, y + h)
        g.add_color_stop_rgb(0, 0.015, 0.012, 0.012)
        g.add_color_stop_rgb(0.5, 0.04, 0.032, 0.03)
        g.add_color_stop_rgb(1, 0.015, 0.012, 0.012)
        ctx.set_source(g)
        rounded_rect(ctx, x + OPENING_INSET, y + OPENING_INSET, w - 2 * OPENING_INSET,
                     h - 2 * OPENING_INSET, OPENING_CORNER)
        ctx.fill()
    return surf


def plate_spans(top, bottom):
    """The vertical spans of the stacked plate units, top first."""
    p0 = top + 31
    p1 = bottom - 31
    mid = (p0 + p1) / 2
    return (p0, mid - 2), (mid + 2, p1)


def draw_valve(ctx, xc, top, bottom):
    """One valve, unlit, centred on xc between the dome's top and the glass base."""
    draw_dome(ctx, xc, top, bottom)
    draw_electrodes(ctx, xc, top, bottom)
    draw_base(ctx, xc, bottom)
    draw_glass_highlights(ctx, xc, top, bottom)


def envelope_path(ctx, xc, top, bottom, inset):
    """The glass envelope's outline: a round dome over straight sides, `inset` inside the glass."""
    gr = GLASS_RADIUS
    ctx.new_path()
    ctx.arc(xc, top + gr, gr - inset, math.pi, 2 * math.pi)
    ctx.line_to(xc + gr - inset, bottom)
    ctx.line_to(xc - gr + inset, bottom)
    ctx.close_path()


def draw_dome(ctx, xc, top, bottom):
    """The faint glass body, the exhaust tip, and the getter flash silvering the dome."""
    gr = GLASS_RADIUS
    ctx.set_source_rgba(0.75, 0.78, 0.80, 0.07)
    envelope_path(ctx, xc, top, bottom, 0)
    ctx.fill()
    ctx.set_source_rgba(0.7, 0.72, 0.75, 0.35)
    rounded_rect(ctx, xc - 2, top - 3.5, 4, 5, 1.5)
    ctx.fill()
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


def draw_electrodes(ctx, xc, top, bottom):
    """Support rods, the micas, and the stacked plate units, each with a central slot."""
    stroke_verticals(ctx, (0.45, 0.44, 0.43, 1), 1.0, (xc - 10.5, xc + 10.5), top + 20, bottom - 3)
    for my in (top + 25, bottom - 27):
        ctx.set_source_rgba(0.62, 0.60, 0.56, 0.9)
        rounded_rect(ctx, xc - 11.5, my, 23, 2.6, 1)
        ctx.fill()
    for (u0, u1) in plate_spans(top, bottom):
        g = cairo.LinearGradient(xc - 9, 0, xc + 9, 0)
        g.add_color_stop_rgb(0, 0.17, 0.17, 0.18)
        g.add_color_stop_rgb(0.3, 0.33, 0.33, 0.34)
        g.add_color_stop_rgb(0.7, 0.15, 0.15, 0.16)
        g.add_color_stop_rgb(1, 0.07, 0.07, 0.08)
        ctx.set_source(g)
        ctx.rectangle(xc - 9, u0, 18, u1 - u0)
        ctx.fill()
        stroke_verticals(ctx, (0, 0, 0, 0.45), 0.8, (xc - 6, xc + 6), u0 + 1, u1 - 1)  # ribs
        ctx.set_source_rgb(0.02, 0.018, 0.018)
        ctx.rectangle(xc - 1.6, u0 + 3, 3.2, u1 - u0 - 6)
        ctx.fill()


def draw_base(ctx, xc, bottom):
    """The pins through the glass base, and the socket."""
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


def draw_glass_highlights(ctx, xc, top, bottom):
    """The envelope's edges and highlight streaks, lit from the upper left."""
    gr = GLASS_RADIUS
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


def draw_heater(gctx, xc, top, bottom):
    """The glowing heater: seen through each plate's slot, and its ends above and below."""
    spans = plate_spans(top, bottom)
    for (u0, u1) in spans:
        gctx.set_source_rgba(0.95, 0.40, 0.07, 1)
        rounded_rect(gctx, xc - 1.4, u0 + 3.5, 2.8, u1 - u0 - 7, 1.2)
        gctx.fill()
        gctx.set_source_rgba(1.0, 0.66, 0.30, 1)
        rounded_rect(gctx, xc - 0.55, u0 + 5, 1.1, u1 - u0 - 10, 0.5)
        gctx.fill()
    p0, p1 = spans[0][0], spans[1][1]
    for hy in (p0 - 3.5, p1 + 1.5):
        gctx.set_source_rgba(0.95, 0.42, 0.08, 1)
        rounded_rect(gctx, xc - 2, hy, 4, 2, 1)
        gctx.fill()


def fill_envelope(hctx, xc, top, bottom):
    """The inside of the envelope, where the warm haze fills the glass."""
    hctx.set_source_rgba(1, 1, 1, 1)
    envelope_path(hctx, xc, top, bottom, 0.5)
    hctx.fill()


def add_glow(work, valve, glow, envelope, win_mask, area):
    """Lays the valves over `work` lit by their heaters: warm reflections on the valves, the
    heaters' emission and bloom, the haze in the glass, and a faint spill on the wood."""
    vrgb, va = valve
    warm = np.array(WARM, np.float32)
    deep = np.array(DEEP_WARM, np.float32)
    heat = glow.max(axis=2)
    # warm light reflected by the plates, micas, rods and glass
    amb = blur(heat, 6.0)
    vrgb = vrgb + (np.clip(amb * 2.2, 0, 1) * 0.55)[..., None] * warm * va[..., None]
    over(work, (vrgb, va))
    emission = (glow + blur(glow, 1.2) * 0.9 + blur(heat, 3.5)[..., None] * warm * 2.2)
    haze = (blur(heat, 14.0) * 8.0)[..., None] * deep * (0.3 + 0.7 * envelope[..., None])
    inside = blur(win_mask, 1.0)[..., None]
    work += (emission + haze) * inside
    spill = blur(win_mask, 10.0) * (1 - inside[..., 0]) * spill_fade(area)
    work += (spill * 0.30)[..., None] * warm * (0.5 + work)


def spill_fade(area):
    """1 well inside the area, falling to 0 at its edges, so the spill stays inside it."""
    ax, ay, aw, ah = area
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    return (smoothstep(ax, ax + 14, xx) * smoothstep(ax + aw, ax + aw - 14, xx)
            * smoothstep(ay, ay + 22, yy) * smoothstep(ay + ah, ay + ah - 22, yy))


def window_glass(wins):
    """A faint reflection across each window's glass, as a layer."""
    surf, ctx = new_layer()
    for (x, y, w, h) in wins:
        g = cairo.LinearGradient(x, y, x + w, y + h * 0.5)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.10)
        g.add_color_stop_rgba(0.5, 1, 1, 1, 0.02)
        g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
        ctx.set_source(g)
        rounded_rect(ctx, x + OPENING_INSET, y + OPENING_INSET, w - 2 * OPENING_INSET,
                     h - 2 * OPENING_INSET, OPENING_CORNER)
        ctx.fill()
    return surf
