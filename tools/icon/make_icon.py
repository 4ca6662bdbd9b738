#!/usr/bin/python3
"""Makes the application icon from the panel pictures: the source selector's knob on a square of
the front panel's wood, with rounded corners. Writes a Windows icon (.ico, every size Windows
asks for) and/or a 256 x 256 PNG (the Linux desktop entry's icon).

usage: make_icon.py --resources DIR [--ico FILE.ico] [--png FILE.png]
Needs Debian's python3-pil (run with /usr/bin/python3). The output depends only on the pictures.
"""
import argparse
import os
import sys

from PIL import Image, ImageDraw

MASTER_SIZE = 512
# A stretch of plain wood on the front panel, between the script logo and the product name.
WOOD_BOX = (500, 35, 700, 235)
KNOB_FRACTION = 0.86
CORNER_FRACTION = 0.19
ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)
PNG_SIZE = 256


def master(resources):
    panel = Image.open(os.path.join(resources, "front_panel.jpg")).convert("RGBA")
    icon = panel.crop(WOOD_BOX).resize((MASTER_SIZE, MASTER_SIZE), Image.LANCZOS)
    knob_size = round(MASTER_SIZE * KNOB_FRACTION)
    knob = Image.open(os.path.join(resources, "selector_up.png")).convert("RGBA")
    knob = knob.resize((knob_size, knob_size), Image.LANCZOS)
    offset = (MASTER_SIZE - knob_size) // 2
    icon.alpha_composite(knob, (offset, offset))
    mask = Image.new("L", icon.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, MASTER_SIZE - 1, MASTER_SIZE - 1),
                                           radius=round(MASTER_SIZE * CORNER_FRACTION), fill=255)
    icon.putalpha(mask)
    return icon


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resources", required=True)
    parser.add_argument("--ico")
    parser.add_argument("--png")
    args = parser.parse_args()
    if not args.ico and not args.png:
        sys.exit("make_icon.py: nothing to write (--ico and/or --png)")

    icon = master(args.resources)
    if args.png:
        icon.resize((PNG_SIZE, PNG_SIZE), Image.LANCZOS).save(args.png, optimize=True)
    if args.ico:
        # Each size scaled from the master on its own, so small sizes stay sharp.
        images = [icon.resize((s, s), Image.LANCZOS) for s in ICO_SIZES]
        images[-1].save(args.ico, sizes=[(s, s) for s in ICO_SIZES], append_images=images[:-1])


if __name__ == "__main__":
    main()
