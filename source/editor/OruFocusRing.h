#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veranto
{
/** The ring in the panel's amber around the control that has the keyboard focus. It shows only
    while the keyboard is in use: from a key press on a watched control until a mouse button is
    pressed anywhere on the panel. The panel paints it over its children (paint).
*/
class OruFocusRing
    : private juce::FocusChangeListener
    , private juce::KeyListener
    , private juce::MouseListener
{
public:
    explicit OruFocusRing (juce::Component& panel);
    ~OruFocusRing() override;

    // A control whose key presses put the keyboard in use.
    void watch (juce::Component& control);

    juce::Component* getTarget() const noexcept { return target.getComponent(); }
    void showAround (juce::Component* control);

    // The ring's area around a control, in the panel's coordinates.
    static juce::Rectangle<int> areaAround (const juce::Component& control);

    void paint (juce::Graphics& g) const;

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void update();

    juce::Component& panel;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    bool keyboardInUse = false;
    juce::Component::SafePointer<juce::Component> target;
};
} // namespace veranto
