#pragma once

#include "editor/OruTypedValueParser.h"
#include "processor/Control.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veranto
{
/** The small text field that opens over a control for a typed value ("Enter value..."). It
    shows the parameter's value as hosts write it, selected, so that typing replaces it.

    Return reads the text strictly (OruTypedValueParser): a value is set as one host gesture and the
    field closes; a text that names none changes nothing, and the field stays open, outlined red
    with the text selected, while a screen reader is told what it reads. Escape closes it without
    a change; so does the focus moving elsewhere. It lies in the control's parent (the panel),
    centred over the control, and gives the focus back to the control when it closes by a key.
*/
class OruValueEntry : public juce::TextEditor
{
public:
    OruValueEntry (const Control& row, juce::RangedAudioParameter& parameter);

    /** Opens over the control, in the control's parent, with the keyboard focus. */
    void openOver (juce::Component& control);

    bool isOpen() const noexcept { return getParentComponent() != nullptr; }

    /** The last text was refused; the mark goes with the next change of the text. */
    bool isMarkedRefused() const noexcept { return markedRefused; }

    /** What a screen reader is told; by default an announcement (tests listen here). */
    std::function<void (const juce::String&)> announce;

    // In the panel's design units.
    static constexpr int fieldWidth = 200, fieldHeight = 44;
    static constexpr float fontHeight = 26.0f;

private:
    void commit();
    void close (bool focusControl);
    void markRefused (bool refused);

    const Control& row;
    juce::RangedAudioParameter& parameter;
    const OruTypedValueParser parser;
    juce::Component::SafePointer<juce::Component> control;
    bool markedRefused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruValueEntry)
};
} // namespace veranto
