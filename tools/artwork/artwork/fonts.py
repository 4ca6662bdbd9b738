"""The Debian fonts the lettering uses, a check that fontconfig really resolves to them, and
text drawn as cairo outlines (with tracking, centred on the capital height)."""

import subprocess
import sys

import cairo

FONT_SANS = "Roboto Condensed"              # fonts-roboto-unhinted
FONT_SANS_LIGHT = "Roboto Condensed Light"  # fonts-roboto-unhinted
FONT_SCRIPT = "Dancing Script"              # fonts-dancingscript
FONT_FILES = (  # what fontconfig must resolve each family to
    ((FONT_SANS, "bold"), "RobotoCondensed-Bold"),
    ((FONT_SANS, "regular"), "RobotoCondensed-Regular"),
    ((FONT_SANS_LIGHT, "regular"), "RobotoCondensed-Light"),
    ((FONT_SCRIPT, "regular"), "DancingScript"),
)


def check_fonts():
    """Exits when a family resolves to another file, so a missing font package cannot
    silently change the lettering."""
    for (family, style), expect in FONT_FILES:
        pattern = family + (":bold" if style == "bold" else "")
        try:
            out = subprocess.run(["fc-match", "-f", "%{file}", pattern],
                                 capture_output=True, text=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError) as e:
            sys.exit(f"fc-match failed ({e}); install fontconfig")
        if expect not in out:
            sys.exit(f"font '{pattern}' resolves to '{out}', expected {expect}: "
                     "install the Debian font packages listed in README.md")


def set_font(ctx, family, size, bold=False):
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)


def text_width(ctx, s, tracking=0.0):
    return sum(ctx.text_extents(ch).x_advance for ch in s) + tracking * (len(s) - 1)


def text_path(ctx, s, x, y, size, family=FONT_SANS, bold=True, tracking=0.0,
              align="center", cap_centre=True):
    """Adds the outline of `s` to the current path.

    x is the centre (or left / right end) of the advance width; y is the middle
    of the capital height when cap_centre, else the baseline."""
    set_font(ctx, family, size, bold)
    width = text_width(ctx, s, tracking)
    if align == "center":
        x0 = x - width / 2
    elif align == "right":
        x0 = x - width
    else:
        x0 = x
    cap = ctx.text_extents("H").height
    base = y + cap / 2 if cap_centre else y
    for ch in s:
        ctx.move_to(x0, base)
        ctx.text_path(ch)
        x0 += ctx.text_extents(ch).x_advance + tracking
    return width


def fill_text(ctx, *args, **kw):
    """Fills the text outline of text_path in the current source; returns its width."""
    w = text_path(ctx, *args, **kw)
    ctx.fill()
    return w
