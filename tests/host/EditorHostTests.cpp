// The editor as a DAW opens it: through the VST3 wrapper, in a real window. Needs an X display
// with the window-manager atoms in place: run under tools/xvfb-run-with-wm.sh. Without a
// display these tests are skipped. Linux only: elsewhere the application-data folder is not
// found through the home folder, and there is no X display.
#include "PluginHost.h"
#include "ScreenClick.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_BSD

# include "common/PrivateTempFolder.h"
# include "update/StandInOpeners.h"
# include "update/TestHttpServer.h"

# include <atomic>
# include <cstdlib>
# include <functional>
# include <map>
# include <thread>
# include <vector>

using namespace veranto;

namespace
{
const juce::File bundle { VERANTO_VST3_BUNDLE };

// The plug-in's update check keeps a cache in the user's application-data folder, found through
// the home folder: point it at a temporary one, so that the real user's files are never touched.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            oldHome = previous;
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (oldHome.isNotEmpty())
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

private:
    juce::String oldHome;
    juce::File folder = veranto::test::privateTempFolder ("veranto-host-home");
};

// The host's editor window for a plug-in instance, on the desktop while it exists. It is deleted
// while still on the desktop: removing it first makes the X server report a bad window.
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& plugin)
        : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->addToDesktop (0);
        editor->setVisible (true);
        PluginHost::pumpMessages (300);
    }

    ~OpenEditor()
    {
        // Let the framework's host window handle every pending X event first: JUCE 7.0.5's
        // embedding component answers a configure event with an asynchronous call on itself,
        // which would otherwise run after the window is gone.
        PluginHost::pumpMessages (150);
        editor.reset();
        PluginHost::pumpMessages (100);
    }

    void resize (int width, int height)
    {
        editor->setSize (width, height);
        PluginHost::pumpMessages (200);
    }

    juce::Rectangle<int> size() const { return editor->getLocalBounds(); }

    // A point of the panel (1200 x 900 units) on the screen, at the window's present size.
    juce::Point<int> onScreen (juce::Point<int> panel) const
    {
        return editor->getScreenPosition() + panel * editor->getWidth() / 1200;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

// The port of the plug-in's version service when the build points it at this machine, else 0.
int loopbackUpdatePort()
{
    const juce::String endpoint (VERANTO_UPDATE_ENDPOINT);
    const juce::String prefix ("http://127.0.0.1:");
    return endpoint.startsWith (prefix) ? endpoint.substring (prefix.length()).getIntValue() : 0;
}

bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; ! done(); waited += 50)
    {
        if (waited >= timeoutMs)
            return false;
        PluginHost::pumpMessages (50);
    }
    return true;
}

// A left click at a point of the screen, with the host's message loop running in between, so
// that the plug-in's window sees pointer motion, press and release as from a real mouse.
bool clickOnScreen (juce::Point<int> at)
{
    if (! screen::movePointerTo (at.x, at.y))
        return false;
    PluginHost::pumpMessages (100);
    const bool pressed = screen::setLeftButton (true);
    PluginHost::pumpMessages (50);
    return screen::setLeftButton (false) && pressed;
}

// A click on the wood, away from every control, gives the plug-in's window the keyboard focus.
bool focusByClick (const OpenEditor& window)
{
    const juce::Point<int> plainWood { 600, 150 }; // panel units
    const bool clicked = clickOnScreen (window.onScreen (plainWood));
    PluginHost::pumpMessages (200);
    return clicked;
}

// A right click, or a right drag by `by` in steps, at a point of the screen.
bool rightPressOnScreen (juce::Point<int> at, juce::Point<int> by = {})
{
    if (! screen::movePointerTo (at.x, at.y))
        return false;
    PluginHost::pumpMessages (100);
    bool ok = screen::setRightButton (true);
    PluginHost::pumpMessages (50);
    for (int step = 1; step <= 5; ++step)
    {
        const auto p = at + by * step / 5;
        ok = screen::movePointerTo (p.x, p.y) && ok;
        PluginHost::pumpMessages (30);
    }
    ok = screen::setRightButton (false) && ok;
    PluginHost::pumpMessages (200);
    return ok;
}

bool menuShowing() { return screen::isWindowShowing ("menu"); }

// The value of a parameter as the host reads it, found by name (the host bypass aside).
float hostValueOf (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name && p != plugin.getBypassParameter())
            return p->getValue();
    ADD_FAILURE() << "no parameter " << name;
    return -1.0f;
}
} // namespace

// Each test runs with HOME in a temporary folder; without a display it is skipped.
class HostEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display: run under tools/xvfb-run-with-wm.sh";
    }

    // A new instance of the plug-in at 48 kHz; nullptr, with the failure recorded, if it does not load.
    static std::unique_ptr<juce::AudioPluginInstance> load (int blockSize = 512)
    {
        juce::String error;
        auto plugin = PluginHost::load (bundle, 48000.0, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    // The plug-in and its editor in a window at two thirds of the panel's size, focused by a click
    // on the wood, as a user starts with the keyboard; fails the test if any of it does not work.
    void openFocusedWindow()
    {
        hostedPlugin = load();
        ASSERT_NE (hostedPlugin, nullptr);
        hostWindow = std::make_unique<OpenEditor> (*hostedPlugin);
        ASSERT_NE (hostWindow->editor, nullptr);
        hostWindow->resize (800, 600);
        ASSERT_TRUE (focusByClick (*hostWindow)) << "no XTEST on this display";
    }

    ScopedTemporaryHome home;
    std::unique_ptr<juce::AudioPluginInstance> hostedPlugin; // opened by openFocusedWindow
    std::unique_ptr<OpenEditor> hostWindow; // goes before its plug-in
};

TEST_F (HostEditor, OpensResizesAndReopensAtTheRememberedSize)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    {
        OpenEditor window (*plugin);
        ASSERT_NE (window.editor, nullptr);
        // 650 x 487 is not exactly 4:3: JUCE 8's wrapper derives the width from the height (649).
        EXPECT_NEAR (window.size().getWidth(), 650, 1) << "the default width";
        EXPECT_EQ (window.size().getHeight(), 487);

        window.resize (800, 600);
        EXPECT_EQ (window.size(), juce::Rectangle<int> (800, 600));

        // A host asking for another proportion is answered with 4:3 within the limits.
        window.resize (1000, 600);
        const auto forced = window.size();
        EXPECT_LE (std::abs (forced.getWidth() * 3 - forced.getHeight() * 4), 4) << forced.toString();
        EXPECT_TRUE (forced.getWidth() >= 480 && forced.getWidth() <= 1600) << forced.toString();

        window.resize (2400, 1800);
        EXPECT_EQ (window.size(), juce::Rectangle<int> (1600, 1200)) << "the largest size";

        window.resize (800, 600);
        EXPECT_EQ (window.size(), juce::Rectangle<int> (800, 600));
    }

    {
        OpenEditor window (*plugin);
        ASSERT_NE (window.editor, nullptr);
        EXPECT_EQ (window.size(), juce::Rectangle<int> (800, 600)) << "reopened at the remembered size";
    }

    // The width travels with the saved state into another instance.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    PluginHost::pumpMessages (100);

    OpenEditor window (*restored);
    ASSERT_NE (window.editor, nullptr);
    EXPECT_EQ (window.size(), juce::Rectangle<int> (800, 600)) << "opened at the width from the saved state";
}

TEST_F (HostEditor, OpensAndClosesRepeatedlyWhileProcessing)
{
    auto plugin = load (256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (3);
            while (! stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 1.2f - 0.6f);
                plugin->processBlock (buffer, midi);
                juce::Thread::sleep (1);
            }
        });

    for (int round = 0; round < 5; ++round)
    {
        OpenEditor window (*plugin);
        EXPECT_NE (window.editor, nullptr);
        if (window.editor == nullptr)
            break; // the audio thread must still be joined
        window.resize (480 + 200 * round, (480 + 200 * round) * 3 / 4);
        EXPECT_EQ (window.size().getWidth(), 480 + 200 * round);
    }

    stop = true;
    audio.join();
    plugin->releaseResources();
}

// From outside: the version service on loopback offers an update whose address would run a
// command in a shell; the logo is clicked on screen in the plug-in's own window. Only the
// stand-in opener starts, with the exact address as its one argument.
TEST_F (HostEditor, HostileUpdateAddressStartsOnlyTheOpenerWhenTheLogoIsClicked)
{
    const auto port = loopbackUpdatePort();
    if (port <= 0)
        GTEST_SKIP() << "the build's version service is not on this machine: " << VERANTO_UPDATE_ENDPOINT;

    const juce::String address ("https://example.invalid/$(touch$IFS/tmp/veranto-shell-ran)");
    const juce::File shellMarker ("/tmp/veranto-shell-ran");
    shellMarker.deleteFile();

    // HOME is a new folder: no cached answer, so the editor asks the service.
    veranto::test::StandInOpeners openers;
    const auto opener = openers.install ("xdg-open");

    const auto answer =
        R"({"hay_actualizacion": true, "es_mayor": false, "version_disponible": "9.9.9", "url_descarga": ")"
        + address.toStdString() + R"("})";
    veranto::test::TestHttpServer service (veranto::test::TestHttpServer::json (answer), port);
    ASSERT_TRUE (service.isListening()) << "port " << port << " is taken";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    OpenEditor window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    window.resize (800, 600); // the 1200 x 900 panel at two thirds

    ASSERT_TRUE (waitUntil ([&] { return service.getRequestCount() > 0; }, 15000))
        << "the editor never asked the service";
    PluginHost::pumpMessages (500); // the answer reaches the panel

    const juce::Point<int> logoCentre { 1038, 813 }; // the printed logo, in panel units
    ASSERT_TRUE (clickOnScreen (window.editor->getScreenPosition() + logoCentre * 2 / 3)) << "no XTEST on this display";

    const auto calls = openers.waitForCalls (1);
    PluginHost::pumpMessages (300); // anything else started would show up now
    EXPECT_EQ (openers.waitForCalls (1).size(), calls.size());
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], (veranto::test::StandInOpeners::Call { opener.getFullPathName(), address }));
    EXPECT_FALSE (shellMarker.exists());

    // Nothing of the host reaches the opener: not its X connection, sockets or files, nor its
    // signal settings.
    const auto states = openers.startStates();
    ASSERT_EQ (states.size(), 1u);
    const std::map<int, juce::String> onlyStdioOnDevNull { { 0, "/dev/null" }, { 1, "/dev/null" }, { 2, "/dev/null" } };
    EXPECT_EQ (states[0].descriptors, onlyStdioOnDevNull);
    EXPECT_EQ (states[0].blockedSignals, "0000000000000000");
    EXPECT_EQ (states[0].ignoredSignals, "0000000000000000");
}

// The keyboard alone, through the VST3 in a real window: a click on the wood gives the window the
// focus, then every parameter is reached with Tab in panel order and changed
// by a key (the arrow, or Space on the footswitch), as the host sees it.
TEST_F (HostEditor, EveryParameterCanBeReachedAndChangedWithTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE (openFocusedWindow());

    // Panel order: the top row left to right, the tone row, the footswitch.
    // Each with a key that moves it from its default.
    const std::pair<const char*, screen::Key> order[] = {
        { "In Gain", screen::Key::up },      { "Input Source", screen::Key::up }, { "Compresor", screen::Key::up },
        { "Comp Routing", screen::Key::up }, { "Out Gain", screen::Key::up },     { "HPF", screen::Key::up },
        { "Cuerpo", screen::Key::up },       { "Madera", screen::Key::up },       { "Foco", screen::Key::up },
        { "Brillo", screen::Key::up },       { "LPF", screen::Key::up },          { "Bypass", screen::Key::space },
    };
    auto valueOf = [&] (const juce::String& name) { return hostValueOf (*hostedPlugin, name); };

    for (size_t i = 0; i < std::size (order); ++i)
    {
        SCOPED_TRACE (order[i].first);
        if (i > 0)
            ASSERT_TRUE (screen::typeKey (screen::Key::tab));
        PluginHost::pumpMessages (100);

        std::vector<float> before;
        for (const auto& [name, key] : order)
            before.push_back (valueOf (name));
        ASSERT_TRUE (screen::typeKey (order[i].second));
        PluginHost::pumpMessages (200);

        // That parameter moved, and nothing else.
        for (size_t other = 0; other < std::size (order); ++other)
        {
            if (other == i)
                EXPECT_NE (valueOf (order[other].first), before[other]) << "the key did not reach it";
            else
                EXPECT_EQ (valueOf (order[other].first), before[other]) << order[other].first << " moved too";
        }
    }
}

// A control's menu through the VST3 in a real window, with the mouse and the keyboard as a user
// gives them: a right click opens it; "Enter value..." (the first item) with a typed value sets
// the value the host reads; Escape in the field or in the menu changes nothing; Shift+F10 and
// the menu key open it on the focused control.
TEST_F (HostEditor, TheControlMenuSetsATypedValueTheHostReads)
{
    ASSERT_NO_FATAL_FAILURE (openFocusedWindow());
    ASSERT_FALSE (menuShowing());

    const juce::Point<int> cuerpo { 334, 588 }; // the knob's centre, in panel units
    const auto openFieldAndType = [&] (const char* text)
    {
        ASSERT_TRUE (rightPressOnScreen (hostWindow->onScreen (cuerpo)));
        ASSERT_TRUE (menuShowing());
        ASSERT_TRUE (screen::typeKey (screen::Key::down)); // to "Enter value..."
        PluginHost::pumpMessages (100);
        ASSERT_TRUE (screen::typeKey (screen::Key::returnKey));
        PluginHost::pumpMessages (200);
        EXPECT_FALSE (menuShowing());
        ASSERT_TRUE (screen::typeText (text));
        PluginHost::pumpMessages (100);
    };

    // -12 to 12 dB, linear: -4.5 dB is 7.5 / 24 of the range.
    openFieldAndType ("-4.5");
    ASSERT_TRUE (screen::typeKey (screen::Key::returnKey));
    PluginHost::pumpMessages (200);
    EXPECT_NEAR (hostValueOf (*hostedPlugin, "Cuerpo"), 7.5f / 24.0f, 1.0e-6f);

    openFieldAndType ("9");
    ASSERT_TRUE (screen::typeKey (screen::Key::escape));
    PluginHost::pumpMessages (200);
    EXPECT_NEAR (hostValueOf (*hostedPlugin, "Cuerpo"), 7.5f / 24.0f, 1.0e-6f) << "Escape in the field";

    // The field gave the focus back to the knob: the keys open its menu.
    for (const auto opener : { screen::Key::shiftF10, screen::Key::menu })
    {
        SCOPED_TRACE (opener == screen::Key::menu ? "menu key" : "Shift+F10");
        ASSERT_TRUE (screen::typeKey (opener));
        PluginHost::pumpMessages (200);
        EXPECT_TRUE (menuShowing());
        ASSERT_TRUE (screen::typeKey (screen::Key::escape));
        PluginHost::pumpMessages (200);
        EXPECT_FALSE (menuShowing());
    }
    EXPECT_NEAR (hostValueOf (*hostedPlugin, "Cuerpo"), 7.5f / 24.0f, 1.0e-6f) << "Escape in the menu";
}

// A right drag on the input knob is still the mirror drag, and opens no menu: IN_GAIN goes up and
// OUT_GAIN down by the same amount, as the host reads them.
TEST_F (HostEditor, ARightDragOnTheInputKnobStillMirrors)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    OpenEditor window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    window.resize (800, 600);

    const juce::Point<int> inGain { 199, 389 };
    ASSERT_TRUE (rightPressOnScreen (window.onScreen (inGain), { 0, -20 })) << "no XTEST on this display";
    EXPECT_FALSE (menuShowing());
    const float in = hostValueOf (*plugin, "In Gain"), out = hostValueOf (*plugin, "Out Gain");
    EXPECT_GT (in, 0.5f);
    EXPECT_NEAR (in - 0.5f, 0.5f - out, 1.0e-6f);
}

#endif // JUCE_LINUX || JUCE_BSD
