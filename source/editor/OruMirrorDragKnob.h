#pragma once

#include "editor/OruKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
// The input-gain knob: an ordinary panel knob, plus the mirror drag. A vertical drag with
// the right button, or the left button with Ctrl, moves the primary parameter (IN_GAIN) with the
// pointer and the mirrored one (OUT_GAIN) against it, by the same normalised amount, from their
// values at the press. The host sees one change gesture per parameter per mirror drag.
class OruMirrorDragKnob : public OruKnob
{
public:
    OruMirrorDragKnob() = default;
    ~OruMirrorDragKnob() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;

    // Called by the canvas once the slider attachment to the primary parameter exists.
    void setMirrorParameters (juce::RangedAudioParameter* primary, juce::RangedAudioParameter* mirrored) noexcept;

    bool isMirrorDragging() const noexcept { return mirrorDragging; }

    // Vertical pointer travel that moves a parameter across its whole normalised range; the
    // editor keeps it equal to the knobs' ordinary full-drag extent.
    float dragPixels = 250.0f;

private:
    juce::RangedAudioParameter* primaryParameter = nullptr;
    juce::RangedAudioParameter* mirroredParameter = nullptr;
    bool mirrorDragging = false;
    float dragStartY = 0.0f;
    float primaryStart = 0.0f;
    float mirroredStart = 0.0f;

    bool startsMirrorDrag (const juce::MouseEvent& e) const noexcept;
    void endMirrorDrag();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruMirrorDragKnob)
};
} // namespace veranto
