#include "common/ParameterIds.h"
#include "editor/EditorTestSupport.h"
#include "editor/OruFootswitchButton.h"
#include "editor/OruInputSourceSwitch.h"
#include "editor/OruLeverSwitch.h"
#include "editor/OruPanelGeometry.h"
#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace veranto;

using editor_test::GestureCounter;
using editor_test::Press;

namespace
{
enum class Kind
{
    threeWay,
    twoWay,
    selector
};

// Where the panel places them (as the artwork prints them).
const juce::Rectangle<int> threeWayLeverBounds { 99, 524, 46, 127 };
const juce::Rectangle<int> twoWayLeverBounds { 641, 263, 92, 46 };
const juce::Rectangle<int> selectorBounds { 366, 318, 150, 183 };

// The three parameter switches as the canvas builds and places them, on a fresh processor.
struct SwitchUnderTest
{
    SwitchUnderTest (Kind k, const char* id)
        : kind (k)
        , parameter (*processor.apvts.getParameter (id))
    {
        switch (kind)
        {
            case Kind::threeWay:
                component = std::make_unique<OruLeverSwitch> (processor.apvts, id, OruLeverSwitch::Kind::threeWay);
                bounds = threeWayLeverBounds;
                break;
            case Kind::twoWay:
                component = std::make_unique<OruLeverSwitch> (processor.apvts, id, OruLeverSwitch::Kind::twoWay);
                bounds = twoWayLeverBounds;
                break;
            case Kind::selector:
                component = std::make_unique<OruInputSourceSwitch> (processor.apvts, id, juce::Image(), juce::Image(),
                                                                    juce::Image());
                bounds = selectorBounds;
                break;
        }
        component->setSize (bounds.getWidth(), bounds.getHeight());
        component->setVisible (true);
    }

    int choice() const { return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue())); }
    juce::Point<float> centre() const { return component->getLocalBounds().getCentre().toFloat(); }

    // The travel the zones divide: inside the dead margin of a lever, the whole selector.
    bool vertical() const { return kind == Kind::threeWay; }
    int travelStart() const { return kind == Kind::selector ? 0 : OruLeverSwitch::margin; }
    int travelLength() const { return (vertical() ? bounds.getHeight() : bounds.getWidth()) - 2 * travelStart(); }
    int numPositions() const { return kind == Kind::twoWay ? 2 : 3; }
    int zoneLength() const { return travelLength() / numPositions(); }

    // The point at `along` on the travel axis, `across` from the middle across it.
    juce::Point<float> pointAlong (int along, int across = 0) const
    {
        const auto middle = component->getLocalBounds().getCentre();
        return (vertical() ? juce::Point<int> (middle.x + across, along) : juce::Point<int> (along, middle.y + across))
            .toFloat();
    }
    juce::Point<float> middleOfZone (int position) const
    {
        return pointAlong (travelStart() + position * zoneLength() + zoneLength() / 2);
    }

    // Positions are left to right or top to bottom; only the selector shows its choices out of order.
    int choiceAt (int position) const
    {
        return kind == Kind::selector ? std::vector<int> { 1, 0, 2 }[(size_t) position] : position;
    }

    VerantoAudioProcessor processor;
    Kind kind;
    juce::RangedAudioParameter& parameter;
    std::unique_ptr<juce::Component> component;
    juce::Rectangle<int> bounds;
};

struct SwitchKind
{
    Kind kind;
    const char* id;
};
const SwitchKind allKinds[] = {
    { Kind::threeWay, ParamIds::lpfState },
    { Kind::twoWay, ParamIds::compRouting },
    { Kind::selector, ParamIds::inputSource },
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
    struct Row
    {
        Kind kind;
        const char* id;
        std::vector<int> choices;
    };
    const std::vector<Row> rows {
        { Kind::threeWay, ParamIds::hpfState, { 1, 0, 1, 2, 1, 0 } }, // starts at 2, direction -1
        { Kind::selector, ParamIds::inputSource, { 1, 0, 2, 0, 1 } }, // left, middle, right, middle, left
        { Kind::twoWay, ParamIds::compRouting, { 0, 1, 0 } },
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
    // Zones are equal parts of the travel (inside the levers' dead margin): each zone's first and
    // last pixel, and points far beyond either end, off to the side as well.
    for (const auto& [kind, id] : allKinds)
    {
        SwitchUnderTest probe (kind, id);
        struct Row
        {
            int along;
            int position;
            int across;
        };
        std::vector<Row> rows { { -60, 0, -200 }, { 500, probe.numPositions() - 1, 200 } };
        for (int position = 0; position < probe.numPositions(); ++position)
        {
            const int first = probe.travelStart() + position * probe.zoneLength();
            rows.push_back ({ first, position, 0 });
            rows.push_back ({ first + probe.zoneLength() - 1, position, 0 });
        }

        for (const auto& row : rows)
        {
            SwitchUnderTest s (kind, id);
            const int expected = s.choiceAt (row.position);
            // Start from another choice, so the drag must move it.
            editor_test::hostSet (s.parameter, expected == 0 ? 1.0f : 0.0f);
            GestureCounter gestures (s.parameter);
            editor_test::pressDragRelease (*s.component, s.centre(), s.pointAlong (row.along, row.across));
            EXPECT_EQ (s.choice(), expected) << id << " dragged to " << row.along;
            EXPECT_EQ (gestures.begins, 1);
            EXPECT_EQ (gestures.ends, 1);
        }
    }
}

TEST (Switches, APressThatMovesAndReturnsIsADrag)
{
    // Pressed in the last zone (the middle one for the selector), dragged away to the first and
    // back: a click would have stepped, the drag leaves the zone under the pointer.
    for (const auto& [kind, id] : allKinds)
    {
        SwitchUnderTest s (kind, id);
        const int pressed = kind == Kind::selector ? 1 : s.numPositions() - 1;
        const auto from = s.middleOfZone (pressed);
        GestureCounter gestures (s.parameter);
        Press (*s.component, from).drag (s.middleOfZone (0)).drag (from).release();
        EXPECT_EQ (s.choice(), s.choiceAt (pressed)) << id;
        EXPECT_EQ (gestures.changes, 2) << id << ": away and back, no click step";
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }

    // A drag event that reports no movement is not a drag: the release is a click.
    SwitchUnderTest s (Kind::threeWay, ParamIds::hpfState);
    Press (*s.component, s.centre()).drag (s.centre()).release();
    EXPECT_EQ (s.choice(), 1);
}

TEST (Switches, OneGesturePerPress)
{
    for (const auto& [kind, id] : allKinds)
    {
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
    constexpr int margin = OruLeverSwitch::margin;
    for (const auto& [kind, id] :
         { SwitchKind { Kind::threeWay, ParamIds::hpfState }, SwitchKind { Kind::twoWay, ParamIds::compRouting } })
    {
        SwitchUnderTest s (kind, id);
        juce::Component parent;
        parent.setSize (OruPanelGeometry::designWidth, OruPanelGeometry::designHeight);
        parent.setVisible (true);
        parent.addAndMakeVisible (*s.component);
        s.component->setBounds (s.bounds);

        const auto b = s.bounds;
        const int midX = b.getCentreX(), midY = b.getCentreY();
        struct Probe
        {
            int x, y;
            bool reaches;
        };
        const Probe probes[] = {
            { b.getX() + margin - 1, midY, false },
            { b.getX() + margin, midY, true },
            { b.getRight() - margin - 1, midY, true },
            { b.getRight() - margin, midY, false },
            { midX, b.getY() + margin - 1, false },
            { midX, b.getY() + margin, true },
            { midX, b.getBottom() - margin - 1, true },
            { midX, b.getBottom() - margin, false },
            { b.getX(), b.getY(), false },
        };
        for (const auto& p : probes)
            EXPECT_EQ (parent.getComponentAt (p.x, p.y) == s.component.get(), p.reaches)
                << id << " at " << p.x << ", " << p.y;
    }

    // The selector takes the mouse everywhere in its bounds.
    SwitchUnderTest selector (Kind::selector, ParamIds::inputSource);
    EXPECT_TRUE (selector.component->hitTest (0, 0));
    EXPECT_TRUE (selector.component->hitTest (selector.bounds.getWidth() - 1, selector.bounds.getHeight() - 1));
}

TEST (Switches, HostChangeMovesTheDisplayWithoutAClick)
{
    SwitchUnderTest lpf (Kind::threeWay, ParamIds::lpfState);
    auto& lever = static_cast<OruLeverSwitch&> (*lpf.component);
    EXPECT_EQ (lever.getPosition(), 2);
    EXPECT_FLOAT_EQ (lever.getLeverTravel(), 1.0f);

    editor_test::hostSet (lpf.parameter, 0.0f);
    EXPECT_EQ (lever.getPosition(), 0);
    EXPECT_FLOAT_EQ (lever.getLeverTravel(), 0.0f);

    // The lever is drawn where the display says: the knob sits at the top of the slot.
    const auto image = editor_test::render (lever);
    const auto top = lpf.middleOfZone (0).toInt(), bottom = lpf.middleOfZone (2).toInt();
    EXPECT_GT (image.getPixelAt (top.x, top.y).getBrightness(), 0.3f);
    EXPECT_LT (image.getPixelAt (bottom.x, bottom.y).getBrightness(), 0.2f);

    // The click direction survives the host change: from the top it bounces down to 1.
    editor_test::click (lever, lpf.centre());
    EXPECT_EQ (lpf.choice(), 1);

    SwitchUnderTest routing (Kind::twoWay, ParamIds::compRouting);
    editor_test::hostSet (routing.parameter, 0.0f);
    EXPECT_FLOAT_EQ (static_cast<OruLeverSwitch&> (*routing.component).getLeverTravel(), 0.0f);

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
    const auto bounds = selectorBounds;
    selector.setSize (bounds.getWidth(), bounds.getHeight());
    auto& parameter = *processor.apvts.getParameter (ParamIds::inputSource);

    // Centred with its aspect kept: the nearly square picture fills the width, in the middle of
    // the taller selector, so a band above it stays empty.
    const int emptyBand = (bounds.getHeight() - bounds.getWidth() * 434 / 433) / 2;
    ASSERT_GT (emptyBand, 2);

    for (int choice : { 0, 1, 2 })
    {
        editor_test::hostSet (parameter, (float) choice);
        const auto image = editor_test::render (selector);
        EXPECT_EQ (image.getPixelAt (bounds.getWidth() / 2, bounds.getHeight() / 2), colours[choice]);
        EXPECT_EQ (image.getPixelAt (bounds.getWidth() / 2, emptyBand / 2).getAlpha(), 0);
    }
}

// A right-button press belongs to the control's menu: a click or a drag with it moves no switch
// and opens no gesture.
TEST (Switches, RightButtonPressesAreLeftToTheMenu)
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    for (const auto& k : allKinds)
    {
        SCOPED_TRACE (k.id);
        SwitchUnderTest s (k.kind, k.id);
        const int before = s.choice();
        GestureCounter gestures (s.parameter);

        Press (*s.component, s.centre(), right).release();
        Press (*s.component, s.middleOfZone (0), right).drag (s.middleOfZone (s.numPositions() - 1)).release();
        EXPECT_EQ (s.choice(), before);
        EXPECT_EQ (gestures.begins, 0);

        editor_test::click (*s.component, s.centre()); // the left button still steps it
        EXPECT_NE (s.choice(), before);
    }

    VerantoAudioProcessor processor;
    auto& bypass = *processor.apvts.getParameter (ParamIds::bypass);
    OruFootswitchButton footswitch ("Footswitch");
    footswitch.setClickingTogglesState (true);
    juce::ButtonParameterAttachment attachment (bypass, footswitch, nullptr);
    footswitch.setSize (89, 89);
    footswitch.setVisible (true);
    GestureCounter gestures (bypass);
    Press (footswitch, { 44.0f, 44.0f }, right).release();
    EXPECT_FALSE (footswitch.getToggleState());
    EXPECT_EQ (gestures.begins, 0);
    editor_test::click (footswitch, { 44.0f, 44.0f });
    EXPECT_TRUE (footswitch.getToggleState()) << "the left button still toggles it";
}

TEST (Footswitch, LooksPressedOnlyWhileHeld)
{
    OruFootswitchButton footswitch ("Footswitch");
    const int size = 89; // the footswitch as the panel places it
    footswitch.setSize (size, size);
    EXPECT_EQ (footswitch.getName(), "Footswitch");

    auto paint = [&] (bool down)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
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

    // The cap's radius is 0.8 of the plate's released and 0.74 held: the ring between them changes.
    const int middle = size / 2;
    const int betweenRims = middle + juce::roundToInt (0.77f * (float) size * 0.5f);
    EXPECT_NE (released.getPixelAt (middle, betweenRims), pressed.getPixelAt (middle, betweenRims));
}
