/*
 * Builds a fixed-size editor whose timer flips one flag and repaints one area, so each tick
 * redraws it in the other colour.
 */
#include "MinimalEditor.h"

namespace veranto
{
MinimalEditor::MinimalEditor (juce::AudioProcessor& owner)
    : AudioProcessorEditor (owner)
{
    // Opaque, so nothing behind it is painted on each repaint.
    setOpaque (true);
    setSize (width, height);
    startTimer (timerIntervalMs);
}

MinimalEditor::~MinimalEditor() { stopTimer(); }

void MinimalEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (lighter ? 0xff3b2a18 : 0xff3b2410)); }

void MinimalEditor::timerCallback()
{
    lighter = ! lighter;
    repaint (repaintArea);
}
} // namespace veranto
