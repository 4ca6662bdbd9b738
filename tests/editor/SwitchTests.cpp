#include "editor/EditorTestSupport.h"
#include "editor/FootswitchButton.h"
#include "editor/OruCompRoutingSwitch.h"
#include "editor/OruInputSourceSwitch.h"
#include "editor/OruToggleSwitch.h"
#include "processor/ParameterIds.h"
#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

using editor_test::GestureCounter;
using editor_test::Press;

namespace
{
enum class Kind { toggle, routing, selector };

// The three parameter switches at the sizes the canvas gives them, on a fresh processor.
struct SwitchUnderTest
{
    SwitchUnderTest (Kind k, const char* id) : kind (k), parameter (*processor.apvts.getParameter (id))
    {
        switch (kind)
        {
            case Kind::toggle:   component = std::make_unique<OruToggleSwitch> (processor.apvts, id); component->setSize (46, 127); break;
            case Kind::routing:  component = std::make_unique<OruCompRoutingSwitch> (processor.apvts, id); component->setSize (92, 46); break;
            case Kind::selector: component = std::make_unique<OruInputSourceSwitch> (processor.apvts, id, juce::Image(), juce::Image(), juce::Image());
                                 component->setSize (150, 183); break;
        }
        component->setVisible (true);
    }

    int choice() const { return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue())); }
    juce::Point<float> centre() const { return component->getLocalBounds().getCentre().toFloat(); }

    VerantoAudioProcessor processor;
    Kind kind;
    juce::RangedAudioParameter& parameter;
    std::unique_ptr<juce::Component> component;
};

std::vector<int> clicks (SwitchUnderTest& s, int count)
{
    std::vector<int> choices;
    for (int i = 0; i < count; ++i)
    {
        editor_test::click (*s.component, s.centre());
        choices.push_back (s.choice());
    }
    return choices;
}
} // namespace

TEST (Switches, ClickStepsBounceAtTheEnds)
{
    struct Row { Kind kind; const char* id; std::vector<int> choices; };
    const std::vector<Row> rows {
        { Kind::toggle, ParamIds::hpfState, { 1, 0, 1, 2, 1, 0 } },     // starts at 2, direction -1
        { Kind::selector, ParamIds::inputSource, { 1, 0, 2, 0, 1 } },   // left, middle, right, middle, left
        { Kind::routing, ParamIds::compRouting, { 0, 1, 0 } },
    };

    for (const auto& row : rows)
    {
        SwitchUnderTest s (row.kind, row.id);
        GestureCounter gestures (s.parameter);
        EXPECT_EQ (clicks (s, (int) row.choices.size()), row.choices) << row.id;
        EXPECT_EQ (gestures.begins, (int) row.choices.size()) << row.id;
        EXPECT_EQ (gestures.ends, (int) row.choices.size()) << row.id;
    }

    // The selector's positions during the walk.
    SwitchUnderTest selector (Kind::selector, ParamIds::inputSource);
    auto& sel = static_cast<OruInputSourceSwitch&> (*selector.component);
    std::vector<int> positions;
    for (int i = 0; i < 5; ++i)
    {
        editor_test::click (sel, selector.centre());
        positions.push_back (sel.getPosition());
    }
    EXPECT_EQ (positions, (std::vector<int> { 0, 1, 2, 1, 0 }));
}

TEST (Switches, DragZonesClampBeyondTheEnds)
{
    struct Row { Kind kind; const char* id; juce::Point<float> to; int choice; };
    const Row rows[] = {
        // Lever 46 x 127: zones of (127 - 16) / 3 = 37 pixels from y = 8.
        { Kind::toggle, ParamIds::lpfState, { 23, -60 }, 0 },
        { Kind::toggle, ParamIds::lpfState, { 23, 44 }, 0 },
        { Kind::toggle, ParamIds::lpfState, { 23, 45 }, 1 },
        { Kind::toggle, ParamIds::lpfState, { 23, 81 }, 1 },
        { Kind::toggle, ParamIds::lpfState, { 23, 82 }, 2 },
        { Kind::toggle, ParamIds::lpfState, { -40, 400 }, 2 },
        // Lever 92 x 46: halves of (92 - 16) * 0.5 = 38 pixels from x = 8.
        { Kind::routing, ParamIds::compRouting, { -50, 23 }, 0 },
        { Kind::routing, ParamIds::compRouting, { 45, 23 }, 0 },
        { Kind::routing, ParamIds::compRouting, { 46, 23 }, 1 },
        { Kind::routing, ParamIds::compRouting, { 500, -30 }, 1 },
        // Selector 150 wide: thirds of 50 pixels; left "LINE 1" (1), middle "MIC" (0), right "LINE 2" (2).
        { Kind::selector, ParamIds::inputSource, { -30, 90 }, 1 },
        { Kind::selector, ParamIds::inputSource, { 49, 90 }, 1 },
        { Kind::selector, ParamIds::inputSource, { 50, 90 }, 0 },
        { Kind::selector, ParamIds::inputSource, { 100, 90 }, 2 },
        { Kind::selector, ParamIds::inputSource, { 400, 90 }, 2 },
    };

    for (const auto& row : rows)
    {
        SwitchUnderTest s (row.kind, row.id);
        // Start from a choice other than the expected one where possible, so the drag must move it.
        editor_test::hostSet (s.parameter, row.choice == 0 ? 1.0f : 0.0f);
        GestureCounter gestures (s.parameter);
        editor_test::pressDragRelease (*s.component, s.centre(), row.to);
        EXPECT_EQ (s.choice(), row.choice) << row.id << " to " << row.to.toString();
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

TEST (Switches, APressThatMovesAndReturnsIsADrag)
{
    struct Row { Kind kind; const char* id; juce::Point<float> from, away; int choice; };
    const Row rows[] = {
        // A click would step 2 -> 1; the drag leaves the zone under the pointer, 2.
        { Kind::toggle, ParamIds::hpfState, { 23, 100 }, { 23, 15 }, 2 },
        // A click would flip 1 -> 0.
        { Kind::routing, ParamIds::compRouting, { 70, 23 }, { 15, 23 }, 1 },
        // A click would step middle -> left ("LINE 1").
        { Kind::selector, ParamIds::inputSource, { 75, 90 }, { 10, 90 }, 0 },
    };

    for (const auto& row : rows)
    {
        SwitchUnderTest s (row.kind, row.id);
        GestureCounter gestures (s.parameter);
        Press (*s.component, row.from).drag (row.away).drag (row.from).release();
        EXPECT_EQ (s.choice(), row.choice) << row.id;
        EXPECT_EQ (gestures.changes, 2) << row.id << ": away and back, no click step";
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }

    // A drag event that reports no movement is not a drag: the release is a click.
    SwitchUnderTest s (Kind::toggle, ParamIds::hpfState);
    Press (*s.component, s.centre()).drag (s.centre()).release();
    EXPECT_EQ (s.choice(), 1);
}

TEST (Switches, OneGesturePerPress)
{
    for (auto kind : { Kind::toggle, Kind::routing, Kind::selector })
    {
        const char* id = kind == Kind::toggle ? ParamIds::hpfState
                       : kind == Kind::routing ? ParamIds::compRouting : ParamIds::inputSource;
        for (bool dragging : { false, true })
        {
            SwitchUnderTest s (kind, id);
            GestureCounter gestures (s.parameter);
            Press press (*s.component, s.centre());
            EXPECT_EQ (gestures.begins, 1);
            EXPECT_EQ (gestures.ends, 0);
            if (dragging)
                for (float y : { 0.0f, 200.0f, 0.0f, 200.0f })
                    press.drag ({ y * 0.8f - 20.0f, y });
            EXPECT_EQ (gestures.ends, 0) << "still held";
            press.release();
            EXPECT_EQ (gestures.begins, 1) << id << (dragging ? " drag" : " click");
            EXPECT_EQ (gestures.ends, 1) << id << (dragging ? " drag" : " click");
            EXPECT_GE (gestures.changes, 1);
        }
    }
}

TEST (Switches, DeadMarginOfTheLevers)
{
    struct Row { Kind kind; const char* id; juce::Rectangle<int> bounds; };
    const Row rows[] = {
        { Kind::toggle, ParamIds::hpfState, { 99, 524, 46, 127 } },
        { Kind::routing, ParamIds::compRouting, { 641, 263, 92, 46 } },
    };

    for (const auto& row : rows)
    {
        SwitchUnderTest s (row.kind, row.id);
        juce::Component parent;
        parent.setSize (1200, 900);
        parent.setVisible (true);
        parent.addAndMakeVisible (*s.component);
        s.component->setBounds (row.bounds);

        const auto b = row.bounds;
        const int midX = b.getCentreX(), midY = b.getCentreY();
        struct Probe { int x, y; bool reaches; };
        const Probe probes[] = {
            { b.getX() + 7, midY, false }, { b.getX() + 8, midY, true },
            { b.getRight() - 9, midY, true }, { b.getRight() - 8, midY, false },
            { midX, b.getY() + 7, false }, { midX, b.getY() + 8, true },
            { midX, b.getBottom() - 9, true }, { midX, b.getBottom() - 8, false },
            { b.getX(), b.getY(), false },
        };
        for (const auto& p : probes)
            EXPECT_EQ (parent.getComponentAt (p.x, p.y) == s.component.get(), p.reaches)
                << row.id << " at " << p.x << ", " << p.y;
    }

    // The selector takes the mouse everywhere in its bounds.
    SwitchUnderTest selector (Kind::selector, ParamIds::inputSource);
    EXPECT_TRUE (selector.component->hitTest (0, 0));
    EXPECT_TRUE (selector.component->hitTest (149, 182));
}

TEST (Switches, HostChangeMovesTheDisplayWithoutAClick)
{
    SwitchUnderTest lpf (Kind::toggle, ParamIds::lpfState);
    auto& lever = static_cast<OruToggleSwitch&> (*lpf.component);
    EXPECT_EQ (lever.getSelectedIndex(), 2);
    EXPECT_FLOAT_EQ (lever.getLeverPosition(), 1.0f);

    editor_test::hostSet (lpf.parameter, 0.0f);
    EXPECT_EQ (lever.getSelectedIndex(), 0);
    EXPECT_FLOAT_EQ (lever.getLeverPosition(), 0.0f);

    // The lever is drawn where the display says: the knob sits at the top of the slot.
    const auto image = editor_test::render (lever);
    EXPECT_GT (image.getPixelAt (23, 20).getBrightness(), 0.3f);
    EXPECT_LT (image.getPixelAt (23, 105).getBrightness(), 0.2f);

    // The click direction survives the host change: from the top it bounces down to 1.
    editor_test::click (lever, lpf.centre());
    EXPECT_EQ (lpf.choice(), 1);

    SwitchUnderTest routing (Kind::routing, ParamIds::compRouting);
    editor_test::hostSet (routing.parameter, 0.0f);
    EXPECT_FLOAT_EQ (static_cast<OruCompRoutingSwitch&> (*routing.component).getLeverPosition(), 0.0f);

    SwitchUnderTest selector (Kind::selector, ParamIds::inputSource);
    editor_test::hostSet (selector.parameter, 2.0f);
    EXPECT_EQ (static_cast<OruInputSourceSwitch&> (*selector.component).getPosition(), 2);

}

TEST (Switches, SelectorDrawsThePictureOfTheChoice)
{
    VerantoAudioProcessor processor;
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue };
    juce::Image pictures[3];
    for (int i = 0; i < 3; ++i)
    {
        pictures[i] = juce::Image (juce::Image::ARGB, 433, 434, true);
        juce::Graphics (pictures[i]).fillAll (colours[i]);
    }
    OruInputSourceSwitch selector (processor.apvts, ParamIds::inputSource, pictures[0], pictures[1], pictures[2]);
    selector.setSize (150, 183);
    auto& parameter = *processor.apvts.getParameter (ParamIds::inputSource);

    for (int choice : { 0, 1, 2 })
    {
        editor_test::hostSet (parameter, (float) choice);
        const auto image = editor_test::render (selector);
        EXPECT_EQ (image.getPixelAt (75, 91), colours[choice]);
        // Centred, aspect kept: 150 x ~150 in the middle of 183, so the top rows stay empty.
        EXPECT_EQ (image.getPixelAt (75, 5).getAlpha(), 0);
    }
}

TEST (Footswitch, LooksPressedOnlyWhileHeld)
{
    FootswitchButton footswitch ("Footswitch");
    footswitch.setSize (89, 89);
    EXPECT_EQ (footswitch.getName(), "Footswitch");

    auto paint = [&] (bool down)
    {
        juce::Image image (juce::Image::ARGB, 89, 89, true);
        juce::Graphics g (image);
        footswitch.paintButton (g, false, down);
        return image;
    };
    auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    const auto released = paint (false);
    const auto pressed = paint (true);
    EXPECT_TRUE (differs (released, pressed));

    footswitch.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (differs (released, paint (false))) << "the toggle state does not change the drawing";

    // Released cap radius 0.8 a = 35.6, pressed 0.74 a = 32.93: the rim between them changes.
    EXPECT_NE (released.getPixelAt (44, 44 + 34), pressed.getPixelAt (44, 44 + 34));
}
