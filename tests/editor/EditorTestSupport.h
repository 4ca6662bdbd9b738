#pragma once

// Helpers shared by the editor tests: synthetic mouse presses on real components, gesture
// counting on a parameter, rendering a component into an image and comparing pixels.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace editor_test
{
// Counts host gestures and value changes of one parameter, as the host would see them.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

// One press of the main mouse source on a component: down, any drags, up. Events are delivered
// straight to the component's callbacks, with "dragged since press" set once the pointer has
// left the press point (and kept, as the framework does).
class Press
{
public:
    Press (juce::Component& c, juce::Point<float> at,
           juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
        : component (c)
        , downPos (at)
        , modifiers (mods)
        , downTime (juce::Time::getCurrentTime())
    {
        component.mouseDown (event (at));
    }

    Press& drag (juce::Point<float> to)
    {
        moved = moved || to != downPos;
        component.mouseDrag (event (to));
        return *this;
    }

    void release() { component.mouseUp (event (lastPos)); }

private:
    juce::MouseEvent event (juce::Point<float> at)
    {
        lastPos = at;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, modifiers,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component,
                                 juce::Time::getCurrentTime(), downPos, downTime, 1, moved);
    }

    juce::Component& component;
    juce::Point<float> downPos, lastPos;
    juce::ModifierKeys modifiers;
    juce::Time downTime;
    bool moved = false;
};

inline void click (juce::Component& c, juce::Point<float> at) { Press (c, at).release(); }

inline void pressDragRelease (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    Press (c, from).drag (to).release();
}

// Renders a component (its paint only, at scale 1) into a fresh ARGB image.
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// A host change: the parameter is set, in its own units, from outside the editor and without a
// gesture. Its listeners, the editor's attachments among them, hear of it at once.
inline void hostSet (juce::RangedAudioParameter& parameter, float denormalised)
{
    const float normalised = parameter.convertTo0to1 (denormalised);
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}
} // namespace editor_test
