#include "editor/OruUpdateBadge.h"

#include <cmath>
#include <utility>

namespace veranto
{
namespace
{
constexpr float phaseStep = 0.12f; // radians per tick: about 52 ticks per pulse
constexpr float faintest = 0.55f; // opacity at the pulse's low point; 1 at its peak
} // namespace

OruUpdateBadge::OruUpdateBadge (juce::Image redLogo)
    : picture (std::move (redLogo))
{
}

void OruUpdateBadge::advance() noexcept
{
    phase += phaseStep;
    if (phase >= juce::MathConstants<float>::twoPi)
        phase -= juce::MathConstants<float>::twoPi;
}

bool OruUpdateBadge::takeVisibleChange() noexcept
{
    if (! picture.isValid())
        return false;

    // The renderer draws at the opacity's alpha byte, as a colour takes it.
    const int alpha = juce::Colours::black.withAlpha (opacity()).getAlpha();
    return std::exchange (lastPaintedAlpha, alpha) != alpha;
}

void OruUpdateBadge::paint (juce::Graphics& g, juce::Rectangle<float> logoArea) const
{
    if (! picture.isValid())
        return;

    g.setOpacity (opacity());
    g.drawImage (picture, logoArea, juce::RectanglePlacement::centred);
    g.setOpacity (1.0f);
}

float OruUpdateBadge::opacity() const noexcept
{
    return faintest + (1.0f - faintest) * (0.5f + 0.5f * std::sin (phase));
}
} // namespace veranto
