/*
 * Routes each mouse event either to the ordinary slider drag or to the mirror drag. A qualifying
 * press records the pointer's y and both parameters' normalised values and opens a change gesture
 * on each. Later drags and the release take the mirror path only while mirrorDragging is set.
 * Gestures close only in endMirrorDrag, which does nothing unless a mirror drag is open, so the
 * release, hiding and destruction can all call it without ending a gesture twice.
 */
#include "editor/OruMirrorDragKnob.h"

namespace veranto
{
OruMirrorDragKnob::~OruMirrorDragKnob() { endMirrorDrag(); }

void OruMirrorDragKnob::setMirrorParameters (juce::RangedAudioParameter* primary,
                                             juce::RangedAudioParameter* mirrored) noexcept
{
    primaryParameter = primary;
    mirroredParameter = mirrored;
}

bool OruMirrorDragKnob::startsMirrorDrag (const juce::MouseEvent& e) const noexcept
{
    const bool buttons = e.mods.isRightButtonDown() || (e.mods.isLeftButtonDown() && e.mods.isCtrlDown());
    return buttons && primaryParameter != nullptr && mirroredParameter != nullptr;
}

void OruMirrorDragKnob::endMirrorDrag()
{
    if (! mirrorDragging)
        return;

    mirrorDragging = false;
    if (primaryParameter != nullptr)
        primaryParameter->endChangeGesture();
    if (mirroredParameter != nullptr)
        mirroredParameter->endChangeGesture();
}

void OruMirrorDragKnob::mouseDown (const juce::MouseEvent& e)
{
    if (! startsMirrorDrag (e))
    {
        Slider::mouseDown (e);
        return;
    }

    // Closes any mirror drag left open by a press whose release never arrived, so each
    // beginChangeGesture is matched by exactly one endChangeGesture.
    endMirrorDrag();

    mirrorDragging = true;
    dragStartY = e.position.y;
    primaryStart = primaryParameter->getValue();
    mirroredStart = mirroredParameter->getValue();

    primaryParameter->beginChangeGesture();
    mirroredParameter->beginChangeGesture();
}

void OruMirrorDragKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! mirrorDragging)
    {
        Slider::mouseDrag (e);
        return;
    }

    // Upward travel is positive. Example: dragPixels 250 and a 50-pixel rise give delta 0.2, so
    // values starting at 0.5 and 0.5 become 0.7 and 0.3. Each result is clamped to 0..1 on its
    // own, so once one parameter hits an end, the two stop mirroring.
    const float delta = (dragStartY - e.position.y) / dragPixels;
    primaryParameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, primaryStart + delta));
    mirroredParameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, mirroredStart - delta));
}

void OruMirrorDragKnob::mouseUp (const juce::MouseEvent& e)
{
    if (! mirrorDragging)
    {
        Slider::mouseUp (e);
        return;
    }

    endMirrorDrag();
}

void OruMirrorDragKnob::visibilityChanged()
{
    Slider::visibilityChanged();

    // Hiding the knob mid-drag may mean no mouseUp will come, so the gestures are closed here.
    if (! isVisible())
        endMirrorDrag();
}
} // namespace veranto
