#include "editor/OruGrMeter.h"

#include "editor/DrawLed.h"

namespace
{
constexpr float fadeSeconds = 0.09f;
constexpr std::array<float, OruGrMeter::numLeds> thresholds { -3.0f, -6.0f, -9.0f, -12.0f };
} // namespace

bool OruGrMeter::updateLeds()
{
    const double now = clockMs();
    const float dt = hasTicked ? (float) juce::jlimit (0.0, 0.1, (now - lastTickMs) / 1000.0) : 1.0f / 30.0f;
    lastTickMs = now;
    hasTicked = true;

    bool changed = false;

    for (size_t i = 0; i < (size_t) numLeds; ++i)
    {
        const float target = gainReductionDb <= thresholds[i] ? 1.0f : 0.0f;
        auto& level = ledLevels[i];
        const float before = level;

        if (target > level)
            level = target;
        else if (target < level)
            level = juce::jmax (0.0f, level - dt / fadeSeconds);

        changed = changed || level != before;
    }

    return changed;
}

void OruGrMeter::paint (juce::Graphics& g)
{
    for (int i = 0; i < numLeds; ++i)
        drawLed (g, { 24.0f, 24.0f + 30.0f * (float) i }, 24.0f,
                 juce::Colour (0xffce0a03), juce::Colour (0xff330b0a), ledLevels[(size_t) i]);
}
