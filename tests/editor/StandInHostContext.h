#pragma once

// A host that offers a context menu for each parameter, as a VST3 host does through
// IComponentHandler3 (JUCE's own VST3 host hands plug-ins an empty one). Its items are made as the
// framework's VST3 wrapper makes them from the host's menu: ID 0 and an action each, a group as
// a submenu. It records which parameters it was asked about and which of its items ran.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace editor_test
{
struct StandInHostContext : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        juce::PopupMenu getEquivalentPopupMenu() const override { return items; }
        void showNativeMenu (juce::Point<int>) const override {}
        juce::PopupMenu items;
    };

    std::unique_ptr<juce::HostProvidedContextMenu>
    getContextMenuForParameter (const juce::AudioProcessorParameter* p) const override
    {
        asked.push_back (p);
        if (! offersMenu)
            return {};

        auto menu = std::make_unique<Menu>();
        if (! emptyMenu)
        {
            menu->items.addItem ("Show Automation", [this] { ran.push_back ("Show Automation"); });
            menu->items.addItem ("MIDI Learn", true, true, [this] { ran.push_back ("MIDI Learn"); });
            menu->items.addSeparator();
            juce::PopupMenu lanes;
            lanes.addItem ("Lane 1", [this] { ran.push_back ("Lane 1"); });
            lanes.addItem ("Lane 2", false, false, [this] { ran.push_back ("Lane 2"); });
            menu->items.addSubMenu ("Automation Lanes", lanes);
        }
        return menu;
    }

    bool offersMenu = true; // false: a host without IComponentHandler3
    bool emptyMenu = false; // true: JUCE's own VST3 host
    mutable std::vector<const juce::AudioProcessorParameter*> asked;
    mutable std::vector<juce::String> ran;
};
} // namespace editor_test
