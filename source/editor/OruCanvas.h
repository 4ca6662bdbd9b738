#pragma once

#include "editor/OruBypassLed.h"
#include "editor/OruCanvasEnvironment.h"
#include "editor/OruFocusRing.h"
#include "editor/OruGlowBackdrop.h"
#include "editor/OruGrMeter.h"
#include "editor/OruLedMeter.h"
#include "editor/OruPanelControls.h"
#include "editor/OruUpdateBadge.h"
#include "editor/OruUpdateLink.h"
#include "editor/OruValveGlow.h"
#include "processor/MeterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace veranto
{
/** The whole panel, in a fixed 1200 x 900 design space (OruPanelGeometry) that the editor scales
    into its window: the pictures, the controls of the control table, the lamps, the valve glow,
    the update badge and the focus ring. Its timer animates them, repainting only what looks
    different, and slows down (never stops) while nothing moves. What it takes from outside comes
    in at construction: the parameters, the meter readings, the update offer and the environment.
*/
class OruCanvas
    : public juce::Component
    , private juce::Timer
{
public:
    OruCanvas (juce::AudioProcessorValueTreeState& parameters, const MeterSource& meters,
               std::function<bool()> hasUpdate, std::function<juce::String()> getUpdateUrl,
               OruCanvasEnvironment& environment = OruCanvasEnvironment::standard());
    ~OruCanvas() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Pointer travel, in design units, that turns a knob across its range (the editor's scale).
    void setKnobDragDistance (float designUnits) { controls.setKnobDragDistance (designUnits); }

    static constexpr int timerIntervalMs = 33;
    static constexpr int restingTimerIntervalMs = 100; // lamps still light within 0.1 s

    /** One frame of the animation: the lamps take the meter readings and the bypass state, the
        glow follows the input gain, the badge pulses, and what looks different is repainted. The
        timer calls it at its pace; a tool that draws the panel without a window calls it itself.
    */
    void advanceFrame();

    // The timer's pace now: timerIntervalMs while something moves, restingTimerIntervalMs at rest.
    int getFrameIntervalMs() const noexcept { return getTimerInterval(); }

    // The back of the panel instead of its front.
    void setShowingBack (bool shouldShowBack);
    bool isShowingBack() const noexcept { return showingBack; }

    const OruPanelControls& getControls() const noexcept { return controls; }
    const OruValveGlow& getGlow() const noexcept { return glow; }
    const OruGlowBackdrop& getLogoBackdrop() const noexcept { return logoBackdrop; }
    const OruFocusRing& getFocusRing() const noexcept { return focusRing; }

private:
    void timerCallback() override;
    void openUpdatePage();
    bool updateOffered() const;
    bool isAtRest() const;
    void setResting (bool resting);
    juce::AffineTransform canvasToDevice() const;
    void requestRepaint (juce::Component& component, juce::Rectangle<int> area);

    juce::AudioProcessorValueTreeState& parameters;
    const MeterSource& meters;
    OruCanvasEnvironment& environment;
    const std::atomic<float>* inGainValue; // null when the tree lacks the parameter
    const std::atomic<float>* bypassValue;
    std::function<bool()> hasUpdate;
    std::function<juce::String()> getUpdateUrl;

    juce::Image frontPanelImage, backPanelImage;
    OruValveGlow glow;
    OruUpdateBadge badge;
    OruGlowBackdrop logoBackdrop; // the pictures under the logo, for the badge's pulse
    bool showingBack = false;

    OruPanelControls controls;
    OruBypassLed bypassLed;
    OruLedMeter inputLedMeter, outputLedMeter;
    OruGrMeter grMeter;
    OruUpdateLink updateLink;
    OruFocusRing focusRing; // after what it watches

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruCanvas)
};
} // namespace veranto
