/*
 * Drives the plugin editor as a host would. The tests cover the opening size and the width
 * remembered in the processor, canvas scaling and knob drag distance, host-forced sizes with black
 * bars, partial repaints checked against whole paints, the resize corner, control menus merged
 * with the host's items, and the logo click that follows the update check. Each editor gets a
 * checker factory, so the update check can be absent, answered from a cache file in a private
 * folder, or sent to a local server. On Linux and BSD, extra tests follow the check through an
 * opener program, a held server answer and a hanging name lookup. The last test opens and closes
 * editors repeatedly while another thread feeds audio blocks to the same processor.
 */
#include "common/ParameterIds.h"
#include "common/PrivateTempFolder.h"
#include "editor/CanvasTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/OruMirrorDragKnob.h"
#include "editor/OruPanelGeometry.h"
#include "editor/StandInHostContext.h"
#include "editor/VerantoAudioProcessorEditor.h"
#include "processor/VerantoAudioProcessor.h"
#include "update/MessagePump.h"

#if JUCE_LINUX || JUCE_BSD
# include "update/ClosingProbes.h"
# include "update/HangingLookup.h"
# include "update/StandInOpeners.h"
# include "update/TestHttpServer.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

using namespace veranto;

using namespace editor_test;
using Editor = VerantoAudioProcessorEditor;

namespace
{
// Nothing listens here; with a fresh cache the checker never connects at all.
constexpr const char* loopbackEndpoint = "http://127.0.0.1:1";

// A private folder for one test's update cache; it is created on construction and removed with
// everything in it on destruction, so no answer leaks from one row or test into the next.
struct TempFolder
{
    // The folder member is initialised before this body runs, so the directory is created at the
    // path chosen below.
    TempFolder() { folder.createDirectory(); }
    // Deletes recursively because the checker may have written its own cache file beside the one
    // written here.
    ~TempFolder() { folder.deleteRecursively(); }

    // A fresh cache file as the checker writes it after asking the service.
    void writeAnswer (bool hasUpdate, const juce::String& url) const
    {
        // The raw object is handed to a juce::var below, which holds it by reference count and
        // frees it, so there is no matching delete.
        auto* object = new juce::DynamicObject();
        object->setProperty ("checkedAtMs", juce::Time::currentTimeMillis());
        // Stamped with the current time and the editor's own product version, next to the answer
        // fields the checker reads back.
        object->setProperty ("checkedAgainstVersion", Editor::productVersion);
        object->setProperty ("hay_actualizacion", hasUpdate);
        object->setProperty ("es_mayor", false);
        object->setProperty ("version_disponible", "1.1.0");
        object->setProperty ("changelog", "");
        object->setProperty ("url_descarga", url);
        // The file name is built from the editor's update product code, so the checker created by
        // checkerWithCacheIn finds this file in the folder it is given.
        folder.getChildFile (juce::String (Editor::updateProductCode) + "_version_cache.json")
            .replaceWithText (juce::JSON::toString (juce::var (object)));
    }

    // Initialised in place so every TempFolder gets its own path under the private temporary area.
    juce::File folder = veranto::test::privateTempFolder ("veranto-editor-test");
};

// A factory that makes no checker; the editor then runs without any update check, and in
// LogoClickFollowsTheVersionCheck a logo click simply turns the panel.
Editor::CheckerFactory noChecker()
{
    // The result callback is ignored because no checker exists to call it.
    return [] (std::function<void()>) -> std::unique_ptr<VelmorandVersionChecker> { return nullptr; };
}

// A factory for a real checker that reads and writes its cache in the given folder and, with no
// fresh cache there, asks the loopback endpoint, where nothing answers.
Editor::CheckerFactory checkerWithCacheIn (const juce::File& folder)
{
    // The folder is captured by value, so the factory stays valid after the caller's File goes
    // away.
    return [folder] (std::function<void()> onResult)
    { return Editor::makeVersionChecker (std::move (onResult), loopbackEndpoint, folder); };
}

// The canvas's drawn area in editor coordinates.
juce::Rectangle<float> canvasArea (Editor& editor)
{
    // The canvas's bounds are in its own design units; its transform holds the scale and centring
    // offset the editor applied.
    auto* canvas = editor.getCanvas();
    // Transforming the float bounds keeps fractional results such as a width of 1948/3 at 650 x
    // 487.
    return canvas->getBounds().toFloat().transformedBy (canvas->getTransform());
}

// Compares each edge separately so a failure names the field and the size under test.
void expectRectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const juce::String& what)
{
    // A tolerance of 0.01 absorbs float rounding in the transform without hiding a one-pixel
    // error.
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f) << what;
}

// Finds the editor's resize corner among its direct children; it returns nullptr if the editor has
// none, which the callers assert against.
juce::ResizableCornerComponent* resizeCorner (Editor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return corner;
    return nullptr;
}
} // namespace

// The width stored in the processor is clamped to 480..1600, the height follows at 4:3 with the
// fraction dropped (650 gives 487), and the clamped width is written back to the processor.
TEST (Editor, OpensAtTheStoredWidthWithinLimits)
{
    struct Row
    {
        // stored is the width put into the processor before the editor opens; width and height are
        // the expected editor bounds.
        int stored, width, height;
    };
    // Zero, negative and below-minimum values all open at 480 x 360; 2000 opens at the 1600 x 1200
    // maximum.
    const Row rows[] = {
        { 650, 650, 487 }, { 0, 480, 360 },     { -5, 480, 360 },     { 479, 480, 360 },    { 480, 480, 360 },
        { 800, 800, 600 }, { 1000, 1000, 750 }, { 1600, 1600, 1200 }, { 2000, 1600, 1200 },
    };
    for (const auto& row : rows)
    {
        VerantoAudioProcessor processor;
        processor.editorWidth = row.stored;
        Editor editor (processor, noChecker());

        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, row.width, row.height)) << "stored " << row.stored;
        // The processor now holds the clamped width, so a width that was out of range is corrected
        // and not kept.
        EXPECT_EQ (processor.editorWidth.load(), row.width) << "stored " << row.stored;
    }

    VerantoAudioProcessor processor;
    Editor editor (processor, noChecker());
    // The constrainer limits resizes made by the user and the host alike to the same range and the
    // 4:3 ratio.
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 480);
    EXPECT_EQ (constrainer->getMinimumHeight(), 360);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1200);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 4.0 / 3.0);
    EXPECT_TRUE (editor.isResizable());
    ASSERT_NE (resizeCorner (editor), nullptr);
    // An 18-pixel square in the bottom-right corner of the default 650 x 487 editor.
    EXPECT_EQ (resizeCorner (editor)->getBounds(), juce::Rectangle<int> (650 - 18, 487 - 18, 18, 18));
    // The canvas is a direct child of the editor, so only the canvas's transform maps between the
    // two coordinate spaces.
    EXPECT_EQ (editor.getCanvas()->getParentComponent(), &editor);
}

// Each size scales the 1200 x 900 design canvas to fit and centres it. The knobs' drag sensitivity
// is divided by the same scale, so a full turn needs about the same distance in design units at
// any size.
TEST (Editor, ScalesTheCanvasAndAdaptsTheDragDistance)
{
    struct Row
    {
        int width, height;
        // For 650 x 487 the scale is min(487/900, 650/1200) = 0.54111, so the canvas is 649.33
        // wide and starts 1/3 px from the left.
        juce::Rectangle<float> canvas; // drawn area: 1200 x 900 scaled by min(h / 900, w / 1200), centred
        // For 650 x 487: 135.41667 / 0.54111 = 250.26, which rounds to 250; at 480 x 360 the scale
        // 0.4 gives 338.54, which rounds to 339.
        int sensitivity; // round (135.41667 / scale), clamped to 120..700
        // The mirror-drag knob keeps the unrounded distance, clamped to the same range.
        float dragPixels;
    };
    // The 120 x 90 row lies below the constrainer's minimum; setSize bypasses the constrainer, so
    // it shows the upper clamp of 700.
    const Row rows[] = {
        { 480, 360, { 0.0f, 0.0f, 480.0f, 360.0f }, 339, 338.54167f },
        { 650, 487, { 1.0f / 3.0f, 0.0f, 1948.0f / 3.0f, 487.0f }, 250, 250.25667f },
        { 800, 600, { 0.0f, 0.0f, 800.0f, 600.0f }, 203, 203.125f },
        { 1600, 1200, { 0.0f, 0.0f, 1600.0f, 1200.0f }, 120, 120.0f }, // 101.56, clamped
        { 1000, 600, { 100.0f, 0.0f, 800.0f, 600.0f }, 203, 203.125f }, // forced by a host: bars left and right
        { 800, 1000, { 0.0f, 200.0f, 800.0f, 600.0f }, 203, 203.125f }, // bars above and below
        { 120, 90, { 0.0f, 0.0f, 120.0f, 90.0f }, 700, 700.0f }, // 1354, clamped
    };

    // One editor is resized through all rows, so each row also checks that a size change is
    // applied on top of the previous size.
    VerantoAudioProcessor processor;
    Editor editor (processor, noChecker());

    for (const auto& row : rows)
    {
        const juce::String what ("size " + juce::String (row.width) + " x " + juce::String (row.height));
        editor.setSize (row.width, row.height);

        expectRectNear (canvasArea (editor), row.canvas, what);
        auto& controls = editor.getCanvas()->getControls();
        for (auto* knob : controls.getKnobs())
            EXPECT_EQ (knob->getMouseDragSensitivity(), row.sensitivity) << what;
        // Only the input gain knob is checked for the mirror-drag distance; it is looked up by
        // parameter id and cast to that knob type.
        auto* inGainKnob = dynamic_cast<OruMirrorDragKnob*> (controls.find (ParamIds::inGain));
        ASSERT_NE (inGainKnob, nullptr);
        EXPECT_NEAR (inGainKnob->dragPixels, row.dragPixels, 0.01f) << what;
        // Sizes outside the 4:3 ratio are still remembered by width.
        EXPECT_EQ (processor.editorWidth.load(), row.width) << what;
    }

    // An empty size changes nothing, and is not remembered.
    editor.setSize (800, 600);
    // A zero width leaves the remembered width and the canvas layout as they were at 800 x 600.
    editor.setSize (0, 600);
    EXPECT_EQ (processor.editorWidth.load(), 800);
    expectRectNear (canvasArea (editor), { 0.0f, 0.0f, 800.0f, 600.0f }, "after an empty size");
}

// A 1000 x 600 window centres an 800-wide canvas, so columns 0..99 and 900..999 lie outside the
// panel.
TEST (Editor, HostForcedSizeShowsBlackBars)
{
    VerantoAudioProcessor processor;
    Editor editor (processor, noChecker());
    editor.setSize (1000, 600);

    // A snapshot at scale 1 gives one image pixel per editor pixel, so the sample points below are
    // editor coordinates.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // Points just outside each side of the panel (99 and 900) and well inside each bar; 0xff000000
    // is opaque black.
    for (const juce::Point<int> p : { juce::Point<int> (5, 300), juce::Point<int> (99, 10), juce::Point<int> (900, 590),
                                      juce::Point<int> (995, 300) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff000000u) << p.toString();

    // Inside the panel: the wood, not black.
    const auto wood = image.getPixelAt (500, 80);
    // A channel sum above 60 shows the panel's wood here, not the bar colour.
    EXPECT_GT (wood.getRed() + wood.getGreen() + wood.getBlue(), 60);
    // The host-forced width is remembered even though it breaks the 4:3 ratio.
    EXPECT_EQ (processor.editorWidth.load(), 1000);
}

TEST (Editor, GlowOrLogoRepaintAloneMatchesAWholePaintAtEverySize)
{
    // Gain high enough for the lit picture and the hot glow both to show.
    VerantoAudioProcessor processor;
    // The gain is set before the editor exists, so the first frame already shows the lit picture
    // and the glow.
    hostSet (*processor.apvts.getParameter (ParamIds::inGain), 14.0f);
    // The editor receives this environment as if it were shown on screen, which the animated
    // canvas needs to draw its frames.
    StandInEnvironment onScreen;
    Editor editor (processor, noChecker(), processor, onScreen);
    auto& canvas = *editor.getCanvas();
    // One frame lets the glow take up the gain set above before any snapshot is taken.
    canvas.advanceFrame();
    const auto& glow = canvas.getGlow();

    // The areas the canvas repaints alone, each with the backdrop that paints it.
    struct Area
    {
        // Used only in failure messages.
        const char* name;
        juce::Rectangle<int> area; // design units
        // The backdrop that paints this area when it is repainted alone; its scaling counter shows
        // when its picture is rebuilt for a new size.
        const OruGlowBackdrop& backdrop;
    };
    const Area areas[] = { { "glow", glow.getRepaintArea(), glow.getBackdrop() },
                           { "logo", OruPanelGeometry::logo, canvas.getLogoBackdrop() } };

    // Sizes of the window's own proportion and others (black bars), at uneven scales.
    for (const auto& size : { juce::Point<int> (650, 487), { 480, 360 }, { 1600, 1200 }, { 777, 583 }, { 1000, 600 } })
        for (const auto& row : areas)
        {
            // Resized inside the inner loop, so the second area is checked at a size the first
            // area's pass has already set.
            editor.setSize (size.x, size.y);
            const juce::String what = juce::String (row.name) + " at " + size.toString();
            const auto whole = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            // Maps design units to editor pixels at this size, including the black-bar offset.
            const auto toEditor = canvas.getTransform();
            // Rounding outward makes the partial snapshot cover every pixel the design area
            // touches.
            const auto area = row.area.toFloat().transformedBy (toEditor).getSmallestIntegerContainer();

            // Read after the whole paint, so only the partial paint is counted.
            const int scalingsBefore = row.backdrop.getScalings();
            const auto part = editor.createComponentSnapshot (area, true, 1.0f);
            // The first partial paint at a new size rescales the backdrop once.
            EXPECT_EQ (row.backdrop.getScalings(), scalingsBefore + 1) << what << ": scaled once for the size";
            // A second partial paint at the same size must reuse the scaled picture, so the
            // counter stays put.
            editor.createComponentSnapshot (area, true, 1.0f);
            EXPECT_EQ (row.backdrop.getScalings(), scalingsBefore + 1) << what << ": and then reused";

            // The panel's own pixels, away from the controls that paint over it: the renderer's
            // interpolation may round them differently by one where a paint's clip begins.
            int largestDifference = 0;
            // Pixel (x, y) of the partial image matches pixel (area.x + x, area.y + y) of the
            // whole image.
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const juce::Point<float> at ((float) (area.getX() + x), (float) (area.getY() + y));
                    bool underControl = false;
                    // A pixel is skipped when it lies near any visible child of the canvas.
                    for (auto* child : canvas.getChildren())
                    {
                        // Expanded by 2 px so the anti-aliased edges of the controls are also left
                        // out.
                        const auto childArea = child->getBounds().toFloat().transformedBy (toEditor).expanded (2.0f);
                        underControl = underControl || (child->isVisible() && childArea.contains (at));
                    }
                    if (underControl)
                        continue;
                    // at holds whole numbers, so the casts select exactly the matching whole-image
                    // pixel.
                    const auto a = part.getPixelAt (x, y), b = whole.getPixelAt ((int) at.x, (int) at.y);
                    largestDifference =
                        std::max ({ largestDifference, std::abs (a.getRed() - b.getRed()),
                                    std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
                }
            // The alpha channel is not compared; a difference of at most one per colour channel is
            // allowed, as the note above explains.
            EXPECT_LE (largestDifference, 1) << what;
        }
}

// A drag on the resize corner goes through the constrainer, so any drag lands on a 4:3 size inside
// the limits.
TEST (Editor, ResizeCornerKeepsFourToThreeWithinLimits)
{
    struct Row
    {
        // The drag offset from the press point, in corner pixels.
        float dx, dy;
    };
    // Rows cover an ordinary drag, one far past the maximum, one far below the minimum, and two
    // that pull width and height in opposite directions.
    const Row rows[] = {
        { 150.0f, 113.0f }, { 2000.0f, 10.0f }, { -1000.0f, -1000.0f }, { 300.0f, -100.0f }, { -50.0f, 200.0f }
    };
    for (const auto& row : rows)
    {
        VerantoAudioProcessor processor;
        Editor editor (processor, noChecker());
        auto* corner = resizeCorner (editor);
        ASSERT_NE (corner, nullptr);

        // (9, 9) is the centre of the 18 x 18 corner.
        Press (*corner, { 9.0f, 9.0f }).drag ({ 9.0f + row.dx, 9.0f + row.dy }).release();

        const int w = editor.getWidth(), h = editor.getHeight();
        const juce::String what ("drag " + juce::String (row.dx) + ", " + juce::String (row.dy) + " gives "
                                 + juce::String (w) + " x " + juce::String (h));
        // Every row moves the size away from the default width of 650.
        EXPECT_NE (w, 650) << what;
        // Allows rounding: at 650 x 487, 650 * 3 - 487 * 4 = 2.
        EXPECT_LE (std::abs (w * 3 - h * 4), 4) << what;
        EXPECT_TRUE (w >= 480 && w <= 1600 && h >= 360 && h <= 1200) << what;
        // A size reached by dragging the corner is also written back to the processor.
        EXPECT_EQ (processor.editorWidth.load(), w) << what;
    }
}

// The width lives in the processor, so it survives when an editor is destroyed and reopened, and
// it is carried in the saved state into a new processor.
TEST (Editor, WidthSurvivesCloseReopenAndSavedState)
{
    VerantoAudioProcessor processor;
    {
        Editor editor (processor, noChecker());
        EXPECT_EQ (editor.getWidth(), 650);
        // The editor is destroyed at the end of this block; the width is kept only through
        // processor.editorWidth.
        editor.setSize (800, 600);
    }
    juce::MemoryBlock state;
    {
        Editor editor (processor, noChecker());
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
        // The state is saved while the reopened editor still shows 800 x 600.
        processor.getStateInformation (state);
    }

    VerantoAudioProcessor restored;
    // A fresh processor starts at the default width until this state is loaded.
    restored.setStateInformation (state.getData(), (int) state.getSize());
    Editor editor (restored, noChecker());
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
}

// The host's own items for the parameter follow the panel's in every control's menu, with their
// ticks, disabled items and groups, and run the host's actions. Hosts without a menu, or with an
// empty one (JUCE's own), add nothing.
TEST (Editor, ControlMenusCarryTheHostsItems)
{
    VerantoAudioProcessor processor;
    Editor editor (processor, noChecker());
    StandInHostContext host;
    // Set after construction; the menus are built on request, so they use this context.
    editor.setHostContext (&host);
    auto& controls = editor.getCanvas()->getControls();
    auto* inGain = processor.apvts.getParameter (ParamIds::inGain);

    // Building the menu asks the host exactly once, for this control's parameter.
    const auto menu = controls.menuFor (ParamIds::inGain)->build();
    ASSERT_EQ (host.asked, std::vector<const juce::AudioProcessorParameter*> { inGain });

    struct Item
    {
        juce::String text;
        bool enabled, ticked, hasSubMenu;
    };
    std::vector<Item> items;
    // Walks only the top level here; separators are recorded as "---" so the layout can be
    // compared as text.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.isSeparator ? "---" : i.text, i.isEnabled, i.isTicked, i.subMenu != nullptr });
    }
    // The panel's three items come first, then a separator, then the host's items in the host's
    // order with its own separator.
    const std::vector<juce::String> texts { "In Gain",
                                            juce::String::fromUTF8 ("Enter value\xe2\x80\xa6"),
                                            "Reset to default",
                                            "---",
                                            "Show Automation",
                                            "MIDI Learn",
                                            "---",
                                            "Automation Lanes" };
    ASSERT_EQ (items.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ (items[i].text, texts[i]);
    // Index 5 is "MIDI Learn" and index 7 is "Automation Lanes".
    EXPECT_TRUE (items[5].ticked);
    EXPECT_TRUE (items[7].hasSubMenu);

    std::vector<juce::String> disabled;
    // The second argument makes the iterator descend into submenus, so the lane items are visited
    // as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& i = it.getItem();
        if (! i.isEnabled)
            disabled.push_back (i.text);
        // The panel's own value-entry and reset items are skipped, so only the host's actions run;
        // disabled items still run when called directly, which is why "Lane 2" appears in
        // host.ran.
        if (i.action != nullptr && i.itemID != OruControlMenu::enterValueItem && i.itemID != OruControlMenu::resetItem)
            i.action();
    }
    EXPECT_EQ (disabled, std::vector<juce::String> { "Lane 2" });
    EXPECT_EQ (host.ran, (std::vector<juce::String> { "Show Automation", "MIDI Learn", "Lane 1", "Lane 2" }));

    // Each control asks about its own parameter.
    controls.menuFor (ParamIds::hpfState)->build();
    // Building another control's menu asks about that control's parameter, not about input gain.
    EXPECT_EQ (host.asked.back(), processor.apvts.getParameter (ParamIds::hpfState));

    for (const bool offers : { false, true })
    {
        host.offersMenu = offers;
        host.emptyMenu = true;
        // With no host menu or an empty one, only the panel's three items remain, with no trailing
        // separator.
        EXPECT_EQ (controls.menuFor (ParamIds::inGain)->build().getNumItems(), 3) << "offers a menu: " << offers;
    }
}

TEST (Editor, LogoClickFollowsTheVersionCheck)
{
    // Only compared against the opener's record, never fetched.
    const juce::String url ("https://velmorand.com/descargas/oru-veranto-1.1.0");
    struct Row
    {
        const char* what;
        bool withChecker, hasUpdate;
        juce::String url;
        // turns is whether the panel flips to its back; opens is whether the download address
        // reaches the environment's opener.
        bool turns, opens;
    };
    // An update with an empty address neither opens anything nor turns the panel.
    const Row rows[] = {
        { "no checker", false, false, {}, true, false },
        { "no update", true, false, url, true, false },
        { "update with its page", true, true, url, false, true },
        { "update without a page", true, true, {}, false, false },
    };

    for (const auto& row : rows)
    {
        // A new folder for each row, so no row reads another row's answer.
        TempFolder cache;
        cache.writeAnswer (row.hasUpdate, row.url);
        VerantoAudioProcessor processor;
        StandInEnvironment environment;
        Editor editor (processor, row.withChecker ? checkerWithCacheIn (cache.folder) : noChecker(), processor,
                       environment);
        // Twenty rounds of message handling let the checker's result reach the editor before the
        // click.
        veranto::test::pumpMessages (20); // the cached answer is delivered asynchronously

        auto& canvas = *editor.getCanvas();
        // Press delivers the event straight to the canvas, so the logo's centre is given in the
        // canvas's own design units.
        click (canvas, OruPanelGeometry::logo.getCentre().toFloat());
        EXPECT_EQ (canvas.isShowingBack(), row.turns) << row.what;
        EXPECT_EQ (environment.opened, row.opens ? std::vector<juce::String> { url } : std::vector<juce::String> {})
            << row.what;
    }
}

#if JUCE_LINUX || JUCE_BSD
// The whole road of a hostile answer: the service offers an update whose address would run a
// command in a shell; the logo is clicked with the canvas's own opener; only the stand-in
// opener starts, with the address as its one argument.
TEST (Editor, HostileDownloadAddressFromTheServiceStartsOnlyTheOpener)
{
    // The address holds shell syntax; the test passes if it arrives as one literal argument and
    // the marker file is never created.
    const juce::String address ("https://example.invalid/$(touch$IFS/tmp/veranto-shell-ran)");
    // Removes a leftover marker first, so the check at the end reflects this run alone.
    juce::File ("/tmp/veranto-shell-ran").deleteFile();
    veranto::test::StandInOpeners openers;
    // Installs a program under the opener's name and returns its file, which the call record below
    // must name.
    const auto opener = openers.install ("xdg-open");

    auto* answer = new juce::DynamicObject();
    answer->setProperty ("hay_actualizacion", true);
    answer->setProperty ("url_descarga", address);
    // The server answers every request with this JSON body.
    veranto::test::TestHttpServer server (
        veranto::test::TestHttpServer::json (juce::JSON::toString (juce::var (answer)).toStdString()));

    TempFolder cache;
    VerantoAudioProcessor processor;
    Editor editor (processor, [&] (std::function<void()> onResult)
                   { return Editor::makeVersionChecker (std::move (onResult), server.getEndpoint(), cache.folder); });

    // Waits up to 15000 ms for the checker to parse the server's answer and report an update.
    ASSERT_TRUE (veranto::test::pumpUntil ([&] { return editor.getVersionChecker()->isNewVersionAvailable(); }, 15000));
    click (*editor.getCanvas(), OruPanelGeometry::logo.getCentre().toFloat());

    // Collects the first call; after the pause the count is read again to catch any further
    // launch.
    const auto calls = openers.waitForCalls (1);
    juce::Thread::sleep (200); // anything else started would show up now
    EXPECT_EQ (openers.waitForCalls (1).size(), 1u);
    ASSERT_EQ (calls.size(), 1u);
    // The program is the installed opener and its one argument is the address unchanged.
    EXPECT_EQ (calls[0], (veranto::test::StandInOpeners::Call { opener.getFullPathName(), address }));
    EXPECT_FALSE (juce::File ("/tmp/veranto-shell-ran").exists());
    // With an address to open, the click opens it instead of turning the panel.
    EXPECT_FALSE (editor.getCanvas()->isShowingBack());
}
#endif

#if JUCE_LINUX || JUCE_BSD
// Closing the editor waits for nothing of the update check. The stand-in service holds its answer
// until the editor has gone, and the processors' closer is still busy with another check (as it
// is while a name lookup hangs): the checker is left untouched, so the answer still arrives, and
// is dropped without a callback. Only the last instance to go waits for the check to end.
TEST (Editor, ClosingHandsTheCheckerOverAndALateAnswerRunsNoCallback)
{
    // The server holds this answer until releaseHeldAnswers is called, keeping the check in flight
    // while the editor closes.
    veranto::test::TestHttpServer server (veranto::test::TestHttpServer::held (veranto::test::TestHttpServer::json (
        R"({"hay_actualizacion": true, "url_descarga": "https://velmorand.com/descargas/oru"})")));
    TempFolder cache;
    auto log = std::make_shared<veranto::test::EventLog>();
    // The closing blocker opens busy when the closer starts on it and then waits until release is
    // opened.
    auto busy = std::make_shared<veranto::test::Gate>(), release = std::make_shared<veranto::test::Gate>();
    // Shared with the checker's callback, which may run on another thread after this scope's
    // locals are gone.
    auto callbacks = std::make_shared<std::atomic<int>> (0);
    std::function<void()> editorsCallback;
    VelmorandVersionChecker* checker = nullptr;

    auto processor = std::make_unique<VerantoAudioProcessor>();
    const veranto::test::OpenOnExit releaseOnExit { release };
    auto editor = std::make_unique<Editor> (*processor,
                                            [&] (std::function<void()> onResult)
                                            {
                                                // Kept so the test can call the editor's callback
                                                // itself after the editor is destroyed.
                                                editorsCallback = onResult;
                                                auto made = std::make_unique<veranto::test::LoggingChecker> (
                                                    [callbacks, onResult]
                                                    {
                                                        // Counts every result that gets as far as the
                                                        // checker's callback.
                                                        ++*callbacks;
                                                        onResult();
                                                    },
                                                    server.getEndpoint(), cache.folder, log);
                                                // A raw pointer is kept to watch the checker after
                                                // the editor hands it over; the test reads it only
                                                // until its thread has ended.
                                                checker = made.get();
                                                return made;
                                            });
    // Waiting for the first request makes sure the check is already in flight when the editor
    // closes.
    ASSERT_TRUE (veranto::test::pumpUntil ([&] { return server.getRequestCount() == 1; }, 15000));

    processor->getVersionCheckerCloser().close (std::make_unique<veranto::test::ClosingBlocker> (busy, release));
    // The closer is now busy, so closing the editor cannot hand its checker straight to a free
    // closer.
    ASSERT_TRUE (busy->waitUntilOpen());

    editor.reset();
    log->add ("editor gone");
    // An empty log apart from the test's entry shows the checker had not logged its own close when
    // the editor's destructor returned.
    ASSERT_EQ (log->get(), std::vector<std::string> { "editor gone" }) << "the editor closed the check itself";
    // The answer is sent only after the editor is gone, so it arrives late.
    server.releaseHeldAnswers();

    const auto cacheFile = cache.folder.getChildFile ("ORU_version_cache.json");
    // The check still runs to completion; the test waits for its thread to end before reading its
    // state.
    ASSERT_TRUE (veranto::test::pumpUntil ([&] { return ! checker->isThreadRunning(); }, 15000));
    EXPECT_FALSE (checker->isNewVersionAvailable());
    // A late answer leaves no update reported and no cache file behind.
    EXPECT_FALSE (cacheFile.exists());
    veranto::test::pumpMessages (100);
    EXPECT_EQ (callbacks->load(), 0);

    // The editor's own callback, called after the editor has gone, does nothing either.
    ASSERT_TRUE (editorsCallback);
    // Runs without an editor to update, to show that the callback has nothing left to touch.
    editorsCallback();
    veranto::test::pumpMessages (20);

    // Freeing the closer lets it close the checker it holds, which logs "checker closed" before
    // the processor is destroyed.
    release->open();
    // Destroying the last processor waits for that close, so its log entry comes after the
    // checker's.
    processor.reset();
    log->add ("last instance gone");
    EXPECT_EQ (log->get(), (std::vector<std::string> { "editor gone", "checker closed", "last instance gone" }));
}

// The same with a name lookup that hangs (the case that froze the host): the editor's destruction
// returns while the lookup still waits, and the last instance waits for it.
TEST (Editor, ClosingWhileTheNameLookupHangsReturnsFirst)
{
    // Outside the hanging-lookup environment the test reruns itself inside it and reports that
    // run's outcome; it is skipped where the environment cannot be set up.
    if (! veranto::test::runsWithHangingLookup())
    {
        const auto run = veranto::test::runThisTestWithHangingLookup();

        if (run.outcome == veranto::test::NamespaceRun::unavailable)
            GTEST_SKIP() << run.output;

        EXPECT_EQ (run.outcome, veranto::test::NamespaceRun::passed) << run.output;
        return;
    }

    // A name server that receives queries and does not answer them until released.
    veranto::test::SilentNameServer nameServer;
    ASSERT_TRUE (nameServer.isListening());
    TempFolder cache;
    auto log = std::make_shared<veranto::test::EventLog>();
    auto callbacks = std::make_shared<std::atomic<int>> (0);

    auto processor = std::make_unique<VerantoAudioProcessor>();
    auto editor = std::make_unique<Editor> (*processor,
                                            [&] (std::function<void()> onResult)
                                            {
                                                return std::make_unique<veranto::test::LoggingChecker> (
                                                    [callbacks, onResult]
                                                    {
                                                        ++*callbacks;
                                                        onResult();
                                                    },
                                                    "http://" + juce::String (veranto::test::hangingHost) + ":8787",
                                                    cache.folder, log);
                                            });
    // Waits until the lookup has reached the name server, so the editor closes during the hang.
    ASSERT_TRUE (veranto::test::pumpUntil ([&] { return nameServer.getQueryCount() > 0; }, 15000));

    // Destruction must return here even though the lookup is still blocked.
    editor.reset();
    log->add ("editor gone");
    // The lookup is released only after the editor has gone, then the last processor waits for the
    // checker to close.
    nameServer.release();
    processor.reset();
    log->add ("last instance gone");

    EXPECT_EQ (log->get(), (std::vector<std::string> { "editor gone", "checker closed", "last instance gone" }));
    veranto::test::pumpMessages (100);
    EXPECT_EQ (callbacks->load(), 0);
}
#endif

TEST (Editor, OpenAndCloseManyTimesWhileAudioRuns)
{
    VerantoAudioProcessor processor;
    // Prepared at 48 kHz with 256-sample blocks, matching the buffer below.
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            // A fixed seed makes the noise the same on every run.
            std::minstd_rand random (7);
            std::uniform_real_distribution<float> noise (-0.8f, 0.8f);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            // Runs until the main thread sets stop, so editors open and close while blocks are
            // being processed.
            while (! stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, noise (random));
                processor.processBlock (buffer, midi);
                ++blocks;
            }
        });

    TempFolder cache;
    // Odd rounds read this cached update, so their editors receive an answer without any network
    // request.
    cache.writeAnswer (true, "https://velmorand.com/");

    bool sawSignal = false;
    const int widths[] = { 480, 650, 800, 1000, 1600 };
    for (int round = 0; round < 16; ++round)
    {
        // Every other editor gets a checker without a cache: its thread tries the loopback
        // address and is stopped when the editor closes. The others answer from the cache.
        StandInEnvironment onScreen;
        // An empty File gives a checker with no cache folder, so it tries the loopback endpoint
        // and is stopped when this editor closes.
        Editor editor (processor, checkerWithCacheIn (round % 2 == 0 ? juce::File() : cache.folder), processor,
                       onScreen);
        auto& canvas = *editor.getCanvas();
        const auto knobs = canvas.getControls().getKnobs();
        for (int tick = 0; tick < 4; ++tick)
        {
            canvas.advanceFrame();
            // Cycles through the widths at 4:3 heights; for example round 3, tick 2 takes index 0
            // and gives 480 x 360.
            editor.setSize (widths[(round + tick) % 5], widths[(round + tick) % 5] * 3 / 4);
            // Sets values from -2 to 1 synchronously, so attachments and listeners run while audio
            // is processing.
            knobs[(size_t) (tick + round) % knobs.size()]->setValue ((double) (tick - 2), juce::sendNotificationSync);
        }
        // A level above -60 dB on the input meter shows that processor levels reached a canvas at
        // least once.
        sawSignal = sawSignal || parts::inputMeter (canvas).levelDb > -60.0f;
        // Lets pending asynchronous messages run before this editor is destroyed.
        veranto::test::pumpMessages (2);
    }

    stop = true;
    // The audio thread is joined before the processor goes out of scope.
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (sawSignal) << "the canvas showed the processor's levels";
}
