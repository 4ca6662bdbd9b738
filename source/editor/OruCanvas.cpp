#include "editor/OruCanvas.h"

#include "editor/AlphaByte.h"
#include "processor/ParameterIds.h"
#include "processor/VerantoAudioProcessor.h"
#include "update/BrowserLauncher.h"
#include "update/DownloadAddress.h"
#include "update/VelmorandVersionChecker.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr juce::uint32 frontFallbackColour = 0xff3b2410;
constexpr juce::uint32 backFallbackColour = 0xff1c1c1e;

// The knobs in getKnobs() order: parameter, fill, and the scale printed around the knob, which
// their tooltips read.
struct KnobSetup
{
    const char* parameterID;
    juce::uint32 fill;
    float scaleLow, scaleHigh;
};

constexpr juce::uint32 creamFill = 0xffdedbd6;
constexpr juce::uint32 blueFill = 0xff4042bd;

const std::array<KnobSetup, OruCanvas::numKnobs> knobSetups { {
    { ParamIds::inGain, creamFill, -15.0f, 15.0f },
    { ParamIds::outGain, creamFill, -15.0f, 15.0f },
    { ParamIds::cuerpo, creamFill, -10.0f, 10.0f },
    { ParamIds::madera, creamFill, -10.0f, 10.0f },
    { ParamIds::foco, creamFill, -10.0f, 10.0f },
    { ParamIds::brillo, creamFill, -10.0f, 10.0f },
    { ParamIds::compresor, blueFill, 0.0f, 10.0f },
} };

// What each control does, for screen readers, in the panel's keyboard order: the top row left to
// right, the tone row, the footswitch.
struct ControlDescription
{
    const char* parameterID;
    const char* text;
};
constexpr ControlDescription controlDescriptions[] = {
    { ParamIds::inGain, "Gain into the preamp; drives the saturation. Right-drag moves Out Gain against it." },
    { ParamIds::inputSource, "Voicing for the source: MIC, LINE 1 for piezo pickups, LINE 2 for magnetic and DI pickups." },
    { ParamIds::compresor, "Amount of the one-knob compressor, with matching make-up gain." },
    { ParamIds::compRouting, "Compressor before (Pre) or after (Post) the tone controls." },
    { ParamIds::outGain, "Level after the preamp." },
    { ParamIds::hpfState, "High-pass filter: removes rumble below the chosen frequency." },
    { ParamIds::cuerpo, "Body: boost or cut around 120 Hz." },
    { ParamIds::madera, "Wood: boost or cut around 400 Hz; a boost holds back while the band is loud." },
    { ParamIds::foco, "Focus: boost or cut around 4 kHz." },
    { ParamIds::brillo, "Brilliance: high shelf from 9 kHz." },
    { ParamIds::lpfState, "Low-pass filter: softens the top above the chosen frequency." },
    { ParamIds::bypass, "Bypasses the whole preamp; the signal keeps its timing." },
};

// The focus ring: the panel's amber, like the valve light, a little outside the control.
constexpr juce::uint32 focusRingColour = 0xffffb347;
constexpr float focusRingThickness = 3.0f;
constexpr int focusRingGap = 6;

constexpr float glowRepaintThreshold = 0.007843138f; // 2/255: a smaller change is invisible
constexpr float glowStep = 0.14f;                    // one-pole step per tick (about 0.22 s)
constexpr float flickerPhaseStep = 0.06f;
constexpr float flickerPhaseWrap = 62.831852f; // 20 pi: both flicker sines repeat
constexpr float badgePhaseStep = 0.12f;        // about 52 ticks, 1.7 s per pulse
constexpr float badgePhaseWrap = 6.2831855f;
constexpr float opacityThreshold = 0.001f;

constexpr float hotGlowStartDb = 9.599998f;  // 70 % of the input knob's travel
constexpr float hotGlowRangeDb = 14.400002f; // full at +24 dB

constexpr int maxGlowRepaintArea = 917999; // below 85 % of the canvas

// Half the width of the outer glow ellipse, relative to the width of the valve windows.
constexpr float glowRadiusFactor = 0.425f;

float valveTargetFor (float inGainDb) noexcept { return juce::jlimit (0.0f, 1.0f, (inGainDb + 24.0f) / 48.0f); }

float hotTargetFor (float inGainDb) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (inGainDb - hotGlowStartDb) / hotGlowRangeDb);
}

juce::Colour glowColour (int red, int green, int blue, float alpha) noexcept
{
    return juce::Colour ((juce::uint8) red, (juce::uint8) green, (juce::uint8) blue, alphaByte (alpha));
}

float glowRadius() noexcept { return glowRadiusFactor * PanelGeometry::valveWindows.toFloat().getWidth(); }

juce::Rectangle<float> outerGlowEllipse() noexcept
{
    const float radius = glowRadius();
    const auto centre = PanelGeometry::valveWindows.toFloat().getCentre();
    return { centre.x - 1.8f * radius, centre.y - 1.3f * radius, 3.6f * radius, 2.6f * radius };
}

// Whether two pixels differ by 2 or more in any of their colour bytes (the first three).
bool differsVisibly (const juce::uint8* firstPixel, const juce::uint8* secondPixel) noexcept
{
    for (int byte = 0; byte < 3; ++byte)
        if (std::abs ((int) firstPixel[byte] - (int) secondPixel[byte]) >= 2)
            return true;
    return false;
}

// One of the embedded pictures by resource name; a null image when it is missing or unreadable.
juce::Image loadPicture (const char* resourceName)
{
    int size = 0;
    if (const auto* data = VerantoBinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}
} // namespace

//==============================================================================
OruCanvas::OruCanvas (VerantoAudioProcessor& processorToUse, std::function<bool()> hasUpdateToUse,
                      std::function<juce::String()> getUpdateUrlToUse)
    : processor (processorToUse),
      hasUpdate (std::move (hasUpdateToUse)),
      getUpdateUrl (std::move (getUpdateUrlToUse)),
      inputSourceSelector (processor.apvts, ParamIds::inputSource, loadPicture ("selector_up_png"),
                           loadPicture ("selector_left_png"), loadPicture ("selector_right_png")),
      hpfLever (processor.apvts, ParamIds::hpfState, OruLeverSwitch::Kind::threeWay),
      lpfLever (processor.apvts, ParamIds::lpfState, OruLeverSwitch::Kind::threeWay),
      compRoutingLever (processor.apvts, ParamIds::compRouting, OruLeverSwitch::Kind::twoWay),
      footswitch ("Footswitch")
{
    readMeters = [this]
    {
        const auto& in = processor.getInputMeter();
        const auto& out = processor.getOutputMeter();
        return MeterValues { in.getLevelDb(), in.isClipping(), out.getLevelDb(), out.isClipping(),
                             processor.getGainReductionDb() };
    };
    openInBrowser = [] (const juce::String& address) { BrowserLauncher::open (address); };
    isOnScreen = [this] { return isShowing(); };

    frontPanelImage = loadPicture ("front_panel_jpg");
    frontPanelLitImage = loadPicture ("front_panel_lit_jpg");
    backPanelImage = loadPicture ("back_panel_jpg");
    updateBadgeImage = loadPicture ("update_logo_png");

    setOpaque (true);

    glowRepaintArea = glowRepaintAreaFor (findDifferenceBox (frontPanelImage, frontPanelLitImage));
    useGlowRepaintArea = isUsableGlowRepaintArea (glowRepaintArea);

    setUpKnobs();
    inGainKnob.setMirrorParameters (processor.apvts.getParameter (ParamIds::inGain),
                                    processor.apvts.getParameter (ParamIds::outGain));

    // The blue knob is matt: no specular spot.
    compresorKnob.getProperties().set ("specularAlpha", 0.0);

    addAndMakeVisible (inputSourceSelector);
    addAndMakeVisible (hpfLever);
    addAndMakeVisible (compRoutingLever);
    addAndMakeVisible (lpfLever);
    addAndMakeVisible (footswitch);

    footswitch.setClickingTogglesState (true);

    if (auto* bypass = processor.apvts.getParameter (ParamIds::bypass))
        bypassAttachment = std::make_unique<juce::ButtonParameterAttachment> (*bypass, footswitch, nullptr);

    addAndMakeVisible (bypassLed);
    addAndMakeVisible (inputLedMeter);
    addAndMakeVisible (outputLedMeter);
    addAndMakeVisible (grMeter);

    startGlowAtCurrentInputGain();

    // Cached images: a repaint of the panel copies them instead of redrawing their gradients.
    for (auto* knob : getKnobs())
        knob->setBufferedToImage (true);
    hpfLever.setBufferedToImage (true);
    lpfLever.setBufferedToImage (true);
    compRoutingLever.setBufferedToImage (true);
    footswitch.setBufferedToImage (true);

    addChildComponent (updateLink);
    updateLink.onPress = [this] { openUpdatePage(); };
    setUpAccessibility();

    setSize (PanelGeometry::designWidth, PanelGeometry::designHeight);
    startTimer (timerIntervalMs);
}

// Any press of a mouse button on the panel hides the focus ring until a key is used again.
struct OruCanvas::MouseWatcher : juce::MouseListener
{
    explicit MouseWatcher (OruCanvas& canvasToWatch) : canvas (canvasToWatch) {}

    void mouseDown (const juce::MouseEvent&) override
    {
        canvas.keyboardInUse = false;
        canvas.updateFocusRing();
    }

    OruCanvas& canvas;
};

void OruCanvas::setUpAccessibility()
{
    setTitle ("ORU Veranto");
    setDescription ("Preamp and channel strip for acoustic instruments");
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    footswitch.setTitle ("Bypass");

    // In panel order, each with what it does.
    int order = 1;
    for (const auto& entry : controlDescriptions)
        if (auto* control = controlFor (entry.parameterID))
        {
            control->setDescription (entry.text);
            control->setExplicitFocusOrder (order++);
            control->addKeyListener (this);
        }
    updateLink.setExplicitFocusOrder (order);
    updateLink.addKeyListener (this);

    inputLedMeter.setTitle ("Input level");
    outputLedMeter.setTitle ("Output level");
    grMeter.setTitle ("Gain reduction");
    // The lamp repeats the footswitch's state, which a screen reader already reads.
    bypassLed.setAccessible (false);

    mouseWatcher = std::make_unique<MouseWatcher> (*this);
    addMouseListener (mouseWatcher.get(), true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

juce::Component* OruCanvas::controlFor (const char* parameterID)
{
    const std::pair<const char*, juce::Component*> controls[] = {
        { ParamIds::inGain, &inGainKnob },       { ParamIds::inputSource, &inputSourceSelector },
        { ParamIds::compresor, &compresorKnob }, { ParamIds::compRouting, &compRoutingLever },
        { ParamIds::outGain, &outGainKnob },     { ParamIds::hpfState, &hpfLever },
        { ParamIds::cuerpo, &cuerpoKnob },       { ParamIds::madera, &maderaKnob },
        { ParamIds::foco, &focoKnob },           { ParamIds::brillo, &brilloKnob },
        { ParamIds::lpfState, &lpfLever },       { ParamIds::bypass, &footswitch },
    };
    for (const auto& [id, control] : controls)
        if (juce::String (id) == parameterID)
            return control;
    return nullptr;
}

std::vector<juce::Component*> OruCanvas::getControlsInFocusOrder()
{
    std::vector<juce::Component*> controls;
    for (const auto& entry : controlDescriptions)
        controls.push_back (controlFor (entry.parameterID));
    return controls;
}

bool OruCanvas::keyPressed (const juce::KeyPress&, juce::Component*)
{
    keyboardInUse = true;
    updateFocusRing();
    return false; // the control itself acts on the key
}

void OruCanvas::globalFocusChanged (juce::Component*)
{
    updateFocusRing();
}

void OruCanvas::updateFocusRing()
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool ours = focused != nullptr && focused->getParentComponent() == this && focused->isVisible();
    showFocusRingAround (keyboardInUse && ours ? focused : nullptr);
}

void OruCanvas::showFocusRingAround (juce::Component* control)
{
    if (control == focusRingTarget.getComponent())
        return;

    if (auto* previous = focusRingTarget.getComponent())
        repaint (focusRingArea (*previous));
    focusRingTarget = control;
    if (control != nullptr)
        repaint (focusRingArea (*control));
}

juce::Rectangle<int> OruCanvas::focusRingArea (const juce::Component& control)
{
    // The outer, wider stroke of paintOverChildren, and a pixel for its smoothing.
    return control.getBounds().expanded (focusRingGap + (int) std::ceil (focusRingThickness) + 3);
}

void OruCanvas::paintOverChildren (juce::Graphics& g)
{
    auto* control = focusRingTarget.getComponent();
    if (control == nullptr || showingBack || ! control->isVisible())
        return;

    const auto ring = control->getBounds().toFloat().expanded ((float) focusRingGap);
    g.setColour (juce::Colour (focusRingColour).withAlpha (0.35f));
    g.drawRoundedRectangle (ring.expanded (1.5f), 10.0f, focusRingThickness + 2.0f);
    g.setColour (juce::Colour (focusRingColour));
    g.drawRoundedRectangle (ring, 9.0f, focusRingThickness);
}

OruCanvas::~OruCanvas()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (mouseWatcher.get());
    for (auto* control : getControlsInFocusOrder())
        control->removeKeyListener (this);
    updateLink.removeKeyListener (this);
    stopTimer();

    // The look-and-feel is a member declared before the knobs: detach it while it still exists.
    for (auto* knob : getKnobs())
        knob->setLookAndFeel (nullptr);
}

std::array<juce::Slider*, OruCanvas::numKnobs> OruCanvas::getKnobs() noexcept
{
    return { &inGainKnob, &outGainKnob, &cuerpoKnob, &maderaKnob, &focoKnob, &brilloKnob, &compresorKnob };
}

//==============================================================================
void OruCanvas::setUpKnobs()
{
    const auto knobs = getKnobs();
    for (size_t index = 0; index < knobs.size(); ++index)
    {
        auto& knob = *knobs[index];
        const auto& setup = knobSetups[index];

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setLookAndFeel (&knobLookAndFeel);
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (setup.fill));
        addAndMakeVisible (knob);
        knob.setBounds (PanelGeometry::knobBounds (index));

        if (auto* parameter = processor.apvts.getParameter (setup.parameterID))
        {
            knobAttachments[index] = std::make_unique<juce::SliderParameterAttachment> (*parameter, knob, nullptr);
            // For screen readers: the parameter's name, and its value as the host shows it, unit included.
            knob.setTitle (parameter->getName (100));
            if (parameter->getLabel().isNotEmpty())
                knob.setTextValueSuffix (" " + parameter->getLabel());
        }

        const double min = knob.getMinimum();
        const double max = knob.getMaximum();

        // The tooltip reads the knob on the scale printed around it, not in parameter units.
        auto updateTooltip = [&knob, min, max, low = (double) setup.scaleLow, high = (double) setup.scaleHigh]
        {
            const double proportion = max > min ? (knob.getValue() - min) / (max - min) : 0.0;
            auto text = juce::String (low + (high - low) * proportion, 2);

            // A reading a hair below zero would otherwise show as "-0.00".
            if (text == "-0.00")
                text = "0.00";

            knob.setTooltip (text);
        };

        updateTooltip();
        knob.onValueChange = updateTooltip;
    }
}

void OruCanvas::setControlsVisible (bool shouldBeVisible)
{
    for (auto* child : getChildren())
        child->setVisible (shouldBeVisible);
}

void OruCanvas::setShowingBack (bool shouldShowBack)
{
    showingBack = shouldShowBack;
    setControlsVisible (! shouldShowBack);
    updateLink.setVisible (! shouldShowBack && updateOffered());
    repaint();
}

void OruCanvas::resized()
{
    inputSourceSelector.setBounds (PanelGeometry::inputSourceSelector);
    hpfLever.setBounds (PanelGeometry::hpfLever);
    compRoutingLever.setBounds (PanelGeometry::compRoutingLever);
    lpfLever.setBounds (PanelGeometry::lpfLever);
    footswitch.setBounds (PanelGeometry::footswitch);
    bypassLed.setBounds (PanelGeometry::bypassLed);
    inputLedMeter.setBounds (PanelGeometry::inputMeter);
    outputLedMeter.setBounds (PanelGeometry::outputMeter);
    grMeter.setBounds (PanelGeometry::grMeter);
    updateLink.setBounds (PanelGeometry::logo);
}

void OruCanvas::mouseDown (const juce::MouseEvent& e)
{
    if (showingBack)
    {
        setShowingBack (false);
        return;
    }

    const juce::Point<int> at ((int) e.position.x, (int) e.position.y); // truncated toward zero

    if (! PanelGeometry::logo.contains (at))
        return;

    if (updateOffered())
    {
        openUpdatePage();
        return; // the panel does not turn while an update is offered
    }

    setShowingBack (true);
}

void OruCanvas::openUpdatePage()
{
    const auto url = getUpdateUrl ? getUpdateUrl() : juce::String();

    // The checker hands out only addresses that pass the rule for the service it asks; check
    // again at the one place where an address leaves the plug-in, for the build's own service.
    if (DownloadAddress::isSafe (url, VERANTO_UPDATE_ENDPOINT) && openInBrowser)
        openInBrowser (url);
}

bool OruCanvas::updateOffered() const { return hasUpdate && hasUpdate(); }

float OruCanvas::rawValue (const char* parameterID) const noexcept
{
    if (auto* value = processor.apvts.getRawParameterValue (parameterID))
        return value->load (std::memory_order_relaxed);
    return 0.0f;
}

//==============================================================================
juce::Rectangle<int> OruCanvas::findDifferenceBox (const juce::Image& first, const juce::Image& second)
{
    if (! first.isValid() || ! second.isValid() || first.getBounds() != second.getBounds())
        return {};

    const juce::Image::BitmapData firstPixels (first, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData secondPixels (second, juce::Image::BitmapData::readOnly);

    // Only the first three bytes of each pixel are compared, so both need at least three.
    if (firstPixels.pixelStride < 3 || secondPixels.pixelStride < 3)
        return {};

    int minX = first.getWidth(), maxX = -1, minY = -1, maxY = -1;

    for (int y = 0; y < first.getHeight(); ++y)
    {
        const auto* firstRow = firstPixels.getLinePointer (y);
        const auto* secondRow = secondPixels.getLinePointer (y);
        bool rowDiffers = false;

        for (int x = 0; x < first.getWidth(); ++x)
        {
            if (differsVisibly (firstRow + x * firstPixels.pixelStride, secondRow + x * secondPixels.pixelStride))
            {
                rowDiffers = true;
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
            }
        }

        if (rowDiffers)
        {
            if (minY < 0)
                minY = y;
            maxY = y;
        }
    }

    if (maxX < 0)
        return {};

    return { minX, minY, maxX - minX + 1, maxY - minY + 1 };
}

juce::Rectangle<int> OruCanvas::glowRepaintAreaFor (juce::Rectangle<int> differenceBox)
{
    const auto glowBox = outerGlowEllipse().getSmallestIntegerContainer().expanded (3);

    juce::Rectangle<int> joined;
    if (differenceBox.isEmpty())
        joined = glowBox;
    else if (glowBox.isEmpty())
        joined = differenceBox;
    else
        joined = glowBox.getUnion (differenceBox);

    return joined.expanded (2).getIntersection ({ 0, 0, PanelGeometry::designWidth, PanelGeometry::designHeight });
}

bool OruCanvas::isUsableGlowRepaintArea (juce::Rectangle<int> area) noexcept
{
    return area.getWidth() > 0 && area.getHeight() > 0
        && (juce::int64) area.getWidth() * area.getHeight() <= maxGlowRepaintArea;
}

//==============================================================================
void OruCanvas::startGlowAtCurrentInputGain()
{
    const float inGainDb = rawValue (ParamIds::inGain);
    valveLevel = valveGlow = valveTargetFor (inGainDb);
    hotLevel = hotGlow = hotTargetFor (inGainDb);
}

void OruCanvas::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (showingBack)
    {
        if (backPanelImage.isValid())
            g.drawImage (backPanelImage, bounds, juce::RectanglePlacement::stretchToFit);
        else
            g.fillAll (juce::Colour (backFallbackColour));
        return;
    }

    if (frontPanelImage.isValid())
        g.drawImage (frontPanelImage, bounds, juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (juce::Colour (frontFallbackColour));

    if (frontPanelLitImage.isValid() && valveGlow > opacityThreshold)
    {
        g.setOpacity (juce::jlimit (0.0f, 1.0f, valveGlow));
        g.drawImage (frontPanelLitImage, bounds, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
    }

    if (hotGlow > opacityThreshold)
    {
        const float radius = glowRadius();
        const auto centre = PanelGeometry::valveWindows.toFloat().getCentre();

        juce::ColourGradient inner (glowColour (255, 179, 71, hotGlow * 0.11f), centre.x, centre.y,
                                    glowColour (255, 179, 71, 0.0f), centre.x, centre.y - radius, true);
        inner.addColour (0.4, glowColour (255, 140, 26, hotGlow * 0.07f));
        g.setGradientFill (inner);
        g.fillEllipse (centre.x - 1.1f * radius, centre.y - 0.8f * radius, 2.2f * radius, 1.6f * radius);

        juce::ColourGradient outer (glowColour (255, 157, 61, hotGlow * 0.04f), centre.x, centre.y,
                                    glowColour (255, 157, 61, 0.0f), centre.x, centre.y - 1.8f * radius, true);
        g.setGradientFill (outer);
        g.fillEllipse (outerGlowEllipse());
    }

    if (updateBadgeImage.isValid() && updateOffered())
    {
        g.setOpacity (0.55f + 0.45f * (0.5f + 0.5f * std::sin (badgePhase)));
        g.drawImage (updateBadgeImage, PanelGeometry::logo.toFloat(), juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
    }
}

void OruCanvas::requestRepaint (juce::Component& component, juce::Rectangle<int> area)
{
    if (onRepaintRequested)
        onRepaintRequested (component, area);
    component.repaint (area);
}

void OruCanvas::timerCallback()
{
    const auto onScreen = [this] { return isOnScreen ? isOnScreen() : isShowing(); };

    if (! onScreen())
        return;

    if (readMeters)
    {
        const auto meters = readMeters();
        inputLedMeter.levelDb = meters.inputLevelDb;
        inputLedMeter.clip = meters.inputClip;
        outputLedMeter.levelDb = meters.outputLevelDb;
        outputLedMeter.clip = meters.outputClip;
        grMeter.gainReductionDb = meters.gainReductionDb;
    }

    const float inGainDb = rawValue (ParamIds::inGain);

    flickerPhase += flickerPhaseStep;
    valveLevel += (valveTargetFor (inGainDb) - valveLevel) * glowStep;
    if (flickerPhase >= flickerPhaseWrap)
        flickerPhase -= flickerPhaseWrap;

    const float flicker = 1.0f + 0.015f * std::sin (2.0f * flickerPhase) + 0.008f * std::sin (5.3f * flickerPhase);
    valveGlow = juce::jlimit (0.0f, 1.0f, valveLevel * flicker);

    hotLevel += (hotTargetFor (inGainDb) - hotLevel) * glowStep;
    hotGlow = juce::jlimit (0.0f, 1.0f, hotLevel * flicker);

    badgePhase += badgePhaseStep;
    if (badgePhase >= badgePhaseWrap)
        badgePhase -= badgePhaseWrap;

    // The update offer becomes reachable by keyboard and screen reader once it is known.
    if (const bool offerShown = ! showingBack && updateOffered(); updateLink.isVisible() != offerShown)
        updateLink.setVisible (offerShown);

    bypassLed.bypassed = rawValue (ParamIds::bypass) > 0.5f;

    if (inputLedMeter.updateLeds())
        requestRepaint (inputLedMeter, inputLedMeter.getLocalBounds());
    if (outputLedMeter.updateLeds())
        requestRepaint (outputLedMeter, outputLedMeter.getLocalBounds());
    if (grMeter.updateLeds())
        requestRepaint (grMeter, grMeter.getLocalBounds());
    if (bypassLed.updateFade())
        requestRepaint (bypassLed, bypassLed.getLocalBounds());

    if (showingBack || ! onScreen())
        return;

    if (std::abs (valveGlow - lastPaintedValveGlow) >= glowRepaintThreshold
        || std::abs (hotGlow - lastPaintedHotGlow) >= glowRepaintThreshold)
    {
        lastPaintedValveGlow = valveGlow;
        lastPaintedHotGlow = hotGlow;
        requestRepaint (*this, useGlowRepaintArea ? glowRepaintArea : getLocalBounds());
        return;
    }

    if (updateOffered())
        requestRepaint (*this, PanelGeometry::logo);
}
