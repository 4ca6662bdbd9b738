#pragma once

#include "editor/OruValueEntry.h"
#include "processor/Control.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veranto
{
/** The context menu of one panel control: "Enter value...", "Reset to default", then whatever the
    host offers for the parameter (through VST3's IComponentHandler3), in the panel's look. It
    opens on a right click without movement (a right drag stays the control's) and on Shift+F10
    or the menu key, then works from the keyboard and with a screen reader.
*/
class OruControlMenu
    : private juce::MouseListener
    , private juce::KeyListener
{
public:
    OruControlMenu (juce::Component& control, const Control& row, juce::RangedAudioParameter& parameter,
                    juce::LookAndFeel& look);
    ~OruControlMenu() override;

    /** The menu as it would show now: the panel's items, then the host's for this parameter. */
    juce::PopupMenu build();

    /** Shows the menu at a point of the screen (a click), or by the control with its first item
        highlighted (the keyboard). */
    void showAt (juce::Point<int> screenPosition);
    void showFromKeyboard();

    void startValueEntry();
    void resetToDefault();

    OruValueEntry& getValueEntry() noexcept { return valueEntry; }
    const char* getParameterID() const noexcept { return row.id; }

    // The IDs of the panel's items (the host's keep theirs).
    static constexpr int enterValueItem = 1, resetItem = 2;

private:
    void show (juce::PopupMenu::Options options);
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

    juce::Component& control;
    const Control& row;
    juce::RangedAudioParameter& parameter;
    juce::LookAndFeel& look;
    OruValueEntry valueEntry;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OruControlMenu)
    JUCE_DECLARE_NON_COPYABLE (OruControlMenu)
};
} // namespace veranto
