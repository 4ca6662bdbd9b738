/*
 * Tests the input-gain knob's mirror drag. A right press, or ctrl with the left button, drags
 * IN_GAIN and OUT_GAIN in opposite directions from their values at the press, scaled by dragPixels
 * and each pinned at its own ends. Other presses fall through to the ordinary slider drag, which
 * moves IN_GAIN alone through the attachment. A GestureCounter on each parameter checks that a
 * mirror drag opens one gesture per parameter and closes it on release, on hiding, on destruction
 * or on a new press.
 */
#include "common/ParameterIds.h"
#include "editor/EditorTestSupport.h"
#include "editor/OruMirrorDragKnob.h"
#include "processor/Control.h"
#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

using namespace veranto;

using editor_test::GestureCounter;
using editor_test::Press;

namespace
{
// Base button states; the rows add keys to these with withFlags.
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

// The input-gain knob as the canvas sets it up: attached to IN_GAIN, then given its two parameters.
struct MirrorKnobFixture
{
    // With giveParameters false, the knob has no mirror parameters, so right presses should reach
    // the slider instead.
    explicit MirrorKnobFixture (bool giveParameters = true)
        : inGain (*processor.apvts.getParameter (ParamIds::inGain))
        , outGain (*processor.apvts.getParameter (ParamIds::outGain))
        , knob (std::make_unique<OruMirrorDragKnob>())
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob->setBounds (129, 319, Control::knobSize, Control::knobSize); // where the panel puts it
        knob->setVisible (true);
        // No undo manager is used; from here on, the knob's value tracks IN_GAIN.
        attachment = std::make_unique<juce::SliderParameterAttachment> (inGain, *knob, nullptr);
        if (giveParameters)
            knob->setMirrorParameters (&inGain, &outGain);
    }

    ~MirrorKnobFixture() { destroyKnob(); }

    // Also called mid-test to destroy the knob during an open drag; the later call from the
    // destructor finds both pointers empty and does nothing.
    void destroyKnob()
    {
        attachment.reset(); // the attachment refers to the knob
        knob.reset();
    }

    // This is declared first because the parameter references and gesture counters bind into its
    // apvts, and members are initialised in declaration order.
    VerantoAudioProcessor processor;
    juce::RangedAudioParameter& inGain;
    juce::RangedAudioParameter& outGain;
    GestureCounter inGestures { inGain }, outGestures { outGain };
    std::unique_ptr<OruMirrorDragKnob> knob;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

// The middle of the knob, in its own coordinates.
constexpr juce::Point<float> start { Control::knobSize * 0.5f, Control::knobSize * 0.5f };
} // namespace

// Shift or alt added to a right press still starts a mirror drag.
TEST (MirrorDragKnob, MovesBothGainsAgainstEachOther)
{
    struct Row
    {
        const char* what;
        juce::ModifierKeys mods;
    };
    const Row rows[] = {
        { "right", right },
        { "right + shift", right.withFlags (juce::ModifierKeys::shiftModifier) },
        { "right + alt", right.withFlags (juce::ModifierKeys::altModifier) },
        { "ctrl + left", left.withFlags (juce::ModifierKeys::ctrlModifier) },
    };

    for (const auto& row : rows)
    {
        MirrorKnobFixture f;
        Press press (*f.knob, start, row.mods);
        EXPECT_TRUE (f.knob->isMirrorDragging()) << row.what;

        // 25 pixels up moves each normalised value by 0.1, which is 250 pixels for the whole
        // range. Over the ±24 dB span, 0.6 is +4.8 dB and 0.4 is -4.8 dB.
        press.drag ({ start.x + 40.0f, start.y - 25.0f }); // horizontal movement is ignored
        EXPECT_NEAR (f.inGain.getValue(), 0.6f, 1e-4f) << row.what;
        EXPECT_NEAR (f.outGain.getValue(), 0.4f, 1e-4f) << row.what;
        EXPECT_NEAR (f.inGain.convertFrom0to1 (f.inGain.getValue()), 4.8f, 1e-3f);
        EXPECT_NEAR (f.outGain.convertFrom0to1 (f.outGain.getValue()), -4.8f, 1e-3f);
        EXPECT_NEAR (f.knob->getValue(), 4.8, 1e-3) << "the knob follows IN_GAIN through its attachment";

        press.drag (start); // values come from the press, not accumulated
        EXPECT_NEAR (f.inGain.getValue(), 0.5f, 1e-4f);
        EXPECT_NEAR (f.outGain.getValue(), 0.5f, 1e-4f);

        press.release();
        EXPECT_FALSE (f.knob->isMirrorDragging());
        // Two drag moves still make just one begin and one end on each parameter.
        for (auto* g : { &f.inGestures, &f.outGestures })
        {
            EXPECT_EQ (g->begins, 1) << row.what;
            EXPECT_EQ (g->ends, 1) << row.what;
        }
    }
}

// With dragPixels 500, 25 pixels is 0.05. In the pinned rows, one parameter stops at 0 or 1 while
// the other still moves the full 0.1. A 1000-pixel drag would be 4.0 at 250 pixels, so both
// parameters hit their ends.
TEST (MirrorDragKnob, ScalesWithDragPixelsAndPinsAtTheEnds)
{
    struct Row
    {
        float inDb, outDb, dragPixels, up;
        float inNorm, outNorm;
    };
    const Row rows[] = {
        { 0.0f, 0.0f, 500.0f, 25.0f, 0.55f, 0.45f },
        { 0.0f, -24.0f, 250.0f, 25.0f, 0.6f, 0.0f }, // OUT_GAIN pinned at its bottom, IN_GAIN moves
        { 24.0f, 0.0f, 250.0f, 25.0f, 1.0f, 0.4f }, // IN_GAIN pinned at its top, OUT_GAIN moves
        { 0.0f, 24.0f, 250.0f, -25.0f, 0.4f, 1.0f },
        { 0.0f, 0.0f, 250.0f, 1000.0f, 1.0f, 0.0f }, // far beyond both ends
    };

    for (const auto& row : rows)
    {
        MirrorKnobFixture f;
        // Sets the starting dB values through the host path before the press, since the drag works
        // from the values at the press.
        f.inGain.setValueNotifyingHost (f.inGain.convertTo0to1 (row.inDb));
        f.outGain.setValueNotifyingHost (f.outGain.convertTo0to1 (row.outDb));
        f.knob->dragPixels = row.dragPixels;

        Press (*f.knob, start, right).drag ({ start.x, start.y - row.up }).release();
        EXPECT_NEAR (f.inGain.getValue(), row.inNorm, 1e-4f) << row.inDb << "/" << row.outDb;
        EXPECT_NEAR (f.outGain.getValue(), row.outNorm, 1e-4f) << row.inDb << "/" << row.outDb;
    }
}

TEST (MirrorDragKnob, OtherPressesGoToTheSlider)
{
    struct Row
    {
        const char* what;
        bool giveParameters;
        juce::ModifierKeys mods;
    };
    const Row rows[] = {
        { "left without ctrl", true, left },
        { "right before setMirrorParameters", false, right },
    };

    for (const auto& row : rows)
    {
        MirrorKnobFixture f (row.giveParameters);
        Press press (*f.knob, start, row.mods);
        EXPECT_FALSE (f.knob->isMirrorDragging()) << row.what;
        press.drag ({ start.x, start.y - 25.0f });
        press.release();

        // The slider's own vertical drag (250 pixels per full turn by default) moved IN_GAIN alone.
        EXPECT_NEAR (f.inGain.getValue(), 0.6f, 1e-3f) << row.what;
        // OUT_GAIN is exactly untouched and no gesture opened on it.
        EXPECT_FLOAT_EQ (f.outGain.getValue(), 0.5f) << row.what;
        EXPECT_EQ (f.inGestures.begins, 1) << row.what;
        EXPECT_EQ (f.inGestures.ends, 1) << row.what;
        EXPECT_EQ (f.outGestures.begins, 0) << row.what;
    }
}

// A drag opened by a press must be closed on each parameter exactly once, however it ends.
TEST (MirrorDragKnob, GesturesClosedOnHidingDestructionAndNewPress)
{
    enum class Ending
    {
        hide,
        destroy,
        newPress
    };
    for (auto ending : { Ending::hide, Ending::destroy, Ending::newPress })
    {
        MirrorKnobFixture f;
        {
            Press press (*f.knob, start, right);
            press.drag ({ start.x, start.y - 10.0f });
            EXPECT_EQ (f.inGestures.ends, 0);

            switch (ending)
            {
                case Ending::hide:
                    f.knob->setVisible (false);
                    EXPECT_FALSE (f.knob->isMirrorDragging());
                    press.release(); // reaches the slider, which has nothing open
                    break;
                case Ending::destroy: f.destroyKnob(); break;
                case Ending::newPress:
                    Press (*f.knob, start, right).release(); // closes the old drag, then opens and closes its own
                    EXPECT_EQ (f.inGestures.begins, 2);
                    EXPECT_EQ (f.outGestures.begins, 2);
                    break;
            }
        }

        // The new press runs a second complete drag of its own, so that case counts two of each.
        const int expected = ending == Ending::newPress ? 2 : 1;
        for (auto* g : { &f.inGestures, &f.outGestures })
        {
            EXPECT_EQ (g->begins, expected) << (int) ending;
            EXPECT_EQ (g->ends, expected) << (int) ending;
        }
    }
}
