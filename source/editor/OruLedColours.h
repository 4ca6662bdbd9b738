#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veranto
{
// The colours of one lamp: lit, and dark (what shows at level 0). Every lamp of the panel takes
// one of the sets below.
struct OruLedColours
{
    juce::uint32 litArgb;
    juce::uint32 darkArgb;

    juce::Colour lit() const noexcept { return juce::Colour (litArgb); }
    juce::Colour dark() const noexcept { return juce::Colour (darkArgb); }

    static const OruLedColours green;
    static const OruLedColours yellow;
    static const OruLedColours red;

    // The bypass lamp is never dark: green while the plug-in is active, red while bypassed.
    static const OruLedColours bypass;
};

constexpr OruLedColours OruLedColours::green { 0xff05c549, 0xff0e331b };
constexpr OruLedColours OruLedColours::yellow { 0xffcbcb04, 0xff4d4d13 };
constexpr OruLedColours OruLedColours::red { 0xffce0a03, 0xff330b0a };
constexpr OruLedColours OruLedColours::bypass { OruLedColours::red.litArgb, OruLedColours::green.litArgb };
} // namespace veranto
