/*
 * Sets the colours of popup menus, text editors and the caret from the palette constants. The
 * menus and the value field therefore share one background, one text colour and the amber accent.
 */
#include "editor/OruMenuLookAndFeel.h"

namespace veranto
{
OruMenuLookAndFeel::OruMenuLookAndFeel()
{
    const juce::Colour background (backgroundArgb), text (textArgb), accent (accentArgb);

    setColour (juce::PopupMenu::backgroundColourId, background);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, accent);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (highlightArgb));
    setColour (juce::PopupMenu::highlightedTextColourId, accent);

    setColour (juce::TextEditor::backgroundColourId, background);
    setColour (juce::TextEditor::textColourId, text);
    // The accent at 35% alpha marks a selection while the selected text keeps the ordinary text
    // colour and stays readable.
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.35f));
    setColour (juce::TextEditor::highlightedTextColourId, text);
    setColour (juce::TextEditor::outlineColourId, text.withAlpha (0.5f));
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::CaretComponent::caretColourId, text);
}
} // namespace veranto
