/*
 * Tests the panel's lamps: the level and gain-reduction LED meters, the bypass lamp, the shared
 * LED painter and the level-to-alpha helper. The meters are driven by writing their public input
 * fields and then calling updateLeds with a time in milliseconds. That call returns whether any
 * LED level changed, and getLedLevels reads the result back. The fade tests advance a FakeClock
 * between calls, and the drawing tests render into images and classify the pixels.
 */
#include "editor/EditorTestSupport.h"
#include "editor/OruAlphaByte.h"
#include "editor/OruBypassLed.h"
#include "editor/OruGrMeter.h"
#include "editor/OruLedMeter.h"
#include "editor/OruLedPainter.h"
#include "editor/OruPanelGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace veranto;

namespace
{
// A settable clock for the lamps' time seam, in milliseconds.
struct FakeClock
{
    // Only the differences between successive updateLeds times drive the fade; the start value
    // leaves room for the clock to step backwards later.
    double ms = 1000.0;
};

// The ASSERT returns early on a size mismatch, so the loop never indexes past either vector; each
// LED must be within 0.005 of its expected level.
void expectLevels (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 0.005f) << what << ", LED " << i;
}
} // namespace

// Each row uses a fresh meter, so no fade carries over. -38 lights the first LED and -38.1 lights
// none, so that threshold is inclusive. Clip lights only the sixth LED, even at -100 dB.
TEST (Lamps, LevelMeterThresholds)
{
    struct Row
    {
        float levelDb;
        bool clip;
        std::vector<float> leds;
    };
    const Row rows[] = {
        { -18.0f, false, { 1, 1, 1, 1, 1, 0 } },  { -21.5f, false, { 1, 1, 1, 0, 0, 0 } },
        { -100.0f, false, { 0, 0, 0, 0, 0, 0 } }, { -38.0f, false, { 1, 0, 0, 0, 0, 0 } },
        { -38.1f, false, { 0, 0, 0, 0, 0, 0 } },  { -100.0f, true, { 0, 0, 0, 0, 0, 1 } },
    };

    for (const auto& row : rows)
    {
        OruLedMeter meter;
        meter.levelDb = row.levelDb;
        meter.clip = row.clip;
        // A fresh meter starts dark, so updateLeds should report a change exactly when the row
        // lights something.
        const bool anyLit = std::any_of (row.leds.begin(), row.leds.end(), [] (float v) { return v > 0; });
        EXPECT_EQ (meter.updateLeds (0.0), anyLit);
        expectLevels (meter.getLedLevels(), row.leds, juce::String (row.levelDb).toRawUTF8());
    }
}

TEST (Lamps, LevelMeterFadesOverElapsedTime)
{
    FakeClock clock;
    OruLedMeter meter;

    meter.levelDb = -10.0f;
    EXPECT_TRUE (meter.updateLeds (clock.ms));
    expectLevels (meter.getLedLevels(), { 1, 1, 1, 1, 1, 0 }, "lit");

    // Three 33 ms ticks: 1 - 0.033 / 0.09 each.
    meter.levelDb = -100.0f;
    // 33 ms of a 90 ms fade takes 0.3667 per tick: 1 becomes 0.6333, then 0.2667, and the third
    // step would reach -0.1 but stops at zero.
    for (float expected : { 0.6333f, 0.2667f, 0.0f })
    {
        clock.ms += 33.0;
        EXPECT_TRUE (meter.updateLeds (clock.ms));
        expectLevels (meter.getLedLevels(), { expected, expected, expected, expected, expected, 0 }, "fade");
    }
    // A fourth tick finds every LED already at zero, so there is nothing to report.
    clock.ms += 33.0;
    EXPECT_FALSE (meter.updateLeds (clock.ms)) << "nothing left to change";

    // A rise is instant whatever the time step.
    meter.levelDb = -18.0f;
    EXPECT_TRUE (meter.updateLeds (clock.ms));
    expectLevels (meter.getLedLevels(), { 1, 1, 1, 1, 1, 0 }, "rise");

    // A one-second gap is clamped to 0.1 s, which still fades a full LED out in one step.
    meter.levelDb = -100.0f;
    clock.ms += 1000.0;
    EXPECT_TRUE (meter.updateLeds (clock.ms));
    expectLevels (meter.getLedLevels(), { 0, 0, 0, 0, 0, 0 }, "gap");

    // A clock running backwards gives a zero step: nothing fades.
    meter.clip = true;
    // This lights the clip LED at full level. The clock then goes back 500 ms, and the LED must
    // stay at 1 with updateLeds returning false.
    meter.updateLeds (clock.ms);
    meter.clip = false;
    clock.ms -= 500.0;
    EXPECT_FALSE (meter.updateLeds (clock.ms));
    EXPECT_FLOAT_EQ (meter.getLedLevels()[5], 1.0f);
}

// -2.9 lights nothing and -3.0 lights one LED, so each threshold (-3, -6, -12) is reached
// inclusively, as -11.9 against -12 also shows.
TEST (Lamps, GainReductionMeter)
{
    struct Row
    {
        float grDb;
        std::vector<float> leds;
    };
    const Row rows[] = {
        { 0.0f, { 0, 0, 0, 0 } },  { -2.9f, { 0, 0, 0, 0 } },  { -3.0f, { 1, 0, 0, 0 } },
        { -6.0f, { 1, 1, 0, 0 } }, { -11.9f, { 1, 1, 1, 0 } }, { -12.0f, { 1, 1, 1, 1 } },
    };
    for (const auto& row : rows)
    {
        OruGrMeter meter;
        meter.gainReductionDb = row.grDb;
        meter.updateLeds (0.0);
        expectLevels (meter.getLedLevels(), row.leds, juce::String (row.grDb).toRawUTF8());
    }

    // The same elapsed-time fade as the level meter.
    FakeClock clock;
    OruGrMeter meter;
    meter.gainReductionDb = -12.0f;
    meter.updateLeds (clock.ms);
    meter.gainReductionDb = 0.0f;
    clock.ms += 33.0;
    EXPECT_TRUE (meter.updateLeds (clock.ms));
    // 1 - 33 / 90 = 0.6333 on all four LEDs, the same rate as the level meter.
    expectLevels (meter.getLedLevels(), { 0.6333f, 0.6333f, 0.6333f, 0.6333f }, "fade");
}

// updateFade takes no time, and each call is one step. Going red jumps straight to 1. Going back,
// each call subtracts 10/27: 1 becomes 17/27 (0.6296), then 7/27 (0.2593), then zero. A false
// return means the glow already matches the state.
TEST (Lamps, BypassLampRedAtOnceGreenAfterThreeCalls)
{
    OruBypassLed led;
    EXPECT_FALSE (led.updateFade()) << "starts green";

    led.bypassed = true;
    EXPECT_TRUE (led.updateFade());
    EXPECT_FLOAT_EQ (led.getGlow(), 1.0f);
    EXPECT_FALSE (led.updateFade());

    led.bypassed = false;
    for (float expected : { 0.6296296f, 0.2592592f, 0.0f })
    {
        EXPECT_TRUE (led.updateFade());
        EXPECT_NEAR (led.getGlow(), expected, 1e-5f);
    }
    EXPECT_FALSE (led.updateFade());
}

TEST (Lamps, GlowOnlyAboveTwoPercent)
{
    // A lamp of diameter 20 at (50, 50): its body ends 10 from the centre, the glow reaches 23.
    struct Row
    {
        float level;
        bool glow;
    };
    for (const auto& row : { Row { 0.0f, false }, Row { 0.02f, false }, Row { 0.5f, true }, Row { 1.0f, true } })
    {
        // The image starts fully transparent, so any alpha above zero was painted.
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            // The inner scope ends the Graphics before the pixels are read.
            juce::Graphics g (image);
            OruLedPainter::paint (g, { 50.0f, 50.0f }, 20.0f, OruLedColours::red, row.level);
        }
        // Both probes lie 14 from the centre, outside the body but inside the glow, so they see
        // only the glow.
        EXPECT_EQ (image.getPixelAt (50, 36).getAlpha() > 0, row.glow) << row.level;
        EXPECT_EQ (image.getPixelAt (64, 50).getAlpha() > 0, row.glow) << row.level;
        EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 255) << "the body is always drawn";
    }
}

TEST (Lamps, PaintedColoursAndPlaces)
{
    // A colour is classed red or green when that channel beats both others by more than 60. It is
    // classed yellow when red is bright, green is close to red and blue is well below.
    auto dominant = [] (juce::Colour c)
    {
        if (c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60)
            return 'r';
        if (c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 60)
            return 'g';
        if (c.getRed() > 100 && std::abs (c.getRed() - c.getGreen()) < 40 && c.getBlue() + 60 < c.getRed())
            return 'y';
        return '-';
    };
    const auto pixelAt = [] (const juce::Image& image, juce::Point<float> p)
    { return image.getPixelAt ((int) p.x, (int) p.y); };
    const auto ledCentre = [] (juce::Point<float> first, juce::Point<float> step, int led)
    { return first + step * (float) led; };

    // At 0 dB with clip, all six LEDs are lit, so each one shows its own colour.
    OruLedMeter meter;
    meter.setSize (OruPanelGeometry::inputMeter.getWidth(), OruPanelGeometry::inputMeter.getHeight());
    meter.levelDb = 0.0f;
    meter.clip = true;
    meter.updateLeds (0.0);
    const auto meterImage = editor_test::render (meter);
    const char expectedMeter[] = { 'g', 'g', 'g', 'g', 'y', 'r' };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (dominant (pixelAt (meterImage, ledCentre (OruPanelGeometry::levelMeterFirstLed,
                                                             OruPanelGeometry::levelMeterLedStep, i))),
                   expectedMeter[i])
            << "LED " << i;

    OruBypassLed led;
    led.setSize (OruPanelGeometry::bypassLed.getWidth(), OruPanelGeometry::bypassLed.getHeight());
    const auto ledMiddle = led.getLocalBounds().getCentre().toFloat();
    EXPECT_EQ (dominant (pixelAt (editor_test::render (led), ledMiddle)), 'g');
    led.bypassed = true;
    // One updateFade call is enough, because going red jumps the glow straight to full.
    led.updateFade();
    EXPECT_EQ (dominant (pixelAt (editor_test::render (led), ledMiddle)), 'r');

    OruGrMeter gr;
    gr.setSize (OruPanelGeometry::grMeter.getWidth(), OruPanelGeometry::grMeter.getHeight());
    gr.gainReductionDb = -6.0f;
    // -6 dB lights the first two LEDs, as in the threshold table.
    gr.updateLeds (0.0);
    const auto grImage = editor_test::render (gr);
    // Lit ones are bright red, unlit ones dark.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (pixelAt (grImage, ledCentre (OruPanelGeometry::grMeterFirstLed, OruPanelGeometry::grMeterLedStep, i))
                           .getRed()
                       > 150,
                   i < 2)
            << "GR LED " << i;
}

TEST (Lamps, AlphaByteOfALevel)
{
    struct Row
    {
        float level;
        int alpha;
    };
    for (const auto& row : { Row { -1.0f, 0 }, Row { 0.0f, 0 }, Row { 0.04f, 10 }, Row { 0.11f, 28 }, Row { 0.5f, 128 },
                             Row { 0.6f, 153 }, Row { 1.0f, 255 }, Row { 1.5f, 255 } })
        EXPECT_EQ (OruAlphaByte::of (row.level), row.alpha) << row.level;
}
