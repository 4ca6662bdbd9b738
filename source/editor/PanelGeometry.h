#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>

// Where everything sits on the panel, in the canvas's 1200 x 900 design space (the pictures are
// drawn to that size, so these places are tied to the artwork). The canvas lays itself out from
// this table and the tests read it, so a control moved here moves everywhere.
namespace PanelGeometry
{
constexpr int designWidth = 1200;
constexpr int designHeight = 900;

//==============================================================================
// Knobs: square, centred on their printed scales, in the canvas's knob order IN_GAIN, OUT_GAIN,
// CUERPO, MADERA, FOCO, BRILLO, COMPRESOR.
constexpr int knobSize = 140;
constexpr std::array<juce::Point<int>, 7> knobCentres { {
    { 199, 389 }, { 997, 389 }, { 334, 588 }, { 510, 588 }, { 686, 588 }, { 863, 588 }, { 687, 389 },
} };

inline juce::Rectangle<int> knobBounds (std::size_t knob)
{
    return juce::Rectangle<int> (knobSize, knobSize).withCentre (knobCentres[knob]);
}

//==============================================================================
// Switches, lamps and meters.
inline const juce::Rectangle<int> inputSourceSelector { 366, 318, 150, 183 };
inline const juce::Rectangle<int> hpfLever { 99, 524, 46, 127 };
inline const juce::Rectangle<int> compRoutingLever { 641, 263, 92, 46 };
inline const juce::Rectangle<int> lpfLever { 1055, 524, 46, 127 };
inline const juce::Rectangle<int> footswitch { 169, 741, 89, 89 };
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
} // namespace PanelGeometry
