#include "editor/EditorTestSupport.h"
#include "editor/OruKnobLookAndFeel.h"
#include "processor/Control.h"

#include <gtest/gtest.h>

using namespace veranto;

using editor_test::near;

namespace
{
constexpr float knobCentre = Control::knobSize * 0.5f;
constexpr float radius = OruKnobLookAndFeel::knobRadius;

// A knob of the panel's size set up as the canvas sets its knobs, rendered at the given position.
struct RenderedKnob
{
    RenderedKnob (juce::Colour fill, float position,
                  std::initializer_list<std::pair<const char*, juce::var>> props = {})
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
        for (auto& [name, value] : props)
            slider.getProperties().set (name, value);
        slider.setRange (0.0, 1.0);
        slider.setValue (position, juce::dontSendNotification);
        slider.setBounds (0, 0, Control::knobSize, Control::knobSize);
        slider.setVisible (true);
        image = editor_test::render (slider);
    }

    ~RenderedKnob() { slider.setLookAndFeel (nullptr); }

    // The pixel that holds the point at angle a (radians clockwise from 12 o'clock) and distance rho.
    static juce::Point<int> pixelAt (float angle, float rho)
    {
        return { (int) std::floor (knobCentre + rho * std::sin (angle)),
                 (int) std::floor (knobCentre - rho * std::cos (angle)) };
    }

    // The pixel at angle a (radians clockwise from 12 o'clock) and distance rho from the centre.
    juce::Colour at (float angle, float rho) const
    {
        const auto p = pixelAt (angle, rho);
        return image.getPixelAt (p.x, p.y);
    }

    OruKnobLookAndFeel lookAndFeel;
    juce::Slider slider;
    juce::Image image;
};

bool isPointerRed (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 80 && c.getBlue() < 80; }
} // namespace

TEST (KnobLookAndFeel, BodyColoursOfTheTwoFills)
{
    struct Row
    {
        juce::uint32 fill;
        juce::uint32 light;
    };
    const Row rows[] = {
        { 0xffdedbd6, 0xffe9e7e4 /* 233, 231, 228 */ },
        { 0xff4042bd, 0xff8385d4 /* 131, 133, 212 */ },
    };

    for (const auto& row : rows)
    {
        const juce::Colour fill (row.fill);
        EXPECT_EQ (OruKnobLookAndFeel::lightColourFor (fill), juce::Colour (row.light));

        // On the rendered knob (spot off): just inside the upper-left rim the body is the light
        // colour, barely moved toward the plain fill (the gradient starts 0.05 R outside the rim
        // and spans 2.1 R).
        RenderedKnob knob (fill, 0.5f, { { "specularAlpha", 0.0 } });
        const float rho = 0.96f * radius;
        const auto expected = juce::Colour (row.light).interpolatedWith (fill, (1.05f - 0.96f) / 2.1f);
        EXPECT_TRUE (near (knob.at (OruKnobLookAndFeel::lightDirection, rho), expected, 2))
            << knob.at (OruKnobLookAndFeel::lightDirection, rho).toDisplayString (true);
        // The opposite rim is nearly the plain fill.
        const auto plain = juce::Colour (row.light).interpolatedWith (fill, (1.05f + 0.96f) / 2.1f);
        EXPECT_TRUE (near (knob.at (OruKnobLookAndFeel::oppositeDirection, rho), plain, 2));
    }
}

TEST (KnobLookAndFeel, SpecularSpotAlpha)
{
    // At the spot's centre the body is blended toward white by the spot's alpha byte:
    // spot = body + (255 - body) * alpha / 255, with the body read from a knob without a spot.
    const float a = OruKnobLookAndFeel::lightDirection, rho = 0.42f * radius;
    const float body = RenderedKnob (juce::Colours::black, 0.0f, { { "specularAlpha", 0.0 } }).at (a, rho).getRed();

    // The renderer samples at pixel centres, which lie up to 0.7 px from the spot's centre;
    // the spot's gradient spans 0.53 R, so allow for that offset. Blending over a grey body
    // (8-bit arithmetic, the gradient's lookup table) adds a few units of rounding.
    const auto pixel = RenderedKnob::pixelAt (a, rho).toFloat() + juce::Point<float> (0.5f, 0.5f);
    const float offset = pixel.getDistanceFrom ({ knobCentre + rho * std::sin (a), knobCentre - rho * std::cos (a) });
    const float reach = 1.0f - offset / (0.53f * radius);

    struct Row
    {
        juce::var specularAlpha;
        int alpha;
    };
    const Row rows[] = { { juce::var(), 153 }, { 1.5, 255 }, { -1.0, 0 }, { 0.25, 64 } };
    for (const auto& row : rows)
    {
        RenderedKnob knob (juce::Colours::black, 0.0f);
        if (! row.specularAlpha.isVoid())
        {
            knob.slider.getProperties().set ("specularAlpha", row.specularAlpha);
            knob.image = editor_test::render (knob.slider);
        }

        const auto spot = knob.at (a, rho);
        EXPECT_NEAR (spot.getRed(), body + (255.0f - body) * (float) row.alpha * reach / 255.0f, 3.0f)
            << row.specularAlpha.toString();
        EXPECT_EQ (spot.getAlpha(), 255);
    }
}

TEST (KnobLookAndFeel, PointerAngle)
{
    const float degree = juce::MathConstants<float>::pi / 180.0f;
    struct Row
    {
        float position;
        float angleDegrees;
    };
    const Row rows[] = { { 0.0f, -144.0f }, { 0.5f, 0.0f }, { 1.0f, 144.0f } };

    for (const auto& row : rows)
    {
        RenderedKnob knob (juce::Colour (0xffdedbd6), row.position);

        // The framework's default arc, which the canvas keeps.
        const auto arc = knob.slider.getRotaryParameters();
        EXPECT_FLOAT_EQ (arc.startAngleRadians, 1.2f * juce::MathConstants<float>::pi);
        EXPECT_FLOAT_EQ (arc.endAngleRadians, 2.8f * juce::MathConstants<float>::pi);

        const float a = row.angleDegrees * degree;
        for (float rho : { 0.65f * radius, 0.83f * radius, 1.03f * radius })
            EXPECT_TRUE (isPointerRed (knob.at (a, rho))) << row.position << " at " << rho;

        EXPECT_FALSE (isPointerRed (knob.at (a, 0.5f * radius))) << "pointer starts at 0.6 R";
        EXPECT_FALSE (isPointerRed (knob.at (a, 1.1f * radius))) << "pointer tip at 1.06 R";
        EXPECT_FALSE (isPointerRed (knob.at (a + 20.0f * degree, 0.83f * radius)));
        EXPECT_FALSE (isPointerRed (knob.at (a - 20.0f * degree, 0.83f * radius)));
    }
}
