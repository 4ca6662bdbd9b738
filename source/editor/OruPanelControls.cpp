/*
 * Builds one component per row of the control table, in table order, choosing a knob, footswitch
 * or switch by the row's kind. It keeps each component, its row, its parameter attachment and its
 * context menu alive together. Lookups by parameter ID, the focus ordering and the knob list all
 * walk the entries built here. setKnobDragDistance keeps the ordinary knob drag and the mirror
 * drag moving at the same rate.
 */
#include "editor/OruPanelControls.h"

#include "editor/OruFootswitchButton.h"
#include "editor/OruInputSourceSwitch.h"
#include "editor/OruLeverSwitch.h"
#include "editor/OruMirrorDragKnob.h"
#include "editor/OruPanelPictures.h"
#include "processor/Controls.h"

#include <algorithm>

namespace veranto
{
OruPanelControls::OruPanelControls (juce::AudioProcessorValueTreeState& parametersToUse)
    : parameters (parametersToUse)
{
    for (const auto& control : Controls::table)
    {
        // Every kind other than knob or footswitch goes to makeSwitch, which picks between the
        // selector and a lever.
        auto component = control.kind == Control::Kind::knob         ? makeKnob (control)
                         : control.kind == Control::Kind::footswitch ? makeFootswitch (control)
                                                                     : makeSwitch (control);
        component->setDescription (control.description);
        component->setExplicitFocusOrder (Controls::tabPosition (control.id));
        // Drawn from gradients: cached, so that a repaint of the panel copies them.
        component->setBufferedToImage (control.kind != Control::Kind::selector);

        // A row whose ID names no parameter still gets its component and entry, but no context
        // menu.
        if (auto* parameter = parameters.getParameter (control.id))
            menus.push_back (std::make_unique<OruControlMenu> (*component, control, *parameter, menuLookAndFeel));

        // The entry refers to the heap object itself, which stays where it is when its unique_ptr
        // moves into components on the next line.
        entries.push_back ({ control, *component });
        components.push_back (std::move (component));
    }
}

OruPanelControls::~OruPanelControls() = default;

std::unique_ptr<juce::Component> OruPanelControls::makeKnob (const Control& control)
{
    std::unique_ptr<OruKnob> knob;
    // A row that names a mirrored parameter gets the mirror-drag knob; the setup below treats both
    // kinds alike until the mirror parameters are set.
    if (control.mirrorDrag != nullptr)
        knob = std::make_unique<OruMirrorDragKnob>();
    else
        knob = std::make_unique<OruKnob>();

    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob->setLookAndFeel (&knobLookAndFeel);
    knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (control.knobCap));
    if (control.matte)
        knob->getProperties().set ("specularAlpha", 0.0);

    if (auto* parameter = parameters.getParameter (control.id))
    {
        // The attachment gives the slider the parameter's range and value, so the getMinimum and
        // getMaximum captured for the tooltip below already hold that range. Without a parameter,
        // the slider keeps its default range.
        sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, *knob, nullptr));
        // For screen readers: the parameter's name, and its value as the host shows it, unit included.
        knob->setTitle (parameter->getName (100));
        if (parameter->getLabel().isNotEmpty())
            knob->setTextValueSuffix (" " + parameter->getLabel());
    }

    // Set only after the attachment exists. If either ID finds no parameter, the pointer stays
    // null and startsMirrorDrag never starts a mirror drag.
    if (auto* mirrorKnob = dynamic_cast<OruMirrorDragKnob*> (knob.get()))
        mirrorKnob->setMirrorParameters (parameters.getParameter (control.id),
                                         parameters.getParameter (control.mirrorDrag));

    // The tooltip reads the knob on the scale printed around it, not in parameter units.
    auto updateTooltip = [&slider = *knob, min = knob->getMinimum(), max = knob->getMaximum(),
                          low = (double) control.scaleLow, high = (double) control.scaleHigh]
    {
        // Example: a knob ranging 0 to 10, set at 2.5, gives proportion 0.25; with a printed scale
        // from 1 to 11 the tooltip reads 1 + 10 * 0.25, shown as "3.50". An empty range reads as
        // the scale's low end.
        const double proportion = max > min ? (slider.getValue() - min) / (max - min) : 0.0;
        auto text = juce::String (low + (high - low) * proportion, 2);

        // A reading a hair below zero would otherwise show as "-0.00".
        if (text == "-0.00")
            text = "0.00";

        slider.setTooltip (text);
    };
    // Run once so the tooltip is correct before the first change; the lambda refers to the knob,
    // which lives on in components.
    updateTooltip();
    knob->onValueChange = updateTooltip;
    return knob;
}

std::unique_ptr<juce::Component> OruPanelControls::makeSwitch (const Control& control)
{
    // The selector takes one picture per position: up, left and right.
    if (control.kind == Control::Kind::selector)
        return std::make_unique<OruInputSourceSwitch> (
            parameters, control.id, OruPanelPictures::load ("selector_up_png"),
            OruPanelPictures::load ("selector_left_png"), OruPanelPictures::load ("selector_right_png"));

    // Any choice count other than 3 gives the horizontal two-way lever.
    return std::make_unique<OruLeverSwitch> (parameters, control.id,
                                             control.numChoices == 3 ? OruLeverSwitch::Kind::threeWay
                                                                     : OruLeverSwitch::Kind::twoWay);
}

std::unique_ptr<juce::Component> OruPanelControls::makeFootswitch (const Control& control)
{
    auto footswitch = std::make_unique<OruFootswitchButton> ("Footswitch");
    // Each click flips the toggle state, and the button attachment carries that state to the
    // parameter.
    footswitch->setClickingTogglesState (true);
    footswitch->setTitle (control.name);

    if (auto* parameter = parameters.getParameter (control.id))
        buttonAttachments.push_back (
            std::make_unique<juce::ButtonParameterAttachment> (*parameter, *footswitch, nullptr));
    return footswitch;
}

juce::Component* OruPanelControls::find (const juce::String& parameterID) const noexcept
{
    // Linear search; returns the first match in table order, or null when no entry has that ID.
    for (const auto& entry : entries)
        if (parameterID == entry.description.id)
            return &entry.component;
    return nullptr;
}

OruControlMenu* OruPanelControls::menuFor (const juce::String& parameterID) const noexcept
{
    for (const auto& menu : menus)
        if (parameterID == menu->getParameterID())
            return menu.get();
    return nullptr;
}

std::vector<juce::Component*> OruPanelControls::inFocusOrder() const
{
    // Pointers are sorted, so entries keep the table order that getEntries and getKnobs rely on.
    std::vector<const Entry*> sorted;
    for (const auto& entry : entries)
        sorted.push_back (&entry);
    // std::sort is not stable, so rows with equal tab positions come out in no fixed order.
    std::sort (sorted.begin(), sorted.end(),
               [] (const Entry* a, const Entry* b)
               { return Controls::tabPosition (a->description.id) < Controls::tabPosition (b->description.id); });

    std::vector<juce::Component*> controls;
    for (const auto* entry : sorted)
        controls.push_back (&entry->component);
    return controls;
}

std::vector<OruKnob*> OruPanelControls::getKnobs() const
{
    std::vector<OruKnob*> knobs;
    for (const auto& entry : entries)
        if (entry.description.kind == Control::Kind::knob)
            knobs.push_back (static_cast<OruKnob*> (&entry.component));
    return knobs;
}

void OruPanelControls::setKnobDragDistance (float designUnits)
{
    for (auto* knob : getKnobs())
    {
        // Slider sensitivity takes whole pixels, so the distance is rounded. Example: 250.4 gives
        // 250. The mirror drag keeps the unrounded value, raised to at least 1 so its division by
        // dragPixels always has a positive divisor.
        knob->setMouseDragSensitivity (juce::roundToInt (designUnits));
        if (auto* mirrorKnob = dynamic_cast<OruMirrorDragKnob*> (knob))
            mirrorKnob->dragPixels = juce::jmax (designUnits, 1.0f);
    }
}
} // namespace veranto
