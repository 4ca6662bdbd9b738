#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veranto
{
/** The maker's logo in red, drawn over the printed white one while an update is offered,
    pulsing between opacity 0.55 and 1.0 (about 1.7 s per pulse at the canvas's 33 ms ticks).
*/
class OruUpdateBadge
{
public:
    explicit OruUpdateBadge (juce::Image redLogo);

    // One timer tick of the pulse.
    void advance() noexcept;

    // True when the pulse's opacity, as painted (a byte), changed since it was last painted; it
    // then counts as painted.
    bool takeVisibleChange() noexcept;

    // Fitted into the printed logo's area, keeping its proportions; nothing when the picture is missing.
    void paint (juce::Graphics& g, juce::Rectangle<float> logoArea) const;

private:
    float opacity() const noexcept;

    juce::Image picture;
    float phase = 0.0f; // radians
    int lastPaintedAlpha = -1; // none yet
};
} // namespace veranto
