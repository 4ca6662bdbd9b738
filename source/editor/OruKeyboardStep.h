#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veranto
{
// What a key asks of a focused panel control. Arrow keys move one step (ten with Shift), Page Up
// and Page Down ten, Home and End to the ends, Delete and Backspace back to the default, Return
// and Space act as a click. Towards means up or right for a knob's value, and towards the last
// position (down or right) for a switch.
struct OruKeyboardStep
{
    enum class Kind
    {
        none,
        move, // steps: +n towards the end, -n towards the start
        toStart,
        toEnd,
        toDefault,
        activate
    };

    Kind kind = Kind::none;
    int steps = 0;

    static constexpr int coarseSteps = 10;

    // upIsForward: whether Up moves towards the end (a knob's value) or towards the start (a
    // switch's first position sits at the top).
    static OruKeyboardStep forKey (const juce::KeyPress& key, bool upIsForward) noexcept
    {
        const auto mods = key.getModifiers();
        if (mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
            return {};

        const int arrow = mods.isShiftDown() ? coarseSteps : 1;
        const int upDirection = upIsForward ? 1 : -1;

        if (key.isKeyCode (juce::KeyPress::upKey))
            return { Kind::move, upDirection * arrow };
        if (key.isKeyCode (juce::KeyPress::downKey))
            return { Kind::move, -upDirection * arrow };
        if (key.isKeyCode (juce::KeyPress::rightKey))
            return { Kind::move, arrow };
        if (key.isKeyCode (juce::KeyPress::leftKey))
            return { Kind::move, -arrow };
        if (key.isKeyCode (juce::KeyPress::pageUpKey))
            return { Kind::move, upDirection * coarseSteps };
        if (key.isKeyCode (juce::KeyPress::pageDownKey))
            return { Kind::move, -upDirection * coarseSteps };
        if (key.isKeyCode (juce::KeyPress::homeKey))
            return { Kind::toStart, 0 };
        if (key.isKeyCode (juce::KeyPress::endKey))
            return { Kind::toEnd, 0 };
        if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
            return { Kind::toDefault, 0 };
        if (isActivateKey (key))
            return { Kind::activate, 0 };
        return {};
    }

    // Return or Space, the keys that act as a click, whatever the modifiers.
    static bool isActivateKey (const juce::KeyPress& key) noexcept
    {
        return key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey);
    }
};
} // namespace veranto
