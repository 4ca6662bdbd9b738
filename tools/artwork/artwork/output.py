"""Writing the pictures, and the checks run on what was written: sizes, formats and the
lit/unlit difference of the front pictures as the canvas computes its glow repaint area."""

import math
import os
import sys

import numpy as np
from PIL import Image

from .layers import to_uint8
from .panel import H, SELECTOR_SIZE, UPDATE_LOGO_SIZE, W

EXPECTED_GLOW_REPAINT_AREA = (368, 614, 464, 286)
EXPECTED_OUTPUTS = (  # name, pixel size, colour mode
    ("front_panel.jpg", (W, H), "RGB"),
    ("front_panel_lit.jpg", (W, H), "RGB"),
    ("back_panel.jpg", (W, H), "RGB"),
    ("update_logo.png", UPDATE_LOGO_SIZE, "RGBA"),
    ("selector_up.png", SELECTOR_SIZE, "RGBA"),
    ("selector_left.png", SELECTOR_SIZE, "RGBA"),
    ("selector_right.png", SELECTOR_SIZE, "RGBA"),
)
MAX_KIB = 1024


def save_jpeg(rgb, path, quality):
    im = Image.fromarray(to_uint8(rgb), "RGB")
    im.save(path, "JPEG", quality=quality, progressive=True, optimize=True,
            subsampling=0)


def decode(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB")).astype(np.int16)


def glow_repaint_area(front, lit, valve_window_area):
    """The canvas's glow repaint area computed from decoded pictures (h, w, 3); also the box
    where they differ and the grown glow box it must lie in."""
    diff = (np.abs(front - lit) >= 2).any(axis=2)
    ys, xs = np.nonzero(diff)
    box = None
    if len(xs):
        box = (xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)
    vx, vy, vw, vh = valve_window_area
    m = 0.425 * vw
    cx, cy = vx + vw * 0.5, vy + vh * 0.5
    gx0, gy0 = math.floor(cx - 1.8 * m), math.floor(cy - 1.3 * m)
    gx1, gy1 = math.ceil(cx + 1.8 * m), math.ceil(cy + 1.3 * m)
    glow = (gx0 - 3, gy0 - 3, gx1 + 3, gy1 + 3)
    u = glow if box is None else (min(glow[0], box[0]), min(glow[1], box[1]),
                                  max(glow[2], box[2]), max(glow[3], box[3]))
    u = (max(u[0] - 2, 0), max(u[1] - 2, 0), min(u[2] + 2, W), min(u[3] + 2, H))
    return box, glow, (u[0], u[1], u[2] - u[0], u[3] - u[1])


def check_fronts(front_path, lit_path, valve_window_area):
    """Exits unless the front pictures differ, only inside the grown glow box, and give the
    expected glow repaint area."""
    f, l = decode(front_path), decode(lit_path)
    box, glow, area = glow_repaint_area(f, l, valve_window_area)
    print(f"difference box (x0, y0, x1, y1): {box}; grown glow box: {glow}; "
          f"glowRepaintArea: {area}")
    if box is None:
        sys.exit("FAIL: the two front pictures do not differ at all")
    if not (box[0] >= glow[0] and box[1] >= glow[1] and box[2] <= glow[2] and box[3] <= glow[3]):
        sys.exit(f"FAIL: the front pictures differ outside the grown glow box {glow}")
    if area != EXPECTED_GLOW_REPAINT_AREA:
        sys.exit(f"FAIL: glowRepaintArea {area} != {EXPECTED_GLOW_REPAINT_AREA}")
    diff_px = int((np.abs(f - l) >= 2).any(axis=2).sum())
    print(f"front pictures: {diff_px} differing pixels, all inside the valve region")


def check_outputs(out):
    """Exits unless every picture in `out` has its size, mode and encoding, within the size cap."""
    for name, size, mode in EXPECTED_OUTPUTS:
        p = os.path.join(out, name)
        with Image.open(p) as im:
            ok = im.size == size and im.mode == mode
            if name.endswith(".jpg"):
                ok = ok and im.info.get("progressive", 0) == 1 and len(im.getbands()) == 3
        kb = os.path.getsize(p) / 1024
        print(f"{name:22s} {size[0]}x{size[1]} {mode:4s} {kb:7.1f} KiB")
        if not ok:
            sys.exit(f"FAIL: {name} has the wrong size or format")
        if kb > MAX_KIB:
            sys.exit(f"FAIL: {name} is larger than 1 MiB")
