#pragma once

#include "processor/Control.h"

#include <juce_graphics/juce_graphics.h>

namespace veranto
{
// Where things sit on the panel, in the canvas's 1200 x 900 design space (the pictures are drawn
// to that size, so these places are tied to the artwork). The controls' places are in the control
// table (Controls.h); here are the lamps, meters and printed areas around them. The canvas lays
// itself out from these, and veranto-controls exports them with the table for the artwork.
namespace OruPanelGeometry
{
constexpr int designWidth = 1200;
constexpr int designHeight = 900;

inline juce::Rectangle<int> placeOf (const Control& control)
{
    return { control.place.x, control.place.y, control.place.width, control.place.height };
}

//==============================================================================
// Lamps and meters.
inline const juce::Rectangle<int> bypassLed { 178, 685, 70, 70 };
inline const juce::Rectangle<int> inputMeter { 67, 242, 270, 80 };
inline const juce::Rectangle<int> outputMeter { 869, 242, 270, 80 };
inline const juce::Rectangle<int> grMeter { 761, 322, 48, 138 };

// Printed areas: the row of valve windows (where the glow lies) and the maker's logo (the
// button that turns the panel round or offers the update).
inline const juce::Rectangle<int> valveWindows { 452, 708, 296, 151 };
inline const juce::Rectangle<int> logo { 950, 769, 176, 89 };

//==============================================================================
// LEDs inside their components: the first LED's centre, the step to the next one, the diameter.
constexpr juce::Point<float> levelMeterFirstLed { 40.0f, 40.0f };
constexpr juce::Point<float> levelMeterLedStep { 38.0f, 0.0f };
constexpr float levelMeterLedDiameter = 32.0f;

constexpr juce::Point<float> grMeterFirstLed { 24.0f, 24.0f };
constexpr juce::Point<float> grMeterLedStep { 0.0f, 30.0f };
constexpr float grMeterLedDiameter = 24.0f;

// The bypass lamp sits in the middle of its component.
constexpr float bypassLedDiameter = 25.0f;
} // namespace OruPanelGeometry
} // namespace veranto
