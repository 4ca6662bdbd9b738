#pragma once

#include "editor/OruBypassLed.h"
#include "editor/OruFootswitchButton.h"
#include "editor/OruGrMeter.h"
#include "editor/OruInputSourceSwitch.h"
#include "editor/OruKnobLookAndFeel.h"
#include "editor/OruLedMeter.h"
#include "editor/OruLeverSwitch.h"
#include "editor/OruKnob.h"
#include "editor/OruMirrorDragKnob.h"
#include "editor/OruUpdateLink.h"
#include "editor/PanelGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VerantoAudioProcessor;

/** The whole panel: pictures, controls, lamps, the valve glow and the update logo, laid out in a
    fixed 1200 x 900 design space (PanelGeometry) that the editor scales into its window.

    A click on the printed logo turns the panel round (or, while an update is offered, opens the
    download page). A 33 ms timer feeds the lamps and animates the glow and the logo, repainting
    only what changed. Everything runs on the message thread.

    Every control is titled and described for screen readers, and reachable with Tab and
    Shift+Tab in panel order (the top row left to right, the tone row, the footswitch, and the
    update offer when there is one); while the keyboard is in use, a ring shows which control
    has the focus.
*/
class OruCanvas : public juce::Component,
                  public juce::Timer,
                  private juce::FocusChangeListener,
                  private juce::KeyListener
{
public:
    OruCanvas (VerantoAudioProcessor& processor, std::function<bool()> hasUpdate,
               std::function<juce::String()> getUpdateUrl);
    ~OruCanvas() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;

    // Public so that tools and tests can drive the animation one tick at a time.
    void timerCallback() override;

    static constexpr int timerIntervalMs = 33;
    static constexpr int numKnobs = (int) PanelGeometry::knobCentres.size();

    // The seven knobs, in the order IN_GAIN, OUT_GAIN, CUERPO, MADERA, FOCO, BRILLO, COMPRESOR.
    std::array<juce::Slider*, numKnobs> getKnobs() noexcept;
    OruMirrorDragKnob& getInGainKnob() noexcept { return inGainKnob; }

    // The twelve controls in keyboard order (the update offer, when shown, follows them).
    std::vector<juce::Component*> getControlsInFocusOrder();
    OruUpdateLink& getUpdateLink() noexcept { return updateLink; }

    // The control the focus ring is drawn around, or none; set while the keyboard is in use.
    juce::Component* getFocusRingTarget() const noexcept { return focusRingTarget.getComponent(); }
    void showFocusRingAround (juce::Component* control);

    // The ring's area around a control, in canvas coordinates.
    static juce::Rectangle<int> focusRingArea (const juce::Component& control);

    // Front or back view; a click does the same (mouseDown).
    void setShowingBack (bool shouldShowBack);
    bool isShowingBack() const noexcept { return showingBack; }

    float getValveGlow() const noexcept { return valveGlow; }
    float getHotGlow() const noexcept { return hotGlow; }
    juce::Rectangle<int> getGlowRepaintArea() const noexcept { return glowRepaintArea; }
    bool usesGlowRepaintArea() const noexcept { return useGlowRepaintArea; }

    //==============================================================================
    // Glow repaint area: the box of pixels where the two front pictures differ (by 2 or more in
    // any colour byte), joined with the outer glow ellipse grown by 3, then grown by 2 and
    // clipped to the canvas. Missing pictures or pictures of different sizes give no box.
    static juce::Rectangle<int> findDifferenceBox (const juce::Image& first, const juce::Image& second);
    static juce::Rectangle<int> glowRepaintAreaFor (juce::Rectangle<int> differenceBox);
    // Below 85 % of the canvas; a larger area is not worth tracking.
    static bool isUsableGlowRepaintArea (juce::Rectangle<int> area) noexcept;

    //==============================================================================
    // Seams. The editor leaves them at their defaults; tools and tests replace them.

    // What the timer copies into the lamps. Defaults to the processor's published values.
    struct MeterValues
    {
        float inputLevelDb = -100.0f;
        bool inputClip = false;
        float outputLevelDb = -100.0f;
        bool outputClip = false;
        float gainReductionDb = 0.0f;
    };
    std::function<MeterValues()> readMeters;

    // Opens the download page, given the address exactly as the checker handed it out. Defaults
    // to the system's browser, started without a shell (BrowserLauncher).
    std::function<void (const juce::String&)> openInBrowser;

    // Whether the panel is on screen (visible, parents visible, window not minimised). The
    // timer does nothing while this is false. Defaults to isShowing().
    std::function<bool()> isOnScreen;

    // Told of every repaint the timer asks for: the component (the canvas or one of its lamps)
    // and the area in that component's coordinates.
    std::function<void (juce::Component&, juce::Rectangle<int>)> onRepaintRequested;

private:
    void setUpKnobs();
    void setUpAccessibility();
    void openUpdatePage();
    void globalFocusChanged (juce::Component* focusedComponent) override;
    // Watches key presses anywhere on the panel (as its KeyListener); the canvas itself keeps
    // Component's own key handling.
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void updateFocusRing();
    juce::Component* controlFor (const char* parameterID);
    void setControlsVisible (bool shouldBeVisible);
    void startGlowAtCurrentInputGain();
    float rawValue (const char* parameterID) const noexcept;
    bool updateOffered() const;
    void requestRepaint (juce::Component& component, juce::Rectangle<int> area);

    VerantoAudioProcessor& processor;
    OruKnobLookAndFeel knobLookAndFeel;
    std::function<bool()> hasUpdate;
    std::function<juce::String()> getUpdateUrl;

    juce::Image frontPanelImage, frontPanelLitImage, backPanelImage, updateBadgeImage;
    bool showingBack = false;

    OruMirrorDragKnob inGainKnob;
    OruKnob outGainKnob, cuerpoKnob, maderaKnob, focoKnob, brilloKnob, compresorKnob;

    // Declared after the knobs, in getKnobs() order: an attachment must go before its knob.
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, numKnobs> knobAttachments;

    OruInputSourceSwitch inputSourceSelector;
    OruLeverSwitch hpfLever, lpfLever, compRoutingLever;
    OruFootswitchButton footswitch;
    OruBypassLed bypassLed;
    std::unique_ptr<juce::ButtonParameterAttachment> bypassAttachment;
    OruLedMeter inputLedMeter, outputLedMeter;
    OruGrMeter grMeter;
    OruUpdateLink updateLink;

    // The focus ring shows only after a key press, until the mouse is used again.
    bool keyboardInUse = false;
    juce::Component::SafePointer<juce::Component> focusRingTarget;
    struct MouseWatcher;
    std::unique_ptr<MouseWatcher> mouseWatcher;

    float valveLevel = 0.0f, hotLevel = 0.0f;
    float valveGlow = 0.0f, hotGlow = 0.0f;
    float flickerPhase = 0.0f;
    float badgePhase = 0.0f;
    float lastPaintedValveGlow = -1.0f, lastPaintedHotGlow = -1.0f;
    juce::Rectangle<int> glowRepaintArea;
    bool useGlowRepaintArea = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruCanvas)
};
