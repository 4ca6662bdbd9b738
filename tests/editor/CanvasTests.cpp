/*
 * Tests the plug-in's panel canvas through CanvasFixture. It covers where each control and lamp
 * sits and how the knobs are set up, how knob tooltips read their parameters, and what clicks on
 * the logo do: turn the panel, or open an offered update address. It also derives the valve glow's
 * repaint area from difference boxes between two pictures, and checks the animation timer's
 * repaint requests and its resting interval, the glow's level and flicker, and rendered pixels.
 * Each fixture tick runs advanceFrame, and the environment records repaint requests and opened
 * addresses. runFor and followClock drive a simulated clock at the canvas's own frame interval, so
 * fades and resting can be tested over time. Rendered pixels are compared against the embedded
 * resource pictures.
 */
#include "common/ParameterIds.h"
#include "editor/CanvasTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/OruFootswitchButton.h"
#include "editor/OruGrMeter.h"
#include "editor/OruInputSourceSwitch.h"
#include "editor/OruKnobLookAndFeel.h"
#include "editor/OruLedMeter.h"
#include "editor/OruLeverSwitch.h"
#include "editor/OruMirrorDragKnob.h"
#include "editor/OruPanelGeometry.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

using namespace veranto;

using namespace editor_test;

namespace
{
// The glow's repaint area as derived from the committed front and lit pictures. The timer tests
// expect every glow repaint at exactly this rectangle, and repaintAreaFor always unites its result
// with it.
const juce::Rectangle<int> committedGlowArea { 368, 614, 464, 286 };

// One of the committed pictures (resources/), as embedded in the plug-in.
juce::Image picture (const char* resourceName)
{
    int size = 0;
    // If the resource is absent or empty, an invalid image comes back, which callers can detect
    // with isValid.
    if (const auto* data = VerantoBinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    return {};
}

// Order counts as well as component and area, so a request that comes twice or out of sequence
// fails the comparison.
bool sameRequests (const std::vector<RepaintRequest>& actual, const std::vector<RepaintRequest>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i].component != expected[i].component || actual[i].area != expected[i].area)
            return false;
    return true;
}

// Each request is shown as the component's name, its dynamic type name and the area, for failure
// messages.
std::string describe (const std::vector<RepaintRequest>& requests)
{
    juce::String s;
    for (const auto& r : requests)
        s << r.component->getName() << "/" << typeid (*r.component).name() << " " << r.area.toString() << "; ";
    return s.toStdString();
}

// Colour channels blended as the renderer does it: dst + (src - dst) * alpha / 255.
float blend (float dst, float src, int alpha) { return dst + (src - dst) * (float) alpha / 255.0f; }

void expectChannelsNear (juce::Colour pixel, float red, float green, float blue, float tolerance)
{
    EXPECT_NEAR (pixel.getRed(), red, tolerance);
    EXPECT_NEAR (pixel.getGreen(), green, tolerance);
    EXPECT_NEAR (pixel.getBlue(), blue, tolerance);
}

// Pixels of the logo area whose red is above `minRed` and green and blue below `maxOther`.
int redPixelsInLogo (const juce::Image& image, int minRed, int maxOther)
{
    // Only pixels inside OruPanelGeometry::logo are counted, and both thresholds are strict.
    int count = 0;
    for (int y = OruPanelGeometry::logo.getY(); y < OruPanelGeometry::logo.getBottom(); ++y)
        for (int x = OruPanelGeometry::logo.getX(); x < OruPanelGeometry::logo.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            count += (c.getRed() > minRed && c.getGreen() < maxOther && c.getBlue() < maxOther) ? 1 : 0;
        }
    return count;
}

// The range of the valve glow, and the highest hot glow, over some timer ticks.
struct GlowSpan
{
    juce::Range<float> valve;
    float highestHot;
};

// Each tick advances the animation one frame before the valve glow and hot glow are read, so the
// span covers the flicker's swing over those frames. The starting values of 1 and 0 assume the
// valve glow stays within [0, 1].
GlowSpan glowOver (CanvasFixture& f, int ticks)
{
    float lowest = 1.0f, highest = 0.0f, highestHot = 0.0f;
    for (int i = 0; i < ticks; ++i)
    {
        f.tick();
        const auto& glow = f.canvas->getGlow();
        lowest = std::min (lowest, glow.getValveGlow());
        highest = std::max (highest, glow.getValveGlow());
        highestHot = std::max (highestHot, glow.getHotGlow());
    }
    return { { lowest, highest }, highestHot };
}
} // namespace

TEST (Canvas, ControlsAndLampsWithTheirPlacesAndKnobSetup)
{
    CanvasFixture f;
    auto& canvas = *f.canvas;

    // The canvas is fixed at 1200 by 900 and opaque.
    EXPECT_EQ (canvas.getBounds(), juce::Rectangle<int> (0, 0, 1200, 900));
    EXPECT_TRUE (canvas.isOpaque());
    // Where the artwork prints each control, written out apart from the control table. Controls
    // that never change on their own are cached as images; the selector (one picture per
    // position) is not. Only the knobs carry tooltips.
    using R = juce::Rectangle<int>;
    struct Row
    {
        const char* id;
        R bounds;
        bool buffered;
        const std::type_info& type;
    };
    const Row rows[] = {
        { ParamIds::inGain, { 129, 319, 140, 140 }, true, typeid (OruMirrorDragKnob) },
        { ParamIds::outGain, { 927, 319, 140, 140 }, true, typeid (OruKnob) },
        { ParamIds::cuerpo, { 264, 518, 140, 140 }, true, typeid (OruKnob) },
        { ParamIds::madera, { 440, 518, 140, 140 }, true, typeid (OruKnob) },
        { ParamIds::foco, { 616, 518, 140, 140 }, true, typeid (OruKnob) },
        { ParamIds::brillo, { 793, 518, 140, 140 }, true, typeid (OruKnob) },
        { ParamIds::compresor, { 617, 319, 140, 140 }, true, typeid (OruKnob) },
        { ParamIds::inputSource, { 366, 318, 150, 183 }, false, typeid (OruInputSourceSwitch) },
        { ParamIds::hpfState, { 99, 524, 46, 127 }, true, typeid (OruLeverSwitch) },
        { ParamIds::compRouting, { 641, 263, 92, 46 }, true, typeid (OruLeverSwitch) },
        { ParamIds::lpfState, { 1055, 524, 46, 127 }, true, typeid (OruLeverSwitch) },
        { ParamIds::bypass, { 169, 741, 89, 89 }, true, typeid (OruFootswitchButton) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& control = f.control (row.id);
        EXPECT_EQ (control.getParentComponent(), &canvas);
        EXPECT_EQ (control.getBounds(), row.bounds);
        EXPECT_EQ (control.getCachedComponentImage() != nullptr, row.buffered);
        EXPECT_TRUE (typeid (control) == row.type) << typeid (control).name();
        EXPECT_TRUE (control.isVisible());
        auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (&control);
        const bool hasTooltip = tooltipClient != nullptr && tooltipClient->getTooltip().isNotEmpty();
        EXPECT_EQ (hasTooltip, dynamic_cast<OruKnob*> (&control) != nullptr);
    }

    const std::pair<juce::Component*, R> lamps[] = {
        { &parts::bypassLed (canvas), { 178, 685, 70, 70 } },    { &parts::inputMeter (canvas), { 67, 242, 270, 80 } },
        { &parts::outputMeter (canvas), { 869, 242, 270, 80 } }, { &parts::grMeter (canvas), { 761, 322, 48, 138 } },
        { &parts::updateLink (canvas), { 950, 769, 176, 89 } },
    };
    // The twelve controls plus the five lamp entries, the update link among them; any extra or
    // missing child fails here.
    ASSERT_EQ (canvas.getNumChildComponents(), (int) (std::size (rows) + std::size (lamps)))
        << "the controls, the lamps, the update link";
    for (const auto& [lamp, bounds] : lamps)
    {
        EXPECT_EQ (lamp->getParentComponent(), &canvas);
        EXPECT_EQ (lamp->getBounds(), bounds);
        EXPECT_EQ (lamp->getCachedComponentImage(), nullptr);
        // No update is offered by default, so only the update link is hidden.
        EXPECT_EQ (lamp->isVisible(), lamp != &parts::updateLink (canvas))
            << "the update link shows only with an offer";
    }
    // The bypass lamp overlaps the footswitch's top and lies above it.
    EXPECT_GT (canvas.getIndexOfChildComponent (&parts::bypassLed (canvas)),
               canvas.getIndexOfChildComponent (&f.control (ParamIds::bypass)));

    EXPECT_EQ (f.control<OruLeverSwitch> (ParamIds::hpfState).getNumPositions(), 3);
    EXPECT_EQ (f.control<OruLeverSwitch> (ParamIds::lpfState).getNumPositions(), 3);
    EXPECT_EQ (f.control<OruLeverSwitch> (ParamIds::compRouting).getNumPositions(), 2);

    auto& footswitch = f.control<OruFootswitchButton> (ParamIds::bypass);
    EXPECT_EQ (footswitch.getName(), "Footswitch");
    EXPECT_TRUE (footswitch.getClickingTogglesState());

    const auto knobs = f.knobs();
    // inGain, outGain, cuerpo, madera, foco, brillo and compresor.
    ASSERT_EQ (knobs.size(), 7u);
    auto* lookAndFeel = dynamic_cast<OruKnobLookAndFeel*> (&knobs[0]->getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    for (auto* knob : knobs)
    {
        const bool isCompresor = knob == &f.control (ParamIds::compresor);
        EXPECT_EQ (&knob->getLookAndFeel(), lookAndFeel) << "one painter for all knobs";
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        // Only compresor gets its own fill colour, matching the blue, matt knob checked below.
        EXPECT_EQ (knob->findColour (juce::Slider::rotarySliderFillColourId).getARGB(),
                   isCompresor ? 0xff4042bdu : 0xffdedbd6u)
            << knob->getTitle();
        EXPECT_EQ (knob->getProperties().contains ("specularAlpha"), isCompresor) << knob->getTitle();
    }
    EXPECT_EQ ((double) f.control<OruKnob> (ParamIds::compresor).getProperties()["specularAlpha"], 0.0)
        << "the blue knob is matt";
}

TEST (Canvas, KnobsFollowTheirParametersAndTooltipsReadThePrintedScale)
{
    CanvasFixture f;
    // With every parameter at its default, each tooltip reads zero.
    for (auto* knob : f.knobs())
        EXPECT_EQ (knob->getTooltip(), "0.00") << "every default sits mid-scale or at zero";

    struct Row
    {
        const char* id;
        float value;
        const char* tooltip;
    };
    // Each tooltip is the value scaled linearly onto the printed scale. For example, the gains use
    // 0.625 (inGain 2.4 gives 1.50, outGain -24 gives -15.00). Cuerpo, madera and foco use 5/6
    // (cuerpo 6 gives 5.00), brillo uses 2/3 (-15 gives -10.00), and compresor uses 10 (0.5 gives
    // 5.00).
    const Row rows[] = {
        { ParamIds::outGain, -24.0f, "-15.00" }, { ParamIds::compresor, 1.0f, "10.00" },
        { ParamIds::inGain, -12.0f, "-7.50" },   { ParamIds::inGain, 24.0f, "15.00" },
        { ParamIds::inGain, 2.4f, "1.50" },      { ParamIds::cuerpo, 6.0f, "5.00" },
        { ParamIds::madera, -12.0f, "-10.00" },  { ParamIds::foco, 3.0f, "2.50" },
        { ParamIds::foco, 0.0f, "0.00" },        { ParamIds::brillo, 6.0f, "4.00" },
        { ParamIds::brillo, -15.0f, "-10.00" },  { ParamIds::compresor, 0.5f, "5.00" },
    };
    for (const auto& row : rows)
    {
        f.setParameter (row.id, row.value);
        auto& knob = f.control<OruKnob> (row.id);
        EXPECT_NEAR (knob.getValue(), row.value, 1e-4) << row.id;
        EXPECT_EQ (knob.getTooltip(), row.tooltip) << row.id << " at " << row.value;
    }

    // Turning a knob moves its parameter.
    auto& cuerpo = f.control<OruKnob> (ParamIds::cuerpo);
    cuerpo.setValue (-3.0, juce::sendNotificationSync);
    // The change reaches the parameter synchronously, so it can be read back at once.
    EXPECT_NEAR (f.processor.apvts.getRawParameterValue (ParamIds::cuerpo)->load(), -3.0f, 1e-4);
    EXPECT_EQ (cuerpo.getTooltip(), "-2.50");

    // A reading a hair below the middle of the scale shows as zero, not "-0.00".
    cuerpo.setRange (-12.0, 12.0, 0.0);
    cuerpo.setValue (-1.0e-9, juce::sendNotificationSync);
    EXPECT_EQ (cuerpo.getTooltip(), "0.00");
}

TEST (Canvas, LogoClickTurnsThePanelOrOffersTheUpdate)
{
    const juce::String url ("https://velmorand.com/descargas/oru-veranto");
    const auto logo = OruPanelGeometry::logo.toFloat();
    const auto inLogo = logo.getCentre();
    const juce::Point<float> farFromLogo { 500.0f, 200.0f };
    struct Row
    {
        const char* what;
        bool update;
        juce::String url;
        juce::Point<float> at;
        bool turns;
        bool opens;
    };
    // The logo's right and bottom edges are exclusive, so a point just inside the bottom right
    // turns the panel while points on those edges do not. With an offer, a click in the logo opens
    // the address instead of turning the panel. An empty address, a script address or a file
    // address opens nothing.
    const Row rows[] = {
        { "logo corner", false, {}, logo.getTopLeft(), true, false },
        { "last logo unit, truncated",
          false,
          {},
          logo.getBottomRight() - juce::Point<float> (0.1f, 0.1f),
          true,
          false },
        { "left of the logo", false, {}, { logo.getX() - 0.1f, inLogo.y }, false, false },
        { "right of the logo", false, {}, { logo.getRight(), inLogo.y }, false, false },
        { "below the logo", false, {}, { inLogo.x, logo.getBottom() }, false, false },
        { "a knob's neighbourhood", false, {}, farFromLogo, false, false },
        { "update offered", true, url, inLogo, false, true },
        { "update offered, empty address", true, {}, inLogo, false, false },
        { "update offered, script address", true, "javascript:alert(1)", inLogo, false, false },
        { "update offered, file address", true, "file:///etc/passwd", inLogo, false, false },
        { "update offered, outside the logo", true, url, farFromLogo, false, false },
    };

    for (const auto& row : rows)
    {
        CanvasFixture f;
        f.updateOffered = row.update;
        f.updateUrl = row.url;

        click (*f.canvas, row.at);

        EXPECT_EQ (f.canvas->isShowingBack(), row.turns) << row.what;
        for (auto* child : f.canvas->getChildren())
        {
            // The update link is skipped because its visibility follows the offer, not which side
            // is shown.
            if (child == &parts::updateLink (*f.canvas))
                continue;
            EXPECT_EQ (child->isVisible(), ! row.turns) << row.what << ", " << child->getTitle();
        }
        // opened must hold exactly one copy of the url, so a second open also fails.
        EXPECT_EQ (f.opened, row.opens ? std::vector<juce::String> { url } : std::vector<juce::String> {}) << row.what;
    }
}

TEST (Canvas, AnyClickOnTheBackReturnsToTheFront)
{
    const auto inLogo = OruPanelGeometry::logo.getCentre().toFloat();
    // Both a far corner and the logo centre bring back the front. A logo click on the back does
    // not open the offer that arrived meanwhile.
    for (const auto at : { juce::Point<float> (10.0f, 10.0f), inLogo })
    {
        CanvasFixture f;
        click (*f.canvas, inLogo);
        ASSERT_TRUE (f.canvas->isShowingBack());

        f.updateOffered = true; // an answer arriving while the back is shown changes nothing here
        f.updateUrl = "https://velmorand.com/";
        click (*f.canvas, at);

        EXPECT_FALSE (f.canvas->isShowingBack());
        for (auto* child : f.canvas->getChildren())
            EXPECT_TRUE (child->isVisible()) << child->getTitle() << "; the offer too, now that the front shows again";
        EXPECT_TRUE (f.opened.empty());
    }
}

TEST (Canvas, GlowRepaintAreaFromTheCommittedPictures)
{
    CanvasFixture f;
    EXPECT_EQ (f.canvas->getGlow().getRepaintArea(), committedGlowArea);
    EXPECT_TRUE (f.canvas->getGlow().usesRepaintArea());

    // The committed pictures really differ only inside the valve windows.
    const auto box = OruValveGlow::findDifferenceBox (picture ("front_panel_jpg"), picture ("front_panel_lit_jpg"));
    // The two committed pictures must differ somewhere, and only within 8 pixels of the valve
    // windows.
    EXPECT_FALSE (box.isEmpty());
    EXPECT_TRUE (OruPanelGeometry::valveWindows.expanded (8).contains (box)) << box.toString();
}

TEST (Canvas, GlowRepaintAreaFromDifferenceBoxes)
{
    using R = juce::Rectangle<int>;
    struct Pixel
    {
        int x, y;
        juce::Colour colour;
    };
    struct Row
    {
        const char* what;
        std::vector<Pixel> changed; // pixels of the second picture that differ from black
        int secondWidth;
        R box, area;
        bool usable;
    };
    // The rows show the threshold: a difference of one unit in a single channel yields an empty
    // box, while two units count.
    const auto differs = juce::Colour (0, 0, 2);
    // The rows show how repaintAreaFor works: the box is grown by 2 pixels, clipped to the canvas,
    // and united with committedGlowArea. An empty box gives committedGlowArea alone. For example,
    // box {5, 5, 1, 1} grows to {3, 3, 5, 5}; uniting it with the committed area, whose right is
    // 832 and bottom 900, gives {3, 3, 829, 897}. An area counts as usable below 85 % of the
    // 1,080,000-pixel canvas, so {0, 0, 1103, 900} at 992,700 is not usable.
    const std::vector<Row> rows {
        { "identical", {}, 1200, {}, committedGlowArea, true },
        { "one unit too little", { { 100, 100, juce::Colour (1, 0, 0) } }, 1200, {}, committedGlowArea, true },
        { "inside the valve windows",
          { { 460, 710, differs }, { 740, 850, differs } },
          1200,
          { 460, 710, 281, 141 },
          committedGlowArea,
          true },
        { "one pixel far away", { { 5, 5, juce::Colour (2, 0, 0) } }, 1200, { 5, 5, 1, 1 }, { 3, 3, 829, 897 }, true },
        { "two pixels",
          { { 10, 20, differs }, { 30, 25, juce::Colour (0, 2, 0) } },
          1200,
          { 10, 20, 21, 6 },
          { 8, 18, 824, 882 },
          true },
        { "most of the canvas",
          { { 0, 0, differs }, { 1100, 899, differs } },
          1200,
          { 0, 0, 1101, 900 },
          { 0, 0, 1103, 900 },
          false },
        { "all of the canvas",
          { { 0, 0, differs }, { 1199, 899, differs } },
          1200,
          { 0, 0, 1200, 900 },
          { 0, 0, 1200, 900 },
          false },
        { "different sizes", { { 5, 5, differs } }, 1199, {}, committedGlowArea, true },
    };

    for (const auto& row : rows)
    {
        juce::Image a (juce::Image::RGB, 1200, 900, true);
        juce::Image b (juce::Image::RGB, row.secondWidth, 900, true);
        for (const auto& p : row.changed)
            b.setPixelAt (p.x, p.y, p.colour);

        const auto box = OruValveGlow::findDifferenceBox (a, b);
        EXPECT_EQ (box, row.box) << row.what;
        const auto area = OruValveGlow::repaintAreaFor (box);
        EXPECT_EQ (area, row.area) << row.what;
        EXPECT_EQ (OruValveGlow::isUsableRepaintArea (area), row.usable) << row.what;
    }

    // A null first picture gives an empty box, like pictures of different sizes.
    EXPECT_TRUE (OruValveGlow::findDifferenceBox ({}, juce::Image (juce::Image::RGB, 4, 4, true)).isEmpty());
    EXPECT_TRUE (OruValveGlow::isUsableRepaintArea ({ 0, 0, 1019, 900 })); // 917,100
    EXPECT_FALSE (OruValveGlow::isUsableRepaintArea ({ 0, 0, 1020, 900 })); // 918,000 = 85 %
    // An empty area is never usable.
    EXPECT_FALSE (OruValveGlow::isUsableRepaintArea ({ 10, 10, 0, 10 }));
}

TEST (Canvas, TimerRepaintsOnlyWhatChanged)
{
    CanvasFixture f ({ { ParamIds::inGain, -24.0f } }); // valves dark: the flicker has nothing to move
    auto& canvas = *f.canvas;
    auto& inputMeter = parts::inputMeter (canvas);
    auto& outputMeter = parts::outputMeter (canvas);
    auto& grMeter = parts::grMeter (canvas);
    auto& lamp = parts::bypassLed (canvas);

    // Even with dark valves, the first tick repaints the glow once, and the next three ticks ask
    // for nothing.
    auto r = f.tick();
    EXPECT_TRUE (sameRequests (r, { { &canvas, committedGlowArea } }))
        << "first tick paints the glow: " << describe (r);
    r = f.tick (3);
    EXPECT_TRUE (r.empty()) << describe (r);

    f.updateOffered = true;
    // Each tick with an offer repaints the logo once, so three ticks give three identical
    // requests.
    r = f.tick (3);
    EXPECT_TRUE (sameRequests (r, { { &canvas, OruPanelGeometry::logo },
                                    { &canvas, OruPanelGeometry::logo },
                                    { &canvas, OruPanelGeometry::logo } }))
        << "the pulse repaints the logo only: " << describe (r);
    f.updateOffered = false;

    f.meters.inputLevelDb = -18.0f;
    f.meters.outputClip = true;
    f.meters.gainReductionDb = -7.0f;
    r = f.tick();
    // Meter repaints use each meter's own coordinates and come in the order input, output, gain
    // reduction.
    EXPECT_TRUE (sameRequests (r, { { &inputMeter, OruPanelGeometry::inputMeter.withZeroOrigin() },
                                    { &outputMeter, OruPanelGeometry::outputMeter.withZeroOrigin() },
                                    { &grMeter, OruPanelGeometry::grMeter.withZeroOrigin() } }))
        << describe (r);
    EXPECT_EQ (inputMeter.levelDb, -18.0f);
    EXPECT_TRUE (outputMeter.clip);
    EXPECT_EQ (grMeter.gainReductionDb, -7.0f);
    r = f.tick (2);
    EXPECT_TRUE (r.empty()) << "steady meters repaint nothing: " << describe (r);

    f.setParameter (ParamIds::bypass, 1.0f);
    EXPECT_FALSE (lamp.bypassed) << "the lamp follows on the next tick";
    r = f.tick();
    EXPECT_TRUE (lamp.bypassed);
    EXPECT_TRUE (sameRequests (r, { { &lamp, OruPanelGeometry::bypassLed.withZeroOrigin() } })) << describe (r);

    // Raising the input gain wakes the glow again.
    f.setParameter (ParamIds::inGain, 24.0f);
    r = f.tick();
    EXPECT_TRUE (sameRequests (r, { { &canvas, committedGlowArea } })) << describe (r);
}

TEST (Canvas, TimerIsIdleOffScreenAndFeedsOnlyTheLampsOnTheBack)
{
    {
        // Not on screen (the product's check, with no window): nothing is fed or repainted.
        struct CountingRepaints : OruCanvasEnvironment
        {
            void aboutToRepaint (juce::Component&, juce::Rectangle<int>) override { ++repaints; }
            int repaints = 0;
        } environment;
        VerantoAudioProcessor processor;
        FixedMeters meters;
        meters.values = { -10.0f, true, -10.0f, true, -12.0f };
        // This environment keeps the base isOnScreen check, and there is no window, so the canvas
        // counts as off screen. It also gets empty update callbacks.
        OruCanvas canvas (processor.apvts, meters, {}, {}, environment);
        canvas.advanceFrame();
        EXPECT_EQ (environment.repaints, 0);
        // -100 dB is the meter's starting reading, which shows nothing was fed.
        EXPECT_EQ (parts::inputMeter (canvas).levelDb, -100.0f);
    }

    CanvasFixture f ({ { ParamIds::inGain, 6.0f } });
    f.onScreen = false;
    f.meters.inputLevelDb = -10.0f;
    EXPECT_TRUE (f.tick (3).empty());
    EXPECT_EQ (parts::inputMeter (*f.canvas).levelDb, -100.0f);
    // 0.625 is the starting glow for 6 dB of input gain (see GlowStartsAtTheInputGain); three
    // off-screen ticks left it there.
    EXPECT_FLOAT_EQ (f.canvas->getGlow().getValveGlow(), 0.625f) << "the animation stands still";

    f.onScreen = true;
    f.canvas->setShowingBack (true);
    f.updateOffered = true;
    // On the back only the lamps are fed: the input meter catches up with the -10 dB set while off
    // screen, and neither the glow nor the pulsing logo is repainted.
    auto r = f.tick();
    EXPECT_TRUE (
        sameRequests (r, { { &parts::inputMeter (*f.canvas), OruPanelGeometry::inputMeter.withZeroOrigin() } }))
        << "the back shows no glow and no logo: " << describe (r);

    f.canvas->setShowingBack (false);
    f.updateOffered = false;
    r = f.tick();
    // Back on the front, the glow is repainted again.
    EXPECT_TRUE (sameRequests (r, { { f.canvas.get(), committedGlowArea } })) << describe (r);
}

namespace
{
// Timer ticks at the timer's own pace for `seconds` of simulated time, the meters' clock
// following it; the repaints they asked for.
std::vector<RepaintRequest> runFor (CanvasFixture& f, double seconds, double& clockMs)
{
    std::vector<RepaintRequest> all;
    // After each tick the clock advances by the canvas's current frame interval, so a resting
    // interval gives fewer ticks per simulated second. Any duration shorter than one interval runs
    // exactly one tick.
    for (const double end = clockMs + seconds * 1000.0; clockMs < end;)
    {
        const auto r = f.tick();
        all.insert (all.end(), r.begin(), r.end());
        clockMs += f.canvas->getFrameIntervalMs();
    }
    return all;
}

// The environment keeps only the address, so clockMs must outlive every later tick of the fixture.
void followClock (CanvasFixture& f, const double& clockMs) { f.environment.clock = &clockMs; }
} // namespace

TEST (Canvas, WithNoAudioOnlyTheGlowAndAnOfferedLogoArePainted)
{
    struct Row
    {
        const char* what;
        float inGainDb;
        bool offered, glowPainted;
        int timerMs;
    };
    // A lit glow at 0 dB keeps painting and holds the fast timer. Dark valves with no offer paint
    // nothing and let the timer rest. An offer keeps the timer awake for the logo pulse even with
    // dark valves.
    const Row rows[] = {
        { "default settings", 0.0f, false, true, OruCanvas::timerIntervalMs },
        { "update offered", 0.0f, true, true, OruCanvas::timerIntervalMs },
        { "valves dark", -24.0f, false, false, OruCanvas::restingTimerIntervalMs },
        { "valves dark, update offered", -24.0f, true, false, OruCanvas::timerIntervalMs },
    };
    for (const auto& row : rows)
    {
        CanvasFixture f ({ { ParamIds::inGain, row.inGainDb } });
        double clockMs = 0.0;
        followClock (f, clockMs);
        f.updateOffered = row.offered;
        // This first tick's repaints are discarded, so the five-second run below sees only ongoing
        // animation.
        f.tick(); // the first tick paints whatever is lit

        int glowPaints = 0, logoPaints = 0;
        for (const auto& r : runFor (f, 5.0, clockMs))
        {
            const bool isGlow = r.component == f.canvas.get() && r.area == committedGlowArea;
            const bool isLogo = r.component == f.canvas.get() && r.area == OruPanelGeometry::logo;
            // Within the five simulated seconds, every repaint must be either the glow area or,
            // with an offer, the logo.
            EXPECT_TRUE (isGlow || (isLogo && row.offered)) << row.what << ": " << describe ({ r });
            glowPaints += isGlow ? 1 : 0;
            logoPaints += isLogo ? 1 : 0;
        }
        EXPECT_EQ (glowPaints > 0, row.glowPainted) << row.what << ": " << glowPaints;
        EXPECT_EQ (logoPaints > 0, row.offered) << row.what << ": " << logoPaints;
        EXPECT_EQ (f.canvas->getFrameIntervalMs(), row.timerMs) << row.what;
    }
}

TEST (Canvas, TimerRestsWhileNothingMovesAndWakesWhenAudioArrives)
{
    CanvasFixture f ({ { ParamIds::inGain, -24.0f } });
    double clockMs = 0.0;
    followClock (f, clockMs);
    const auto& lamp = parts::bypassLed (*f.canvas);
    const auto expectTimer = [&] (int ms, const char* what) { EXPECT_EQ (f.canvas->getFrameIntervalMs(), ms) << what; };
    constexpr int awake = OruCanvas::timerIntervalMs, resting = OruCanvas::restingTimerIntervalMs;

    f.tick();
    expectTimer (resting, "dark valves, dark lamps");

    f.meters.inputLevelDb = -18.0f;
    // 0.001 s is shorter than one frame, so this runs a single tick.
    auto r = runFor (f, 0.001, clockMs);
    EXPECT_TRUE (
        sameRequests (r, { { &parts::inputMeter (*f.canvas), OruPanelGeometry::inputMeter.withZeroOrigin() } }))
        << describe (r);
    expectTimer (awake, "a lit meter");

    // The meter fades over 90 ms of ticks, then the timer rests again.
    f.meters.inputLevelDb = -100.0f;
    r = runFor (f, 0.5, clockMs);
    EXPECT_FALSE (r.empty());
    expectTimer (resting, "the meter faded out");

    // The bypass lamp turns red at once and fades back to green over three ticks.
    f.setParameter (ParamIds::bypass, 1.0f);
    // Turning red is immediate and needs no fade, so the timer keeps resting.
    runFor (f, 0.001, clockMs);
    expectTimer (resting, "the lamp red, settled");
    f.setParameter (ParamIds::bypass, 0.0f);
    runFor (f, 0.001, clockMs);
    expectTimer (awake, "the lamp fading");
    runFor (f, 0.5, clockMs);
    EXPECT_FLOAT_EQ (lamp.getGlow(), 0.0f);
    expectTimer (resting, "the lamp green");

    // Raising the gain lights the valves: the glow eases up and flickers.
    f.setParameter (ParamIds::inGain, 6.0f);
    r = runFor (f, 0.001, clockMs);
    EXPECT_TRUE (sameRequests (r, { { f.canvas.get(), committedGlowArea } })) << describe (r);
    expectTimer (awake, "the valves lit");

    // Off screen nothing is fed, but the timer keeps running.
    f.onScreen = false;
    f.meters.inputLevelDb = -18.0f;
    // Off screen the meter reading is not passed on, so nothing is repainted even though the level
    // changed.
    EXPECT_TRUE (runFor (f, 1.0, clockMs).empty());
    expectTimer (resting, "off screen");
}

TEST (Canvas, GlowStartsAtTheInputGain)
{
    struct Row
    {
        float inGainDb, valve, hot;
    };
    // The starting valve glow is (inGain + 24) / 48; for example, 9.5 dB gives 33.5 / 48 =
    // 0.6979167. The hot glow is (valve - 0.7) / 0.3, held at 0 below: 0.85 gives 0.5, and 0.6979
    // gives 0.
    const Row rows[] = {
        { -24.0f, 0.0f, 0.0f },       { 0.0f, 0.5f, 0.0f },   { 9.5f, 0.6979167f, 0.0f },
        { 12.0f, 0.75f, 0.1666667f }, { 16.8f, 0.85f, 0.5f }, { 24.0f, 1.0f, 1.0f },
    };
    for (const auto& row : rows)
    {
        CanvasFixture f ({ { ParamIds::inGain, row.inGainDb } });
        EXPECT_NEAR (f.canvas->getGlow().getValveGlow(), row.valve, 1e-5) << row.inGainDb;
        EXPECT_NEAR (f.canvas->getGlow().getHotGlow(), row.hot, 1e-5) << row.inGainDb;
    }
}

TEST (Canvas, GlowFollowsTheInputGainWithFlicker)
{
    CanvasFixture f ({ { ParamIds::inGain, -24.0f } });
    // Moving the gain after construction means the glow eases from 0 instead of starting at full
    // light.
    f.setParameter (ParamIds::inGain, 24.0f);
    f.tick (10);

    // valveLevel = 1 - 0.86^10 = 0.778698; flicker at phase 0.6: 1 + 0.015 sin 1.2 + 0.008 sin 3.18.
    EXPECT_NEAR (f.canvas->getGlow().getValveGlow(), 0.778698f * 1.0136734f, 1e-4);

    // 200 ticks let the level approach 1 before the span is measured.
    f.tick (200);
    const auto full = glowOver (f, 400);
    EXPECT_EQ (full.valve.getEnd(), 1.0f) << "the flicker is clipped at full light";
    // The flicker's two terms add up to at most 0.015 + 0.008 = 0.023, so the lowest point stays
    // above 1 - 0.023.
    EXPECT_GT (full.valve.getStart(), 1.0f - 0.023f);
    EXPECT_LE (full.highestHot, 1.0f);

    // At 0 dB the lit picture is blended at about one half; the hot glow is gone.
    f.setParameter (ParamIds::inGain, 0.0f);
    f.tick (200);
    const auto half = glowOver (f, 400);
    // The same 0.023 bound, scaled by the half-light level.
    EXPECT_GT (half.valve.getStart(), 0.5f * (1.0f - 0.023f));
    EXPECT_LT (half.valve.getEnd(), 0.5f * (1.0f + 0.023f));
    EXPECT_GT (half.valve.getLength(), 0.01f) << "it flickers";
    EXPECT_LT (half.highestHot, 1e-6f);
}

TEST (Canvas, PaintsThePanelPictures)
{
    const auto front = picture ("front_panel_jpg");
    const auto lit = picture ("front_panel_lit_jpg");
    const auto back = picture ("back_panel_jpg");
    ASSERT_TRUE (front.isValid() && lit.isValid() && back.isValid());

    const auto valve = OruPanelGeometry::valveWindows.getCentre();
    const juce::Point<int> inGainKnob { 199, 389 };
    const juce::Point<int> wood { 600, 120 }; // far from any control and the glow
    const auto at = [] (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

    {
        CanvasFixture f ({ { ParamIds::inGain, -24.0f } });
        const auto image = render (*f.canvas);
        // With dark valves the rendered pixels match the plain front picture within one unit.
        EXPECT_TRUE (near (at (image, valve), at (front, valve), 1)) << "dark valves";
        EXPECT_TRUE (near (at (image, wood), at (front, wood), 1));

        f.canvas->setShowingBack (true);
        const auto backImage = render (*f.canvas);
        EXPECT_TRUE (near (at (backImage, valve), at (back, valve), 1));
        // The back shows the back picture alone, with no knob drawn over it.
        EXPECT_TRUE (near (at (backImage, inGainKnob), at (back, inGainKnob), 1)) << "no knob on the back";
    }
    {
        CanvasFixture f ({ { ParamIds::inGain, 0.0f } }); // valveGlow 0.5 until the first tick
        const auto pixel = at (render (*f.canvas), valve);
        const auto dark = at (front, valve), light = at (lit, valve);
        // At half light each channel is the mean of the dark and lit pictures, within 2 units.
        expectChannelsNear (pixel, 0.5f * (dark.getRed() + light.getRed()), 0.5f * (dark.getGreen() + light.getGreen()),
                            0.5f * (dark.getBlue() + light.getBlue()), 2.0f);
    }
    {
        // Full light, and at the centre the inner glow (255, 179, 71) at alpha round(0.11 * 255) = 28
        // under the outer glow (255, 157, 61) at alpha round(0.04 * 255) = 10.
        CanvasFixture f ({ { ParamIds::inGain, 24.0f } });
        const auto pixel = at (render (*f.canvas), valve);
        const auto base = at (lit, valve);
        // Two 8-bit blends and the gradient's lookup table: a few units of rounding.
        expectChannelsNear (pixel, blend (blend (base.getRed(), 255, 28), 255, 10),
                            blend (blend (base.getGreen(), 179, 28), 157, 10),
                            blend (blend (base.getBlue(), 71, 28), 61, 10), 3.5f);
        EXPECT_GT ((int) pixel.getGreen() - (int) base.getGreen(), 4) << "the glow warms the valves";
    }
}

TEST (Canvas, UpdateLogoPulsesRedOverThePrintedLogo)
{
    CanvasFixture f;
    // Without an offer the printed logo has fewer than 20 strongly red pixels; with one it has
    // more than 800.
    EXPECT_LT (redPixelsInLogo (render (*f.canvas), 180, 110), 20);

    f.updateOffered = true;
    EXPECT_GT (redPixelsInLogo (render (*f.canvas), 180, 110), 800);

    // The pulse: opacity 0.55 + 0.45 (0.5 + 0.5 sin phase), phase + 0.12 per tick. At the brightest
    // point (13 ticks, phase 1.56) the logo is pure red; at the faintest (39 ticks, 4.68) the
    // print shows through (green about 0.45 of the white below).
    f.tick (13);
    const int bright = redPixelsInLogo (render (*f.canvas), 200, 60);
    // 13 + 26 = 39 ticks in all, the faintest point of the pulse.
    f.tick (26);
    const int faint = redPixelsInLogo (render (*f.canvas), 200, 60);
    EXPECT_GT (bright, faint + 300) << bright << " vs " << faint;
}

TEST (Canvas, FootswitchTogglesBypassAndTheLampFollowsOnTheNextTick)
{
    CanvasFixture f;
    auto& footswitch = f.control<OruFootswitchButton> (ParamIds::bypass);
    auto& lamp = parts::bypassLed (*f.canvas);
    auto* bypass = f.processor.apvts.getRawParameterValue (ParamIds::bypass);
    f.tick();

    // Clicks switch bypass on, off and on again. The parameter changes at once, while the lamp
    // changes only after the next tick.
    for (const float expected : { 1.0f, 0.0f, 1.0f })
    {
        click (footswitch, footswitch.getLocalBounds().getCentre().toFloat());
        EXPECT_EQ (bypass->load(), expected);
        EXPECT_NE (lamp.bypassed, expected > 0.5f);
        f.tick();
        EXPECT_EQ (lamp.bypassed, expected > 0.5f);
    }
}

TEST (Canvas, TimerFeedsTheLampsFromTheProcessor)
{
    // Meters::processor makes the canvas read the processor's own meters. Full compresor and 12 dB
    // of input gain are the settings this test expects to produce gain reduction below -0.5 dB.
    CanvasFixture f ({ { ParamIds::compresor, 1.0f }, { ParamIds::inGain, 12.0f } }, CanvasFixture::Meters::processor);

    f.processor.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    // 100 blocks of 480 samples at 48 kHz make one second of a 0.9-amplitude 440 Hz tone. Since i
    // restarts in each block, every block begins the sine at phase 0.
    for (int block = 0; block < 100; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 480; ++i)
                buffer.setSample (
                    ch, i, 0.9f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f));
        f.processor.processBlock (buffer, midi);
    }
    f.tick();

    const auto& in = f.processor.getInputMeter();
    const auto& out = f.processor.getOutputMeter();
    EXPECT_GT (in.getLevelDb(), -20.0f) << "real values flowed";
    EXPECT_LT (f.processor.getGainReductionDb(), -0.5f);

    auto& inputMeter = parts::inputMeter (*f.canvas);
    auto& outputMeter = parts::outputMeter (*f.canvas);
    // After a single tick the meters must show exactly the processor's readings, not an
    // approximation.
    EXPECT_EQ (inputMeter.levelDb, in.getLevelDb());
    EXPECT_EQ (inputMeter.clip, in.isClipping());
    EXPECT_EQ (outputMeter.levelDb, out.getLevelDb());
    EXPECT_EQ (outputMeter.clip, out.isClipping());
    EXPECT_EQ (parts::grMeter (*f.canvas).gainReductionDb, f.processor.getGainReductionDb());
}
