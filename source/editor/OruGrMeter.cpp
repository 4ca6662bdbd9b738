#include "editor/OruGrMeter.h"

#include "editor/DrawLed.h"

namespace
{
constexpr std::array<float, OruGrMeter::numLeds> thresholds { -3.0f, -6.0f, -9.0f, -12.0f };
} // namespace

bool OruGrMeter::updateLeds()
{
    const float dt = fade.elapsedSeconds (clockMs());

    bool changed = false;

    for (size_t i = 0; i < (size_t) numLeds; ++i)
    {
        const float target = gainReductionDb <= thresholds[i] ? 1.0f : 0.0f;
        changed = LedFade::step (ledLevels[i], target, dt) || changed;
    }

    return changed;
}

void OruGrMeter::paint (juce::Graphics& g)
{
    for (int i = 0; i < numLeds; ++i)
        drawLed (g, { 24.0f, 24.0f + 30.0f * (float) i }, 24.0f,
                 juce::Colour (0xffce0a03), juce::Colour (0xff330b0a), ledLevels[(size_t) i]);
}
