#pragma once

#include "editor/LedColours.h"
#include "editor/LedLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
// Draws one lamp: a soft glow when level > 0.02, a shaded body and a black rim.
// level 0 shows the dark colour, 1 the lit one; in between the two are interpolated.
void drawLed (juce::Graphics& g, juce::Point<float> centre, float diameter, const LedColours& colours, float level);

// The same lamp, from its look (LedLook::of the colours and level).
void drawLed (juce::Graphics& g, juce::Point<float> centre, float diameter, const LedLook& look);
} // namespace veranto
