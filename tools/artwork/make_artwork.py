#!/usr/bin/python3
"""Generator for the embedded pictures of the panel.

    /usr/bin/python3 tools/artwork/make_artwork.py [--controls FILE.json] [--out DIR] [--preview DIR]

Writes front_panel.jpg, front_panel_lit.jpg, back_panel.jpg (1200 x 900,
progressive JPEG), update_logo.png (210 x 106 RGBA) and selector_up.png,
selector_left.png, selector_right.png (433 x 434 RGBA) into DIR (default: the
repository's resources/ folder).  Everything is drawn procedurally: the wood
grain from seeded noise, the printing with cairo from Debian font packages,
the maker's logo from vector paths.  Runs are deterministic.

Where the controls sit and what is printed beside them (legends, choice
legends, knob scales, filter curves) come from the plug-in's own control table,
as `veranto-controls --json` writes it: from FILE.json when given, otherwise
from the tool in the build tree (build/tools/controls/veranto-controls).

After writing the JPEGs the generator decodes both front pictures again and
checks that they differ (any colour byte by 2 or more) only inside the grown
glow box, and that the glow repaint area comes out as
(368, 614, 464, 286).  It exits non-zero when that check fails.

--preview DIR additionally writes review pictures: the front panel with mock
controls drawn where the canvas puts them, the same with every control's
bounds outlined, the lit/unlit difference, and a contact sheet.

The drawing lives in the package artwork/ beside this script (see README.md).
"""

import argparse
import os

from artwork.back_panel import make_back
from artwork.fonts import check_fonts
from artwork.hardware import draw_hardware
from artwork.layers import layer_alpha, new_layer
from artwork.logo import make_update_logo
from artwork.output import check_fronts, check_outputs, save_jpeg
from artwork.panel import SELECTOR_ANGLES, panel_from_table, read_table
from artwork.preview import write_previews
from artwork.printing import draw_printing, print_ink
from artwork.selector import make_selector
from artwork.valves import draw_valves
from artwork.wood import film_grain, light_panel, make_wood

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_OUT = os.path.join(ROOT, "resources")
CONTROLS_TOOL = os.path.join(ROOT, "build", "tools", "controls", "veranto-controls")

WOOD_SEED = 20240611  # one board for the front and the back
FRONT_GRAIN_SEED = 1
BACK_GRAIN_SEED = 2
# the selector pictures, by the choice each points at (SELECTOR_ANGLES order)
SELECTOR_PICTURES = ("selector_up", "selector_left", "selector_right")


def make_front(wood, panel):
    """The front picture's base (wood, hardware, printing) and its unlit and lit versions."""
    front = light_panel(wood.copy())
    draw_hardware(front, panel)
    surf, ctx = new_layer()
    draw_printing(ctx, panel)
    print_ink(front, layer_alpha(surf))
    front = film_grain(front, FRONT_GRAIN_SEED)
    lit = draw_valves(front, panel, lit=True)
    return draw_valves(front, panel, lit=False), lit


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--controls", default=None,
                    help="the output of veranto-controls --json (default: run the tool in build/)")
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--preview", default=None)
    ap.add_argument("--quality", type=int, default=90)
    args = ap.parse_args()
    panel = panel_from_table(read_table(args.controls, CONTROLS_TOOL))
    check_fonts()
    os.makedirs(args.out, exist_ok=True)
    front_path = os.path.join(args.out, "front_panel.jpg")
    lit_path = os.path.join(args.out, "front_panel_lit.jpg")

    wood = make_wood(seed=WOOD_SEED)
    front, lit = make_front(wood, panel)
    save_jpeg(front, front_path, args.quality)
    save_jpeg(lit, lit_path, args.quality)

    back = film_grain(make_back(wood), BACK_GRAIN_SEED)
    save_jpeg(back, os.path.join(args.out, "back_panel.jpg"), args.quality)

    make_update_logo().save(os.path.join(args.out, "update_logo.png"), optimize=True)
    for name, angle in zip(SELECTOR_PICTURES, SELECTOR_ANGLES):
        make_selector(angle).save(os.path.join(args.out, name + ".png"), optimize=True)

    check_outputs(args.out)
    check_fronts(front_path, lit_path, panel.valve_window_area)
    if args.preview:
        write_previews(args.out, args.preview, panel)
    print("OK")


if __name__ == "__main__":
    main()
