#include "editor/OruFocusRing.h"

#include <cmath>

namespace veranto
{
namespace
{
// The panel's amber, like the valve light, a little outside the control.
constexpr juce::uint32 ringColour = 0xffffb347;
constexpr float ringThickness = 3.0f;
constexpr int ringGap = 6;
} // namespace

OruFocusRing::OruFocusRing (juce::Component& panelToWatch)
    : panel (panelToWatch)
{
    panel.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

OruFocusRing::~OruFocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    panel.removeMouseListener (this);
    for (auto& control : watched)
        if (auto* c = control.getComponent())
            c->removeKeyListener (this);
}

void OruFocusRing::watch (juce::Component& control)
{
    control.addKeyListener (this);
    watched.emplace_back (&control);
}

bool OruFocusRing::keyPressed (const juce::KeyPress&, juce::Component*)
{
    keyboardInUse = true;
    update();
    return false; // the control itself acts on the key
}

// Any press of a mouse button on the panel hides the ring until a key is used again.
void OruFocusRing::mouseDown (const juce::MouseEvent&)
{
    keyboardInUse = false;
    update();
}

void OruFocusRing::globalFocusChanged (juce::Component*) { update(); }

void OruFocusRing::update()
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool ours = focused != nullptr && focused->getParentComponent() == &panel && focused->isVisible();
    showAround (keyboardInUse && ours ? focused : nullptr);
}

void OruFocusRing::showAround (juce::Component* control)
{
    if (control == target.getComponent())
        return;

    if (auto* previous = target.getComponent())
        panel.repaint (areaAround (*previous));
    target = control;
    if (control != nullptr)
        panel.repaint (areaAround (*control));
}

juce::Rectangle<int> OruFocusRing::areaAround (const juce::Component& control)
{
    // The outer, wider stroke of paint, and a pixel for its smoothing.
    return control.getBounds().expanded (ringGap + (int) std::ceil (ringThickness) + 3);
}

void OruFocusRing::paint (juce::Graphics& g) const
{
    auto* control = target.getComponent();
    if (control == nullptr || ! control->isVisible())
        return;

    const auto ring = control->getBounds().toFloat().expanded ((float) ringGap);
    g.setColour (juce::Colour (ringColour).withAlpha (0.35f));
    g.drawRoundedRectangle (ring.expanded (1.5f), 10.0f, ringThickness + 2.0f);
    g.setColour (juce::Colour (ringColour));
    g.drawRoundedRectangle (ring, 9.0f, ringThickness);
}
} // namespace veranto
