#pragma once

#include "editor/OruAlphaByte.h"
#include "editor/OruLedColours.h"

#include <juce_graphics/juce_graphics.h>

namespace veranto
{
// What a lamp at some level puts on the screen, in the bytes OruLedPainter paints from: the body's
// colour (dark towards lit) and the glow's alpha (0: no glow). Two levels with the same look draw
// the same pixels, so a lamp whose look stays needs no repaint.
struct OruLedLook
{
    static constexpr float glowThreshold = 0.02f; // no glow at or below this level
    static constexpr float glowAlphaAtFullLevel = 0.385f;

    juce::uint32 colourArgb = 0;
    juce::uint8 glowAlpha = 0;

    static OruLedLook of (const OruLedColours& colours, float level) noexcept
    {
        return { colours.dark().interpolatedWith (colours.lit(), level).getARGB(),
                 level > glowThreshold ? OruAlphaByte::of (level * glowAlphaAtFullLevel) : (juce::uint8) 0 };
    }

    juce::Colour colour() const noexcept { return juce::Colour (colourArgb); }

    bool operator== (const OruLedLook& other) const noexcept
    {
        return colourArgb == other.colourArgb && glowAlpha == other.glowAlpha;
    }
    bool operator!= (const OruLedLook& other) const noexcept { return ! (*this == other); }
};
} // namespace veranto
