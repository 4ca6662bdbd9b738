// The context menu of the panel's controls and its value field, driven without a window: the
// items it offers, what they do to the parameter (one host gesture each), and the field's
// answers to Return and Escape. Showing the menu needs a display (tests/accessibility).
#include "common/ParameterIds.h"
#include "editor/CanvasTestSupport.h"
#include "update/MessagePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veranto;
using namespace editor_test;

namespace
{
const char* const allIds[] = { ParamIds::bypass,   ParamIds::inGain,   ParamIds::outGain,   ParamIds::inputSource,
                               ParamIds::hpfState, ParamIds::lpfState, ParamIds::cuerpo,    ParamIds::madera,
                               ParamIds::foco,     ParamIds::brillo,   ParamIds::compresor, ParamIds::compRouting };

struct MenuFixture : CanvasFixture
{
    OruControlMenu& menu (const char* id)
    {
        auto* m = canvas->getControls().menuFor (id);
        if (m == nullptr)
            throw std::runtime_error (std::string ("no menu for ") + id);
        return *m;
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }
    float value (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
};

struct ItemSummary
{
    int id;
    juce::String text;
    bool header;
    bool operator== (const ItemSummary& other) const
    {
        return id == other.id && text == other.text && header == other.header;
    }
};

std::vector<ItemSummary> summarise (const juce::PopupMenu& menu)
{
    std::vector<ItemSummary> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().isSeparator ? "---" : it.getItem().text,
                           it.getItem().isSectionHeader });
    return items;
}

void trigger (const juce::PopupMenu& menu, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == itemId && it.getItem().action != nullptr)
            return it.getItem().action();
    ADD_FAILURE() << "no item " << itemId;
}

const juce::String enterValue = juce::String::fromUTF8 ("Enter value\xe2\x80\xa6");

// A key to the field; it answers Return and Escape asynchronously.
bool pressKey (juce::Component& c, int code)
{
    const bool used = c.keyPressed (juce::KeyPress (code, {}, 0));
    veranto::test::pumpMessages (20);
    return used;
}
} // namespace

// Every control's menu, under the parameter's name: the value field and the default. Without a
// host context (no editor around the panel) there is nothing more.
TEST (ControlMenu, EveryControlOffersAValueAndItsDefault)
{
    MenuFixture f;
    for (const auto* id : allIds)
    {
        SCOPED_TRACE (id);
        const std::vector<ItemSummary> expected {
            { 0, f.parameter (id).getName (100), true },
            { OruControlMenu::enterValueItem, enterValue, false },
            { OruControlMenu::resetItem, "Reset to default", false },
        };
        EXPECT_EQ (summarise (f.menu (id).build()), expected);
    }
}

TEST (ControlMenu, ResetToDefaultIsOneGesture)
{
    const std::pair<const char*, float> moved[] = {
        { ParamIds::inGain, -7.5f },   { ParamIds::hpfState, 0.0f }, { ParamIds::compRouting, 0.0f },
        { ParamIds::compresor, 0.8f }, { ParamIds::bypass, 1.0f },
    };
    const std::pair<const char*, float> defaults[] = {
        { ParamIds::inGain, 0.0f },    { ParamIds::hpfState, 2.0f }, { ParamIds::compRouting, 1.0f },
        { ParamIds::compresor, 0.0f }, { ParamIds::bypass, 0.0f },
    };

    MenuFixture f;
    for (size_t i = 0; i < std::size (moved); ++i)
    {
        const auto* id = moved[i].first;
        SCOPED_TRACE (id);
        f.setParameter (id, moved[i].second);
        GestureCounter gestures (f.parameter (id));
        trigger (f.menu (id).build(), OruControlMenu::resetItem);
        EXPECT_FLOAT_EQ (f.value (id), defaults[i].second);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

// "Enter value..." opens the field over the control, showing the value as the host writes it,
// selected; Return sets what was typed as one gesture and closes the field.
TEST (ValueEntry, ReturnSetsTheTypedValueAsOneGesture)
{
    struct Case
    {
        const char* id;
        const char* shown; // when it opens, at the default
        const char* typed; // UTF-8
        float expected;
    };
    const Case cases[] = {
        { ParamIds::inGain, "0.0 dB", "-6.5 dB", -6.5f },
        { ParamIds::brillo, "0.0 dB",
          "\xe2\x88\x92"
          "3",
          -3.0f },
        { ParamIds::compresor, "0.000", "0.4256", 0.426f },
        { ParamIds::outGain, "0.0 dB", "99", 24.0f },
        { ParamIds::hpfState, "50 Hz (18 dB/oct)", "80", 1.0f },
        { ParamIds::inputSource, "MIC", "line 2", 2.0f },
        { ParamIds::compRouting, "Post", "1", 0.0f },
        { ParamIds::bypass, "Off", "on", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        MenuFixture f;
        auto& entry = f.menu (c.id).getValueEntry();
        trigger (f.menu (c.id).build(), OruControlMenu::enterValueItem);

        ASSERT_TRUE (entry.isOpen());
        EXPECT_EQ (entry.getParentComponent(), f.canvas.get());
        EXPECT_EQ (entry.getBounds().getCentre(), f.control (c.id).getBounds().getCentre());
        EXPECT_EQ (entry.getText(), c.shown);
        EXPECT_EQ (entry.getHighlightedRegion().getLength(), entry.getText().length()) << "selected, to be typed over";

        GestureCounter gestures (f.parameter (c.id));
        entry.setText (juce::String::fromUTF8 (c.typed));
        EXPECT_TRUE (pressKey (entry, juce::KeyPress::returnKey));
        EXPECT_NEAR (f.value (c.id), c.expected, 1.0e-6f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_FALSE (entry.isOpen());
    }
}

// Escape changes nothing. A text that names no value changes nothing either and says so: the
// field stays, outlined red with the text selected, and a screen reader is told what it takes.
TEST (ValueEntry, EscapeAndUnreadableTextsChangeNothing)
{
    MenuFixture f;
    f.setParameter (ParamIds::inGain, 2.0f);
    auto& menu = f.menu (ParamIds::inGain);
    auto& entry = menu.getValueEntry();
    std::vector<juce::String> announced;
    entry.announce = [&] (const juce::String& text) { announced.push_back (text); };
    GestureCounter gestures (f.parameter (ParamIds::inGain));

    menu.startValueEntry();
    entry.setText ("-12");
    EXPECT_TRUE (pressKey (entry, juce::KeyPress::escapeKey));
    EXPECT_FALSE (entry.isOpen());

    menu.startValueEntry();
    EXPECT_EQ (entry.getText(), "2.0 dB") << "what was typed before Escape is gone";
    for (const auto* unreadable : { "abc", "", "6,5", "3 Hz" })
    {
        SCOPED_TRACE (unreadable);
        entry.setText (unreadable);
        EXPECT_TRUE (pressKey (entry, juce::KeyPress::returnKey));
        EXPECT_TRUE (entry.isOpen());
        EXPECT_TRUE (entry.isMarkedRefused());
        EXPECT_EQ (entry.getHighlightedRegion().getLength(), entry.getText().length());
    }
    EXPECT_FLOAT_EQ (f.value (ParamIds::inGain), 2.0f);
    EXPECT_EQ (gestures.begins, 0);
    ASSERT_EQ (announced.size(), 4u);
    EXPECT_EQ (announced[0], "In Gain: not a value. Type a number from -24 to 24 dB.");

    // The mark goes as soon as the text changes; then a readable value is taken.
    entry.setText ("3", true);
    veranto::test::pumpMessages (20); // the field hears of the change asynchronously too
    EXPECT_FALSE (entry.isMarkedRefused());
    EXPECT_TRUE (pressKey (entry, juce::KeyPress::returnKey));
    EXPECT_FLOAT_EQ (f.value (ParamIds::inGain), 3.0f);
    EXPECT_EQ (gestures.begins, 1);
}
