// The panel for screen readers and the keyboard: every control titled, described and readable
// with its unit through the framework's accessibility handlers, operable through them and
// through keys, each change one host gesture; the meters read-only; the focus order of the panel
// and the focus ring. The framework hands out accessibility handlers and keyboard focus only to
// components in a window: the canvas is put on a (virtual) display, so these tests run under
// tools/xvfb-run-with-wm.sh.
#include "common/ParameterIds.h"
#include "editor/CanvasTestSupport.h"
#include "editor/StandInHostContext.h"
#include "editor/VerantoAudioProcessorEditor.h"
#include "update/MessagePump.h"

#include <gtest/gtest.h>

#include <map>

using namespace veranto;

using namespace editor_test;

namespace
{
struct ControlCase
{
    const char* parameterID;
    const char* title;
    juce::AccessibilityRole role;
    float value; // set from the host, in the parameter's unit
    const char* valueText; // what a screen reader reads then
};

// In keyboard order: the top row left to right, the tone row, the footswitch.
const ControlCase controlCases[] = {
    { ParamIds::inGain, "In Gain", juce::AccessibilityRole::slider, -3.5f, "-3.5 dB" },
    { ParamIds::inputSource, "Input Source", juce::AccessibilityRole::comboBox, 1.0f, "LINE 1" },
    { ParamIds::compresor, "Compresor", juce::AccessibilityRole::slider, 0.42f, "0.420" },
    { ParamIds::compRouting, "Comp Routing", juce::AccessibilityRole::comboBox, 0.0f, "Pre" },
    { ParamIds::outGain, "Out Gain", juce::AccessibilityRole::slider, 6.0f, "6.0 dB" },
    { ParamIds::hpfState, "HPF", juce::AccessibilityRole::comboBox, 1.0f, "80 Hz (18 dB/oct)" },
    { ParamIds::cuerpo, "Cuerpo", juce::AccessibilityRole::slider, 12.0f, "12.0 dB" },
    { ParamIds::madera, "Madera", juce::AccessibilityRole::slider, -12.0f, "-12.0 dB" },
    { ParamIds::foco, "Foco", juce::AccessibilityRole::slider, 0.0f, "0.0 dB" },
    { ParamIds::brillo, "Brillo", juce::AccessibilityRole::slider, 15.0f, "15.0 dB" },
    { ParamIds::lpfState, "LPF", juce::AccessibilityRole::comboBox, 0.0f, "8 kHz (12 dB/oct)" },
    { ParamIds::bypass, "Bypass", juce::AccessibilityRole::toggleButton, 1.0f, "" },
};

juce::RangedAudioParameter& parameter (CanvasFixture& f, const char* id)
{
    return *f.processor.apvts.getParameter (id);
}

float valueOf (CanvasFixture& f, const char* id) { return f.processor.apvts.getRawParameterValue (id)->load(); }

juce::Component& control (CanvasFixture& f, const char* id) { return f.control (id); }

juce::AccessibilityHandler& handler (juce::Component& c)
{
    auto* h = c.getAccessibilityHandler();
    if (h == nullptr)
        throw std::runtime_error ("no accessibility handler");
    return *h;
}

juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }

// The canvas in a window of its own.
struct OnScreen : CanvasFixture
{
    OnScreen()
    {
        canvas->addToDesktop (0);
        canvas->setVisible (true);
        veranto::test::pumpMessages (50);
    }

    // A key as the window receives it: to the focused control, through the panel's key listener,
    // then, unused, to the framework's focus traversal.
    void press (const juce::KeyPress& k)
    {
        canvas->getPeer()->handleKeyPress (k);
        veranto::test::pumpMessages (10);
    }

    void type (const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c)
            press (juce::KeyPress (*c, {}, (juce::juce_wchar) *c));
    }

    // A press of the right button at a point of the panel, through the window as from a mouse,
    // moved by `by` in steps before the release.
    void rightPress (juce::Point<float> at, juce::Point<float> by = {})
    {
        auto* peer = canvas->getPeer();
        const auto inPeer = [&] (juce::Point<float> p)
        { return canvas->localPointToGlobal (p) - peer->getBounds().getPosition().toFloat(); };
        const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
        auto time = juce::Time::currentTimeMillis();
        const auto send = [&] (juce::Point<float> p, juce::ModifierKeys mods) {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer (p), mods, 1.0f, 0.0f,
                                    time += 10);
        };

        send (at, {});
        send (at, right);
        for (int step = 1; step <= 5; ++step)
            send (at + by * (float) step / 5.0f, right);
        send (at + by, {});
        veranto::test::pumpMessages (50);
    }
};

// The popup menu's window while one is showing, else null.
juce::Component* showingMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

// The title of the item a screen reader is on, in the menu showing.
juce::String focusedMenuItem()
{
    if (auto* menu = showingMenu())
        for (auto* item : menu->getChildren())
            if (auto* h = item->getAccessibilityHandler(); h != nullptr && h->hasFocus (false))
                return h->getTitle();
    return {};
}

const juce::KeyPress shiftF10 (juce::KeyPress::F10Key, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0);

bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

#define REQUIRE_DISPLAY()                                                                                              \
 if (! haveDisplay())                                                                                                  \
 GTEST_SKIP() << "needs an X display: run under tools/xvfb-run-with-wm.sh"
} // namespace

TEST (Accessibility, EveryControlHasTitleDescriptionRoleAndValueWithUnit)
{
    REQUIRE_DISPLAY();
    OnScreen f;
    const auto controls = f.controlsInFocusOrder();
    ASSERT_EQ (controls.size(), std::size (controlCases));

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& c = controlCases[i];
        SCOPED_TRACE (c.parameterID);
        f.setParameter (c.parameterID, c.value);
        auto& h = handler (*controls[i]);

        EXPECT_EQ (h.getTitle(), c.title);
        EXPECT_EQ (h.getRole(), c.role);
        EXPECT_TRUE (h.getDescription().isNotEmpty());
        EXPECT_TRUE (controls[i]->getWantsKeyboardFocus());

        if (c.role == juce::AccessibilityRole::toggleButton)
            EXPECT_TRUE (h.getCurrentState().isChecked());
        else
        {
            ASSERT_NE (h.getValueInterface(), nullptr);
            EXPECT_FALSE (h.getValueInterface()->isReadOnly());
            EXPECT_EQ (h.getValueInterface()->getCurrentValueAsString(), c.valueText);
        }
    }
}

TEST (Accessibility, OperationsChangeTheRightParameterByOneGestureEach)
{
    REQUIRE_DISPLAY();
    OnScreen f;
    struct Operation
    {
        const char* what;
        const char* parameterID;
        std::function<void (juce::AccessibilityHandler&)> operate;
        float expected;
    };
    const Operation operations[] = {
        { "knob set", ParamIds::cuerpo, [] (auto& h) { h.getValueInterface()->setValue (4.2); }, 4.2f },
        { "knob set by text", ParamIds::outGain, [] (auto& h) { h.getValueInterface()->setValueAsString ("-7.5"); },
          -7.5f },
        { "compressor set", ParamIds::compresor, [] (auto& h) { h.getValueInterface()->setValue (0.25); }, 0.25f },
        { "selector by name", ParamIds::inputSource,
          [] (auto& h) { h.getValueInterface()->setValueAsString ("line 2"); }, 2.0f },
        { "lever by number, from 1", ParamIds::hpfState,
          [] (auto& h) { h.getValueInterface()->setValueAsString ("1"); }, 0.0f },
        { "lever pressed: one step from the bottom", ParamIds::lpfState,
          [] (auto& h) { h.getActions().invoke (juce::AccessibilityActionType::press); }, 1.0f },
        { "lever by the beginning of a name", ParamIds::lpfState,
          [] (auto& h) { h.getValueInterface()->setValueAsString ("8 k"); }, 0.0f },
        { "routing pressed", ParamIds::compRouting,
          [] (auto& h) { h.getActions().invoke (juce::AccessibilityActionType::press); }, 0.0f },
        { "footswitch toggled", ParamIds::bypass,
          [] (auto& h) { h.getActions().invoke (juce::AccessibilityActionType::toggle); }, 1.0f },
    };

    for (const auto& op : operations)
    {
        SCOPED_TRACE (op.what);
        GestureCounter gestures (parameter (f, op.parameterID));
        op.operate (handler (control (f, op.parameterID)));
        veranto::test::pumpMessages (10);
        EXPECT_NEAR (valueOf (f, op.parameterID), op.expected, 1.0e-5f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }

    // A name that is no choice, the beginning of two, or a number that counts none changes nothing.
    GestureCounter untouched (parameter (f, ParamIds::inputSource));
    for (const auto* text : { "LINE 9", "LINE", "0", "4" })
        handler (control (f, ParamIds::inputSource)).getValueInterface()->setValueAsString (text);
    EXPECT_EQ (valueOf (f, ParamIds::inputSource), 2.0f);
    EXPECT_EQ (untouched.begins, 0);
}

TEST (Accessibility, KeysChangeTheFocusedControlByStepsWithOneGestureEach)
{
    REQUIRE_DISPLAY();
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    struct KeyCase
    {
        const char* what;
        const char* parameterID;
        float start;
        juce::KeyPress keyPress;
        float expected;
    };
    const KeyCase cases[] = {
        { "up: one step", ParamIds::cuerpo, 2.0f, key (juce::KeyPress::upKey), 2.1f },
        { "left: one step down", ParamIds::cuerpo, 2.0f, key (juce::KeyPress::leftKey), 1.9f },
        { "shift+up: ten steps", ParamIds::inGain, 0.0f, key (juce::KeyPress::upKey, shift), 1.0f },
        { "page down: ten steps", ParamIds::brillo, 0.0f, key (juce::KeyPress::pageDownKey), -1.0f },
        { "home: the minimum", ParamIds::foco, 3.0f, key (juce::KeyPress::homeKey), -12.0f },
        { "end: the maximum", ParamIds::outGain, 3.0f, key (juce::KeyPress::endKey), 24.0f },
        { "delete: the default", ParamIds::madera, 5.0f, key (juce::KeyPress::deleteKey), 0.0f },
        { "backspace: the default", ParamIds::compresor, 0.5f, key (juce::KeyPress::backspaceKey), 0.0f },
        { "compressor's step", ParamIds::compresor, 0.5f, key (juce::KeyPress::rightKey), 0.501f },
        { "up at the top end stays", ParamIds::cuerpo, 12.0f, key (juce::KeyPress::upKey), 12.0f },
        // Switches move by position: up or left towards the top or left end.
        { "lever up", ParamIds::hpfState, 2.0f, key (juce::KeyPress::upKey), 1.0f },
        { "lever down at the bottom stays", ParamIds::hpfState, 2.0f, key (juce::KeyPress::downKey), 2.0f },
        { "lever home", ParamIds::lpfState, 2.0f, key (juce::KeyPress::homeKey), 0.0f },
        { "lever return: a click's step", ParamIds::lpfState, 2.0f, key (juce::KeyPress::returnKey), 1.0f },
        { "routing left", ParamIds::compRouting, 1.0f, key (juce::KeyPress::leftKey), 0.0f },
        { "selector right of MIC is LINE 2", ParamIds::inputSource, 0.0f, key (juce::KeyPress::rightKey), 2.0f },
        { "selector left of MIC is LINE 1", ParamIds::inputSource, 0.0f, key (juce::KeyPress::leftKey), 1.0f },
        { "selector end", ParamIds::inputSource, 1.0f, key (juce::KeyPress::endKey), 2.0f },
        { "footswitch space", ParamIds::bypass, 0.0f, key (juce::KeyPress::spaceKey), 1.0f },
        { "footswitch return", ParamIds::bypass, 1.0f, key (juce::KeyPress::returnKey), 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OnScreen f;
        f.setParameter (c.parameterID, c.start);
        GestureCounter gestures (parameter (f, c.parameterID));
        EXPECT_TRUE (control (f, c.parameterID).keyPressed (c.keyPress));
        veranto::test::pumpMessages (10); // the footswitch clicks asynchronously, as for a mouse
        EXPECT_NEAR (valueOf (f, c.parameterID), c.expected, 1.0e-5f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }

    // Keys the panel does not use go to the host.
    OnScreen f;
    for (auto* c : f.controlsInFocusOrder())
        EXPECT_FALSE (c->keyPressed (key ('a')));
}

TEST (Accessibility, FocusMovesThroughTheControlsInPanelOrder)
{
    REQUIRE_DISPLAY();
    OnScreen f;
    auto expected = f.controlsInFocusOrder();
    const auto traversal = [&] { return juce::KeyboardFocusTraverser().getAllComponents (f.canvas.get()); };
    EXPECT_EQ (traversal(), expected);
    EXPECT_EQ (juce::KeyboardFocusTraverser().getDefaultComponent (f.canvas.get()), expected.front());

    // The update offer joins at the end once it is known, and is pressed like a button.
    f.updateOffered = true;
    f.updateUrl = "https://velmorand.com/descargas/oru";
    f.tick();
    expected.push_back (&parts::updateLink (*f.canvas));
    EXPECT_EQ (traversal(), expected);
    auto& link = handler (parts::updateLink (*f.canvas));
    EXPECT_EQ (link.getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (link.getTitle(), "Download the update");
    link.getActions().invoke (juce::AccessibilityActionType::press);
    veranto::test::pumpMessages (10);
    EXPECT_TRUE (parts::updateLink (*f.canvas).keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (f.opened, (std::vector<juce::String> (2, f.updateUrl)));
}

TEST (Accessibility, MetersAreReadOnlyReadingsAndTheLampIsIgnored)
{
    REQUIRE_DISPLAY();
    OnScreen f;
    struct Reading
    {
        MeterValues meters;
        const char* input;
        const char* output;
        const char* reduction;
    };
    const Reading readings[] = {
        { { -100.0f, false, -100.0f, false, 0.0f }, "silent", "silent", "none" },
        { { -12.3f, false, -8.6f, false, -6.6f }, "-12 dB", "-9 dB", "-7 dB" },
        { { -0.4f, true, 1.0f, true, -0.2f }, "0 dB, clip", "1 dB, clip", "none" },
    };

    // The meters are the canvas's children that read as progress bars: input, output, reduction.
    std::map<juce::String, juce::AccessibilityHandler*> meters;
    for (auto* child : f.canvas->getChildren())
        if (auto* h = child->getAccessibilityHandler();
            h != nullptr && h->getRole() == juce::AccessibilityRole::progressBar)
            meters[h->getTitle()] = h;
    ASSERT_EQ (meters.size(), 3u);

    for (const auto& r : readings)
    {
        f.meters = r.meters;
        f.tick();
        EXPECT_EQ (meters["Input level"]->getValueInterface()->getCurrentValueAsString(), r.input);
        EXPECT_EQ (meters["Output level"]->getValueInterface()->getCurrentValueAsString(), r.output);
        EXPECT_EQ (meters["Gain reduction"]->getValueInterface()->getCurrentValueAsString(), r.reduction);
    }
    // Read-only: a client's attempt to set a reading changes nothing.
    const std::map<juce::String, juce::String> last { { "Input level", readings[2].input },
                                                      { "Output level", readings[2].output },
                                                      { "Gain reduction", readings[2].reduction } };
    for (auto& [title, h] : meters)
    {
        EXPECT_TRUE (h->getValueInterface()->isReadOnly()) << title;
        h->getValueInterface()->setValueAsString ("-3 dB");
        EXPECT_EQ (h->getValueInterface()->getCurrentValueAsString(), last.at (title)) << title;
    }

    // The bypass lamp repeats the footswitch's state: nothing for a screen reader.
    int ignored = 0;
    for (auto* child : f.canvas->getChildren())
        if (! child->isAccessible())
            ++ignored;
    EXPECT_EQ (ignored, 1);
}

TEST (Accessibility, FocusRingIsDrawnOnlyAroundTheFocusedControl)
{
    REQUIRE_DISPLAY();
    OnScreen f;
    const auto atRest = render (*f.canvas);
    auto& lever = control (f, ParamIds::hpfState);

    parts::focusRing (*f.canvas).showAround (&lever);
    const auto withRing = render (*f.canvas);
    const auto ringArea = OruFocusRing::areaAround (lever);

    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < atRest.getHeight(); y += 2)
        for (int x = 0; x < atRest.getWidth(); x += 2)
            if (atRest.getPixelAt (x, y) != withRing.getPixelAt (x, y))
                ++(ringArea.contains (x, y) ? changedInside : changedOutside);
    EXPECT_GT (changedInside, 50);
    EXPECT_EQ (changedOutside, 0);

    // The ring is the panel's amber.
    const auto edge = lever.getBounds().expanded (6).getCentreX();
    EXPECT_TRUE (
        near (withRing.getPixelAt (edge, lever.getBounds().expanded (6).getY()), juce::Colour (0xffffb347), 40));

    parts::focusRing (*f.canvas).showAround (nullptr);
    EXPECT_EQ (render (*f.canvas).getPixelAt (edge, lever.getBounds().expanded (6).getY()),
               atRest.getPixelAt (edge, lever.getBounds().expanded (6).getY()));
}

// The keyboard as a user has it: keys arrive at the window. Tab and Shift+Tab walk the controls in
// panel order, the arrows change the focused one, and the ring follows the focus while the
// keyboard is in use; a mouse press hides it.
TEST (Accessibility, TabWalksThePanelAndTheRingFollowsTheKeyboard)
{
    REQUIRE_DISPLAY();
    OnScreen f;
    const auto controls = f.controlsInFocusOrder();
    controls.front()->grabKeyboardFocus();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), controls.front());
    EXPECT_EQ (parts::focusRing (*f.canvas).getTarget(), nullptr) << "no ring before a key is used";

    for (size_t i = 1; i < controls.size(); ++i)
    {
        f.press (key (juce::KeyPress::tabKey));
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), controls[i]) << "after " << i << " tabs";
        EXPECT_EQ (parts::focusRing (*f.canvas).getTarget(), controls[i]);
    }
    // Back with Shift+Tab from the last control to BRILLO.
    const auto brillo =
        (size_t) (std::find_if (std::begin (controlCases), std::end (controlCases),
                                [] (const ControlCase& c) { return juce::String (c.parameterID) == ParamIds::brillo; })
                  - std::begin (controlCases));
    for (size_t i = controls.size() - 1; i > brillo; --i)
        f.press (key (juce::KeyPress::tabKey, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), controls[brillo]);

    // The focused control (BRILLO) takes the arrow; the parameter moves one step.
    f.press (key (juce::KeyPress::upKey));
    EXPECT_NEAR (valueOf (f, ParamIds::brillo), 0.1f, 1.0e-5f);

    // A mouse press anywhere on the panel hides the ring; the next key brings it back.
    auto* peer = f.canvas->getPeer();
    const auto where =
        f.canvas->localPointToGlobal (juce::Point<float> (600.0f, 120.0f)) - peer->getBounds().getPosition().toFloat();
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(), 1.0f, 0.0f,
                            now + 10);
    veranto::test::pumpMessages (10);
    EXPECT_EQ (parts::focusRing (*f.canvas).getTarget(), nullptr);
    f.press (key (juce::KeyPress::downKey));
    EXPECT_NE (parts::focusRing (*f.canvas).getTarget(), nullptr);
}

// The context menu from the keyboard: Shift+F10 on the focused control opens it with its first
// item highlighted, which a screen reader is on; the arrows, Return and Escape work it. "Enter
// value..." puts the focus in the value field, where typing and Return set the value (one
// gesture) and give the focus back to the control.
TEST (Accessibility, ShiftF10OpensTheMenuAndTheKeyboardWorksIt)
{
    REQUIRE_DISPLAY();
    OnScreen f;
    auto& knob = control (f, ParamIds::cuerpo);
    knob.grabKeyboardFocus();

    f.press (shiftF10);
    auto* menu = showingMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (handler (*menu).getRole(), juce::AccessibilityRole::popupMenu);
    EXPECT_EQ (focusedMenuItem(), juce::String::fromUTF8 ("Enter value\xe2\x80\xa6"));

    GestureCounter gestures (parameter (f, ParamIds::cuerpo));
    f.press (key (juce::KeyPress::returnKey));
    EXPECT_EQ (showingMenu(), nullptr);
    auto& entry = parts::controls (*f.canvas).menuFor (ParamIds::cuerpo)->getValueEntry();
    ASSERT_TRUE (entry.isOpen());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &entry);
    EXPECT_EQ (handler (entry).getTitle(), "Cuerpo value");

    f.type ("4.2");
    f.press (key (juce::KeyPress::returnKey));
    EXPECT_NEAR (valueOf (f, ParamIds::cuerpo), 4.2f, 1.0e-5f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_FALSE (entry.isOpen());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &knob);

    // Down to "Reset to default"; Escape closes the menu and the field without a change.
    f.press (shiftF10);
    f.press (key (juce::KeyPress::downKey));
    EXPECT_EQ (focusedMenuItem(), "Reset to default");
    f.press (key (juce::KeyPress::returnKey));
    EXPECT_FLOAT_EQ (valueOf (f, ParamIds::cuerpo), 0.0f);

    f.press (shiftF10);
    f.press (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (showingMenu(), nullptr);
    f.press (shiftF10);
    f.press (key (juce::KeyPress::returnKey));
    f.type ("9");
    f.press (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (entry.isOpen());
    EXPECT_FLOAT_EQ (valueOf (f, ParamIds::cuerpo), 0.0f);
    EXPECT_EQ (gestures.begins, 2);
    // When the menu's window goes, the display's focus may be left nowhere: the test display has
    // no window manager to hand it back, as a desktop's does. Given back, the window focuses the
    // field's control again.
    if (! f.canvas->getPeer()->isFocused())
        f.canvas->getPeer()->grabFocus();
    EXPECT_TRUE (
        veranto::test::pumpUntil ([&] { return juce::Component::getCurrentlyFocusedComponent() == &knob; }, 2000));
}

// A right click (press and release without movement) opens the menu of any control and leaves
// the control as it was; a right drag on the input knob is still the mirror drag, with no menu.
TEST (Accessibility, RightClickOpensTheMenuAndRightDragStillMirrors)
{
    REQUIRE_DISPLAY();
    OnScreen f;
    for (const auto& c : controlCases)
    {
        SCOPED_TRACE (c.parameterID);
        const float before = valueOf (f, c.parameterID);
        f.rightPress (control (f, c.parameterID).getBounds().getCentre().toFloat());
        EXPECT_NE (showingMenu(), nullptr);
        EXPECT_EQ (valueOf (f, c.parameterID), before);
        juce::PopupMenu::dismissAllActiveMenus();
        veranto::test::pumpMessages (20);
    }

    // 25 units up with the default 250 per full range: IN_GAIN +4.8 dB, OUT_GAIN -4.8 dB.
    f.rightPress (control (f, ParamIds::inGain).getBounds().getCentre().toFloat(), { 0.0f, -25.0f });
    EXPECT_EQ (showingMenu(), nullptr);
    EXPECT_NEAR (valueOf (f, ParamIds::inGain), 4.8f, 1.0e-4f);
    EXPECT_NEAR (valueOf (f, ParamIds::outGain), -4.8f, 1.0e-4f);
}

// In an editor whose host offers a menu for the parameter, the host's items follow the panel's,
// and choosing one with the keyboard runs the host's action.
TEST (Accessibility, TheHostsItemsRunFromTheMenu)
{
    REQUIRE_DISPLAY();
    VerantoAudioProcessor processor;
    VerantoAudioProcessorEditor editor (processor, [] (std::function<void()>) { return nullptr; });
    StandInHostContext host;
    editor.setHostContext (&host);
    editor.addToDesktop (0);
    editor.setVisible (true);
    veranto::test::pumpMessages (50);

    auto* knob = parts::controls (*editor.getCanvas()).find (ParamIds::inGain);
    knob->grabKeyboardFocus();
    const auto press = [&] (const juce::KeyPress& k)
    {
        editor.getPeer()->handleKeyPress (k);
        veranto::test::pumpMessages (20);
    };
    press (shiftF10);
    press (key (juce::KeyPress::downKey));
    press (key (juce::KeyPress::downKey));
    EXPECT_EQ (focusedMenuItem(), "Show Automation");
    press (key (juce::KeyPress::returnKey));
    EXPECT_EQ (host.ran, std::vector<juce::String> { "Show Automation" });
    EXPECT_EQ (host.asked.front(), processor.apvts.getParameter (ParamIds::inGain));
    editor.removeFromDesktop();
}
