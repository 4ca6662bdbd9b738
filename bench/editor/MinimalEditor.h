#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace veranto
{
/** The least an animated plug-in editor does: a window the size of the panel's default, a 33 ms
    timer, and on every tick one repaint of an area the size of the panel's glow repaint area at
    that width, filled with a plain colour. The idle editor benchmark measures the panel against it.
*/
class MinimalEditor
    : public juce::AudioProcessorEditor
    , private juce::Timer
{
public:
    explicit MinimalEditor (juce::AudioProcessor& owner);
    ~MinimalEditor() override;

    void paint (juce::Graphics& g) override;

    // The panel's default window, and its glow repaint area (464 x 286 of the 1200 x 900
    // design units) at that size, placed where the panel's lies.
    static constexpr int width = 650, height = 487;
    static inline const juce::Rectangle<int> repaintArea { 199, 332, 252, 155 };
    static constexpr int timerIntervalMs = 33;

private:
    void timerCallback() override;

    bool lighter = false; // alternates, so that every repaint changes the pixels

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinimalEditor)
};
} // namespace veranto
