#pragma once

#include "editor/OruLedColours.h"
#include "editor/OruLedLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
namespace OruLedPainter
{
// Draws one lamp: a soft glow when level > 0.02, a shaded body and a black rim.
// level 0 shows the dark colour, 1 the lit one; in between the two are interpolated.
void paint (juce::Graphics& g, juce::Point<float> centre, float diameter, const OruLedColours& colours, float level);

// The same lamp, from its look (OruLedLook::of the colours and level).
void paint (juce::Graphics& g, juce::Point<float> centre, float diameter, const OruLedLook& look);
} // namespace OruLedPainter
} // namespace veranto
