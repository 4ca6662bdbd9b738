"""The wooden board both panels are made of: seeded grain, the room's light on it, film grain."""

import numpy as np

from .numeric import bilinear, smoothstep, value_noise
from .panel import H, W

LIGHT_WOOD = (178, 88, 52)
DARK_WOOD = (80, 30, 17)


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
    light = np.array(LIGHT_WOOD, np.float32) / 255
    dark = np.array(DARK_WOOD, np.float32) / 255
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
    rounded_edges(rgb, xx, yy)
    return rgb


def rounded_edges(rgb, xx, yy):
    """The board's rounded edges: light on top and left, shade at the bottom and right."""
    h, w = rgb.shape[:2]
    e = 10.0
    top = np.clip(1 - yy / e, 0, 1) ** 2
    left = np.clip(1 - xx / e, 0, 1) ** 2
    bottom = np.clip(1 - (h - 1 - yy) / e, 0, 1) ** 2
    right = np.clip(1 - (w - 1 - xx) / e, 0, 1) ** 2
    hi = np.maximum(top, left) * 0.22
    lo = np.maximum(bottom, right) * 0.45
    rgb += hi[..., None] * (1 - rgb)
    rgb *= (1 - lo)[..., None]


def film_grain(rgb, seed, amount=0.006):
    """A seeded fine noise over the whole picture, so flat areas do not band in the JPEG."""
    rng = np.random.default_rng(seed)
    n = rng.normal(0, amount, rgb.shape[:2]).astype(np.float32)
    rgb += n[..., None]
    return rgb
