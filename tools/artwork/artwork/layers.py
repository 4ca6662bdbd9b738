"""cairo drawing layers as numpy arrays, and compositing them onto RGB float pictures.

Vector parts are drawn with cairo on a transparent layer of the picture's size
and then laid over the float image, so that shadows and textures can be
computed from the layer's coverage."""

import cairo
import numpy as np

from .panel import W, H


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


def over_with_texture(rgb, surf, seed, amount):
    """Lays a layer over the picture with a fine seeded noise on its opaque parts."""
    prgb, pa = layer_arrays(surf)
    rng = np.random.default_rng(seed)
    tex = rng.normal(0, amount, (H, W)).astype(np.float32)
    prgb += (tex * pa)[..., None]
    over(rgb, (prgb, pa))


def paint_colour(base, colour, mask, opacity=1.0):
    """Paint a flat colour through a 0..1 mask."""
    m = (mask * opacity)[..., None]
    base *= 1 - m
    base += np.asarray(colour, np.float32) * m


def darken(base, mask, amount):
    base *= (1 - np.clip(mask * amount, 0, 1))[..., None]


def to_uint8(rgb):
    return (np.clip(rgb, 0, 1) * 255 + 0.5).astype(np.uint8)
