"""The back panel: the same wood, rubber feet held by hexagon-socket screws, and the
identification plate with the logo and the product's lines printed on it."""

import math

import cairo
import numpy as np

from .fonts import fill_text
from .hardware import metal_ring
from .layers import darken, layer_alpha, layer_arrays, new_layer, over, over_with_texture
from .logo import logo_path
from .numeric import blur
from .panel import H, UPDATE_LOGO_SIZE, W
from .printing import print_ink
from .shapes import rounded_rect, stroke_bevel
from .wood import light_panel

FOOT_INSET = 104   # from the panel's edges to each foot's centre
FOOT_RADIUS = 54
PLATE = (360, 147, 478, 343)  # the identification plate: x, y, width, height
PLATE_CORNER = 12
PLATE_TEXTURE_SEED = 21
PLATE_LINES = (
    "ORU VERANTO  \u2014  ACOUSTIC PREAMP",
    "MODEL OV-1   \u00b7   SERIAL 000000",
    "DESIGNED BY VELMORAND",
)


def make_back(wood):
    rgb = wood.copy()
    rgb = light_panel(rgb)
    for cx in (FOOT_INSET, W - FOOT_INSET):
        for cy in (FOOT_INSET, H - FOOT_INSET):
            rubber_foot(rgb, cx, cy, FOOT_RADIUS)
    draw_plate(rgb)
    surf, ctx = new_layer()
    print_plate(ctx)
    print_ink(rgb, layer_alpha(surf))
    px, py, pw, ph = PLATE
    for sx in (px + 30, px + pw - 30):
        for sy in (py + 30, py + ph - 30):
            hex_screw(rgb, sx, sy, 7.5, int(sx * 3 + sy))
    return rgb


def draw_plate(rgb):
    """The black plate, its shadow on the wood and its bevelled edge."""
    px, py, pw, ph = PLATE
    surf, ctx = new_layer()
    ctx.set_source_rgba(0, 0, 0, 1)
    rounded_rect(ctx, px + 3, py + 5, pw, ph, PLATE_CORNER)
    ctx.fill()
    darken(rgb, blur(layer_alpha(surf), 5.0), 0.6)
    surf, ctx = new_layer()
    g = cairo.LinearGradient(px, py, px + pw * 0.5, py + ph)
    g.add_color_stop_rgb(0, 0.115, 0.11, 0.11)
    g.add_color_stop_rgb(1, 0.035, 0.033, 0.033)
    ctx.set_source(g)
    rounded_rect(ctx, px, py, pw, ph, PLATE_CORNER)
    ctx.fill()
    stroke_bevel(ctx, px, py, pw, ph, PLATE_CORNER, (0.45, 0.05, 0.6), 1.4)
    over_with_texture(rgb, surf, PLATE_TEXTURE_SEED, 0.010)


def print_plate(ctx):
    """The plate's printing, as coverage: an inner frame, the logo, a rule and the lines."""
    px, py, pw, ph = PLATE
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
    for i, line in enumerate(PLATE_LINES):
        fill_text(ctx, line, cx, py + 228 + 34 * i, 16.5, tracking=2.2)


def rubber_foot(rgb, cx, cy, r):
    """A black rubber foot with a rolled edge and its shadow, the screw in its recess."""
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
