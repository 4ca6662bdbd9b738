/*
 * Attaches a context menu to one control by listening to that control's mouse and keys. A right
 * click without a drag, Shift+F10, or the menu key calls show. show builds the menu again each
 * time (header, "Enter value", "Reset", then the host's items) and opens it asynchronously. Items
 * reach the object through a weak reference, so an item chosen after the object is gone does
 * nothing. The destructor removes the listeners the constructor added and clears the value entry's
 * look-and-feel.
 */
#include "editor/OruControlMenu.h"

namespace veranto
{
namespace
{
bool isShiftF10 (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only Shift+F10 alone counts; with Ctrl, Alt or Command added, the key is left to other
    // handlers.
    return key.isKeyCode (juce::KeyPress::F10Key) && mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown()
           && ! mods.isCommandDown();
}

#if JUCE_WINDOWS
constexpr int menuKey = 0x5d; // VK_APPS
#elif JUCE_LINUX || JUCE_BSD
constexpr int menuKey = 0x67; // XK_Menu, whose high byte the flag below stands for
#else
constexpr int menuKey = 0; // none
#endif

bool isMenuKeyDown()
{
    // Keys without a character carry the platform's own flag, which the delete key shows.
    const int noCharacter = juce::KeyPress::deleteKey & ~0xff;
    // On platforms with menuKey set to 0 this is always false, so only Shift+F10 opens the menu
    // from the keyboard there.
    return menuKey != 0 && juce::KeyPress::isKeyCurrentlyDown (menuKey | noCharacter);
}
} // namespace

OruControlMenu::OruControlMenu (juce::Component& controlToServe, const Control& controlRow,
                                juce::RangedAudioParameter& parameterToServe, juce::LookAndFeel& lookAndFeel)
    : control (controlToServe)
    , row (controlRow)
    , parameter (parameterToServe)
    , look (lookAndFeel)
    , valueEntry (controlRow, parameterToServe)
{
    valueEntry.setLookAndFeel (&look);
    control.addMouseListener (this, false);
    control.addKeyListener (this);
}

OruControlMenu::~OruControlMenu()
{
    control.removeKeyListener (this);
    control.removeMouseListener (this);
    valueEntry.setLookAndFeel (nullptr);
}

juce::PopupMenu OruControlMenu::build()
{
    // Each item's action holds this weak reference, not the raw pointer, because the asynchronous
    // menu can outlive the object.
    const juce::WeakReference<OruControlMenu> self (this);
    // Capturing by reference is fine here because the helper runs only inside build. The actions
    // it creates copy self and the member pointer.
    const auto item = [&] (int id, const juce::String& text, void (OruControlMenu::*action)())
    {
        juce::PopupMenu::Item i (text);
        i.itemID = id;
        i.action = [self, action]
        {
            if (auto* menu = self.get())
                (menu->*action)();
        };
        return i;
    };

    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addSectionHeader (row.name);
    menu.addItem (
        item (enterValueItem, juce::String::fromUTF8 ("Enter value\xe2\x80\xa6"), &OruControlMenu::startValueEntry));
    menu.addItem (item (resetItem, "Reset to default", &OruControlMenu::resetToDefault));

    // If any step fails (no editor above the control, no host context, no host menu, or a host
    // menu with no items), the menu keeps only the panel's items. The separator is added only when
    // host items follow.
    if (auto* editor = control.findParentComponentOfClass<juce::AudioProcessorEditor>())
        if (auto* host = editor->getHostContext())
            if (const auto hostMenu = host->getContextMenuForParameter (&parameter))
                if (const auto hostItems = hostMenu->getEquivalentPopupMenu(); hostItems.getNumItems() > 0)
                {
                    menu.addSeparator();
                    for (juce::PopupMenu::MenuItemIterator it (hostItems); it.next();)
                        menu.addItem (it.getItem());
                }
    return menu;
}

void OruControlMenu::showAt (juce::Point<int> screenPosition)
{
    show (juce::PopupMenu::Options().withTargetComponent (&control).withTargetScreenArea (
        juce::Rectangle<int> (screenPosition.x, screenPosition.y, 1, 1)));
}

void OruControlMenu::showFromKeyboard()
{
    show (juce::PopupMenu::Options().withTargetComponent (&control).withInitiallySelectedItem (enterValueItem));
}

void OruControlMenu::show (juce::PopupMenu::Options options)
{
    // A control that is not showing opens no menu.
    if (control.isShowing())
        build().showMenuAsync (options);
}

void OruControlMenu::startValueEntry() { valueEntry.openOver (control); }

void OruControlMenu::resetToDefault()
{
    // Wrapping the change in a begin/end pair makes the reset one gesture, so the host sees it as
    // a single change.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.getDefaultValue());
    parameter.endChangeGesture();
}

void OruControlMenu::mouseUp (const juce::MouseEvent& e)
{
    // The press's own buttons: a right click, or a Ctrl-click where that is the system's.
    if (e.mods.isPopupMenu() && ! e.mouseWasDraggedSinceMouseDown())
        showAt (e.getScreenPosition());
}

bool OruControlMenu::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Returning false lets the control and other listeners handle every other key.
    if (! isShiftF10 (key))
        return false;

    showFromKeyboard();
    return true;
}

bool OruControlMenu::keyStateChanged (bool isKeyDown, juce::Component*)
{
    // The menu key reaches a window only as a key going down, with no key press of its own.
    if (! isKeyDown || ! isMenuKeyDown())
        return false;

    showFromKeyboard();
    return true;
}
} // namespace veranto
