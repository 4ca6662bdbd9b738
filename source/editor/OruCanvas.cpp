/*
 * Builds and runs the panel. The constructor loads the pictures, adds the controls, the lamps and
 * the hidden update link, then starts the timer. Each tick of advanceFrame copies meter readings
 * and parameter values into the lamps and the glow, repaints only the areas that changed (telling
 * the environment first), then picks the fast or the resting pace. paint draws either the back
 * picture, or the front with its glow and badge. A click on the logo opens the update page or
 * turns the panel over, and any click on the back turns it back.
 */
#include "editor/OruCanvas.h"

#include "editor/OruPanelGeometry.h"
#include "editor/OruPanelPictures.h"
#include "processor/Controls.h"
#include "update/DownloadAddress.h"

namespace veranto
{
namespace
{
// Plain fills where a panel picture is missing.
constexpr juce::uint32 frontFallbackColour = 0xff3b2410;
constexpr juce::uint32 backFallbackColour = 0xff1c1c1e;

// A missing parameter leaves a null pointer, which reads as 0: the glow sees zero gain and the
// bypass reads as off. Relaxed ordering is enough because only the single value is used.
float load (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}
} // namespace

OruCanvas::OruCanvas (juce::AudioProcessorValueTreeState& parametersToUse, const MeterSource& meterSource,
                      std::function<bool()> hasUpdateToUse, std::function<juce::String()> getUpdateUrlToUse,
                      OruCanvasEnvironment& environmentToUse)
    : parameters (parametersToUse)
    , meters (meterSource)
    , environment (environmentToUse)
    , inGainValue (parameters.getRawParameterValue (Controls::inGain.id))
    , bypassValue (parameters.getRawParameterValue (Controls::bypass.id))
    , hasUpdate (std::move (hasUpdateToUse))
    , getUpdateUrl (std::move (getUpdateUrlToUse))
    , frontPanelImage (OruPanelPictures::load ("front_panel_jpg"))
    , backPanelImage (OruPanelPictures::load ("back_panel_jpg"))
    , glow (frontPanelImage, OruPanelPictures::load ("front_panel_lit_jpg"))
    , badge (OruPanelPictures::load ("update_logo_png"))
    , logoBackdrop (frontPanelImage, glow.getLitPicture(), OruPanelGeometry::logo)
    , controls (parameters)
    , focusRing (*this)
{
    setOpaque (true);
    setTitle (JucePlugin_Name);
    setDescription ("Preamp and channel strip for acoustic instruments");
    // Makes Tab and Shift+Tab move among the canvas's children.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    for (const auto& entry : controls.getEntries())
    {
        addAndMakeVisible (entry.component);
        focusRing.watch (entry.component);
    }

    inputLedMeter.setTitle ("Input level");
    outputLedMeter.setTitle ("Output level");
    grMeter.setTitle ("Gain reduction");
    // The lamp repeats the footswitch's state, which a screen reader already reads.
    bypassLed.setAccessible (false);
    for (auto* lamp : std::initializer_list<juce::Component*> { &bypassLed, &inputLedMeter, &outputLedMeter, &grMeter })
        addAndMakeVisible (lamp);

    // The update offer, for keyboards and screen readers: after the controls, while it stands.
    addChildComponent (updateLink);
    updateLink.setExplicitFocusOrder ((int) Controls::count + 1);
    updateLink.onPress = [this] { openUpdatePage(); };
    focusRing.watch (updateLink);

    // Gives the glow the current gain before the first frame runs.
    glow.startAt (load (inGainValue));

    // Sizing comes after every child is added, so the resized call that setSize triggers on a size
    // change places all of them.
    setSize (OruPanelGeometry::designWidth, OruPanelGeometry::designHeight);
    startTimer (timerIntervalMs);
}

// Stops the timer before any member is destroyed, so no frame runs on a half-destroyed canvas.
OruCanvas::~OruCanvas() { stopTimer(); }

void OruCanvas::resized()
{
    for (const auto& entry : controls.getEntries())
        entry.component.setBounds (OruPanelGeometry::placeOf (entry.description));

    bypassLed.setBounds (OruPanelGeometry::bypassLed);
    inputLedMeter.setBounds (OruPanelGeometry::inputMeter);
    outputLedMeter.setBounds (OruPanelGeometry::outputMeter);
    grMeter.setBounds (OruPanelGeometry::grMeter);
    updateLink.setBounds (OruPanelGeometry::logo);
}

//==============================================================================
void OruCanvas::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // The back hides every child (see setShowingBack), so the back picture or the fallback fill is
    // all that is drawn.
    if (showingBack)
    {
        if (backPanelImage.isValid())
            g.drawImage (backPanelImage, bounds, juce::RectanglePlacement::stretchToFit);
        else
            g.fillAll (juce::Colour (backFallbackColour));
        return;
    }

    // A repaint of the glow alone, or of the logo alone, takes the pictures as scaled for this
    // window before.
    const auto toDevice = canvasToDevice();
    // Evaluation stops early: when the glow's cached pictures cover this repaint, the logo
    // backdrop is not tried. Only when neither cache paints is the whole front drawn again with
    // the lit picture over it. The hot glow is drawn in every case.
    if (! glow.paintPicturesFromBackdrop (g, toDevice) && ! logoBackdrop.paint (g, toDevice, glow.litOpacity()))
    {
        if (frontPanelImage.isValid())
            g.drawImage (frontPanelImage, bounds, juce::RectanglePlacement::stretchToFit);
        else
            g.fillAll (juce::Colour (frontFallbackColour));
        glow.paintLitPicture (g, bounds);
    }
    glow.paintHotGlow (g);

    if (updateOffered())
        badge.paint (g, OruPanelGeometry::logo.toFloat());
}

void OruCanvas::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children so the ring is not hidden under the control it surrounds.
    if (! showingBack)
        focusRing.paint (g);
}

//==============================================================================
void OruCanvas::mouseDown (const juce::MouseEvent& e)
{
    if (showingBack)
    {
        setShowingBack (false);
        return;
    }

    // Example: a press at (12.7, 30.2) tests the point (12, 30).
    const juce::Point<int> at ((int) e.position.x, (int) e.position.y); // truncated toward zero

    if (! OruPanelGeometry::logo.contains (at))
        return;

    if (updateOffered())
    {
        openUpdatePage();
        return; // the panel does not turn while an update is offered
    }

    setShowingBack (true);
}

void OruCanvas::setShowingBack (bool shouldShowBack)
{
    showingBack = shouldShowBack;
    // Every child is hidden or shown here, the update link included. The next line then overrides
    // the link, so the order of these two steps matters.
    for (auto* child : getChildren())
        child->setVisible (! shouldShowBack);
    updateLink.setVisible (! shouldShowBack && updateOffered());
    repaint();
}

void OruCanvas::openUpdatePage()
{
    // With no URL callback the empty string still goes through the address check below.
    const auto url = getUpdateUrl ? getUpdateUrl() : juce::String();

    // The checker hands out only addresses that pass the rule for the service it asks; check
    // again at the one place where an address leaves the plug-in, for the build's own service.
    if (DownloadAddress::isSafe (url, VERANTO_UPDATE_ENDPOINT))
        environment.openInBrowser (url);
}

// The empty-function check comes first, because calling an empty std::function throws.
bool OruCanvas::updateOffered() const { return hasUpdate && hasUpdate(); }

juce::AffineTransform OruCanvas::canvasToDevice() const
{
    // As the framework paints: each component inside its parent at its position, through its
    // transform; the window at its desktop scale and its display's.
    juce::AffineTransform transform;
    // Walks from the canvas up to its top-level component. Each component that has a parent adds
    // its position and then its own transform. The top level adds its transform, then scales by
    // desktop scale times the display's scale. Example: a canvas at (10, 20) in an untransformed
    // window at scales 1 and 2 maps (0, 0) to (20, 40).
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
    {
        if (c->getParentComponent() != nullptr)
            transform = transform.translated (c->getPosition()).followedBy (c->getTransform());
        else if (auto* peer = c->getPeer())
            transform = transform.followedBy (c->getTransform())
                            .scaled (c->getDesktopScaleFactor() * (float) peer->getPlatformScaleFactor());
    }
    return transform;
}

//==============================================================================
void OruCanvas::requestRepaint (juce::Component& component, juce::Rectangle<int> area)
{
    // The environment hears of each area just before the repaint request is made.
    environment.aboutToRepaint (component, area);
    component.repaint (area);
}

void OruCanvas::timerCallback() { advanceFrame(); }

void OruCanvas::advanceFrame()
{
    // While off screen, the meters are not read and nothing animates; the timer only drops to the
    // resting pace.
    if (! environment.isOnScreen (*this))
    {
        setResting (true);
        return;
    }

    const auto input = meters.getInputLevel();
    const auto output = meters.getOutputLevel();
    inputLedMeter.levelDb = input.db;
    inputLedMeter.clip = input.clip;
    outputLedMeter.levelDb = output.db;
    outputLedMeter.clip = output.clip;
    grMeter.gainReductionDb = meters.getGainReductionDb();
    // The parameter's raw value counts as bypassed above 0.5.
    bypassLed.bypassed = load (bypassValue) > 0.5f;

    glow.advance (load (inGainValue));
    badge.advance();

    // The update offer becomes reachable by keyboard and screen reader once it is known.
    if (const bool offerShown = ! showingBack && updateOffered(); updateLink.isVisible() != offerShown)
        updateLink.setVisible (offerShown);

    // Each lamp is repainted only when it looks different.
    const double nowMs = environment.nowMs();
    if (inputLedMeter.updateLeds (nowMs))
        requestRepaint (inputLedMeter, inputLedMeter.getLocalBounds());
    if (outputLedMeter.updateLeds (nowMs))
        requestRepaint (outputLedMeter, outputLedMeter.getLocalBounds());
    if (grMeter.updateLeds (nowMs))
        requestRepaint (grMeter, grMeter.getLocalBounds());
    if (bypassLed.updateFade())
        requestRepaint (bypassLed, bypassLed.getLocalBounds());

    if (! showingBack)
    {
        const auto wholePanel = getLocalBounds();
        // The area is taken before takeVisibleChange, and that order is kept.
        const auto glowArea = glow.areaToRepaint (wholePanel);
        const bool glowChanged = glow.takeVisibleChange();
        if (glowChanged)
            requestRepaint (*this, glowArea);

        // A repaint of the whole panel already holds the logo.
        const bool logoPainted = glowChanged && glowArea == wholePanel;
        // Because of the && order, badge.takeVisibleChange runs only while an update is offered.
        if (updateOffered() && badge.takeVisibleChange() && ! logoPainted)
            requestRepaint (*this, OruPanelGeometry::logo);
    }

    // The pace is chosen after this frame's repaints, from the state they leave.
    setResting (isAtRest());
}

bool OruCanvas::isAtRest() const
{
    const bool lampsAtRest =
        inputLedMeter.isDark() && outputLedMeter.isDark() && grMeter.isDark() && bypassLed.isSettled();
    // On the back the glow and badge are not drawn, so only the lamps count there. On the front,
    // an offered update keeps the panel busy because its badge pulses.
    return lampsAtRest && (showingBack || (glow.isAtRest() && ! updateOffered()));
}

void OruCanvas::setResting (bool resting)
{
    // startTimer runs only when the interval changes, so an unchanged pace is not restarted on
    // every frame.
    if (const int interval = resting ? restingTimerIntervalMs : timerIntervalMs; getTimerInterval() != interval)
        startTimer (interval);
}
} // namespace veranto
