#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace veranto
{
namespace OruAlphaByte
{
// The alpha byte for a level: 0 at or below 0, 255 at or above 1, else the nearest byte with
// ties to even (the default rounding mode, as juce::roundToInt rounds too).
inline juce::uint8 of (float level) noexcept
{
    if (level <= 0.0f)
        return 0;
    if (level >= 1.0f)
        return 255;
    return (juce::uint8) std::nearbyint (level * 255.0f);
}
} // namespace OruAlphaByte
} // namespace veranto
