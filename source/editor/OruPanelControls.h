#pragma once

#include "editor/OruControlMenu.h"
#include "editor/OruKnob.h"
#include "editor/OruKnobLookAndFeel.h"
#include "editor/OruMenuLookAndFeel.h"
#include "processor/Control.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace veranto
{
/** The panel's controls, made from the control table (Controls.h) and attached to their
    parameters: a knob (OruKnob, or OruMirrorDragKnob where the row names a mirrored parameter)
    with its cap, tooltip on the printed scale and unit for screen readers; the source selector
    with its three pictures; the levers; the footswitch. Each is titled after its parameter,
    described and given its place in the keyboard order, given its context menu (OruControlMenu:
    a typed value, the default, the host's items), and, apart from the selector (one picture per
    position), buffered to an image. The canvas adds them, places them and watches them; it does
    not need to know which is which.
*/
class OruPanelControls
{
public:
    struct Entry
    {
        const Control& description;
        juce::Component& component;
    };

    explicit OruPanelControls (juce::AudioProcessorValueTreeState& parameters);
    ~OruPanelControls();

    // Every control with its row, in the table's (host) order.
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    // The control of a parameter, or null.
    juce::Component* find (const juce::String& parameterID) const noexcept;

    // In keyboard order: the order Tab reaches them.
    std::vector<juce::Component*> inFocusOrder() const;

    // The context menu of a parameter's control, or null.
    OruControlMenu* menuFor (const juce::String& parameterID) const noexcept;

    // The knobs, in the table's order.
    std::vector<OruKnob*> getKnobs() const;

    // Pointer travel, in design units, that turns a knob across its whole range; the mirror
    // drag follows the same rate.
    void setKnobDragDistance (float designUnits);

private:
    std::unique_ptr<juce::Component> makeKnob (const Control& control);
    std::unique_ptr<juce::Component> makeSwitch (const Control& control);
    std::unique_ptr<juce::Component> makeFootswitch (const Control& control);

    juce::AudioProcessorValueTreeState& parameters;
    OruKnobLookAndFeel knobLookAndFeel; // outlives the knobs, declared after it
    OruMenuLookAndFeel menuLookAndFeel; // and the menus and their value fields

    std::vector<std::unique_ptr<juce::Component>> components;
    std::vector<Entry> entries;
    // Declared after the components: an attachment must go before its control.
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    // Also after the components, whose mouse and keys they listen to.
    std::vector<std::unique_ptr<OruControlMenu>> menus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OruPanelControls)
};
} // namespace veranto
