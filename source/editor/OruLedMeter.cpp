#include "editor/OruLedMeter.h"

#include "editor/DrawLed.h"

namespace
{
constexpr float meterOffsetDb = 18.0f;                      // the meter reads 0 at -18 dB
constexpr std::array<float, 5> thresholds { -20.0f, -10.0f, -6.0f, -3.0f, 0.0f };

struct LedColours
{
    juce::uint32 on, off;
};

constexpr std::array<LedColours, OruLedMeter::numLeds> colours { {
    { 0xff05c549, 0xff0e331b },
    { 0xff05c549, 0xff0e331b },
    { 0xff05c549, 0xff0e331b },
    { 0xff05c549, 0xff0e331b },
    { 0xffcbcb04, 0xff4d4d13 },
    { 0xffce0a03, 0xff330b0a },
} };
} // namespace

bool OruLedMeter::updateLeds()
{
    const float dt = fade.elapsedSeconds (clockMs());

    const float v = levelDb + meterOffsetDb;
    bool changed = false;

    for (int i = 0; i < numLeds; ++i)
    {
        const float target = i < 5 ? (v >= thresholds[(size_t) i] ? 1.0f : 0.0f) : (clip ? 1.0f : 0.0f);
        changed = LedFade::step (ledLevels[(size_t) i], target, dt) || changed;
    }

    return changed;
}

void OruLedMeter::paint (juce::Graphics& g)
{
    for (int i = 0; i < numLeds; ++i)
        drawLed (g, { 40.0f + 38.0f * (float) i, 40.0f }, 32.0f,
                 juce::Colour (colours[(size_t) i].on), juce::Colour (colours[(size_t) i].off),
                 ledLevels[(size_t) i]);
}
