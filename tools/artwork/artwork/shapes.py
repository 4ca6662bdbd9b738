"""cairo path and stroke helpers shared by the front, the back and the logo."""

import math

import cairo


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
