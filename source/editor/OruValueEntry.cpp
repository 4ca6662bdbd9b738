/*
 * Provides a text field that openOver places in a control's parent, centred on the control and
 * filled with the current value and its unit. Return goes to commit: it either sets the parameter
 * as one change gesture and closes the field, or marks the field refused and announces what is
 * accepted. Escape, and a loss of focus once it has settled, go to close, which removes the field
 * from the panel. markRefused tracks the red outline so that colours change only when the mark
 * changes.
 */
#include "editor/OruValueEntry.h"

#include "editor/OruMenuLookAndFeel.h"

namespace veranto
{
namespace
{
juce::Font fieldFont()
{
#if JUCE_MAJOR_VERSION >= 8
    // From JUCE 8 a font is built from FontOptions; older versions take the height directly.
    return juce::Font (juce::FontOptions (OruValueEntry::fontHeight));
#else
    return juce::Font (OruValueEntry::fontHeight);
#endif
}
} // namespace

OruValueEntry::OruValueEntry (const Control& controlRow, juce::RangedAudioParameter& parameterToSet)
    : row (controlRow)
    , parameter (parameterToSet)
    , parser (controlRow)
{
    announce = [] (const juce::String& text)
    { juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::high); };

    setTitle (juce::String (row.name) + " value");
    setDescription ("Type " + parser.describeAccepted() + "; Return sets it, Escape cancels.");
    setJustification (juce::Justification::centred);
    // Typing is capped at the parser's maxLength, so the field never holds a text that parse would
    // refuse for its length alone.
    setInputRestrictions (OruTypedValueParser::maxLength);
    setSelectAllWhenFocused (true);

    onReturnKey = [this] { commit(); };
    onEscapeKey = [this] { close (true); };
    // Any edit clears the refused mark.
    onTextChange = [this] { markRefused (false); };
    // Closed once the focus has settled elsewhere: the panel may be walking its children when
    // the field loses the focus (as it turns round), so it does not leave its parent at once.
    onFocusLost = [this]
    {
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<OruValueEntry> (this)]
            {
                // If the focus came back to the field in the meantime, the field stays open.
                if (safe != nullptr && ! safe->hasKeyboardFocus (false))
                    safe->close (false);
            });
    };
}

void OruValueEntry::openOver (juce::Component& target)
{
    auto* panel = target.getParentComponent();
    // Without a parent there is nowhere to place the field, so nothing opens.
    if (panel == nullptr)
        return;

    control = &target;
    markRefused (false);

    const auto label = parameter.getLabel();
    setFont (fieldFont());
    setText (parameter.getCurrentValueAsText() + (label.isNotEmpty() ? " " + label : juce::String()), false);

    const auto area = juce::Rectangle<int> (fieldWidth, fieldHeight).withCentre (target.getBounds().getCentre());
    // The field is centred on the control, then shifted to stay inside the panel when the control
    // lies near an edge.
    setBounds (area.constrainedWithin (panel->getLocalBounds()));
    panel->addAndMakeVisible (this);
    toFront (false);
    grabKeyboardFocus();
    selectAll();
}

void OruValueEntry::commit()
{
    const auto value = parser.parse (getText());
    if (! value)
    {
        markRefused (true);
        selectAll();
        if (announce)
            announce (juce::String (row.name) + ": not a value. Type " + parser.describeAccepted() + ".");
        return;
    }

    // The begin and end calls make the host record the typed value as one change.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (*value));
    parameter.endChangeGesture();
    close (true);
}

void OruValueEntry::close (bool focusControl)
{
    auto* panel = getParentComponent();
    if (panel == nullptr)
        return;

    markRefused (false);
    // Removing the field from its parent is what makes isOpen false.
    panel->removeChildComponent (this);
    // The focus goes back only if the control still exists and is showing; the SafePointer turns
    // null once the control is deleted.
    if (focusControl && control != nullptr && control->isShowing())
        control->grabKeyboardFocus();
}

void OruValueEntry::markRefused (bool refused)
{
    if (markedRefused == refused)
        return;

    markedRefused = refused;
    for (const auto id : { juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
    {
        if (refused)
            setColour (id, juce::Colour (OruMenuLookAndFeel::refusedArgb));
        else
            removeColour (id);
    }
    repaint();
}
} // namespace veranto
