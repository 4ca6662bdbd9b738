#include "editor/OruInputSourceSwitch.h"

#include <cmath>

namespace
{
juce::RangedAudioParameter& lookUp (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* parameter = apvts.getParameter (id);
    jassert (parameter != nullptr); // the canvas only builds switches for parameters that exist
    return *parameter;
}
} // namespace

OruInputSourceSwitch::OruInputSourceSwitch (juce::AudioProcessorValueTreeState& apvts,
                                            const juce::String& parameterID,
                                            juce::Image image0, juce::Image image1, juce::Image image2)
    : attachment (lookUp (apvts, parameterID), [this] (float v) { valueChanged (v); }, nullptr)
{
    images = { std::move (image0), std::move (image1), std::move (image2) };
    attachment.sendInitialUpdate();
}

void OruInputSourceSwitch::valueChanged (float newValue)
{
    position = positionToChoice[(size_t) juce::jlimit (0, 2, (int) std::lround (newValue))];
    repaint();
}

void OruInputSourceSwitch::mouseDown (const juce::MouseEvent&)
{
    attachment.beginGesture();
    isDragging = false;
}

void OruInputSourceSwitch::mouseDrag (const juce::MouseEvent& e)
{
    if (! isDragging && ! e.mouseWasDraggedSinceMouseDown())
        return;

    isDragging = true;
    const int zoneWidth = juce::jmax (1, getWidth() / 3);
    position = juce::jlimit (0, 2, e.x / zoneWidth);
    attachment.setValueAsPartOfGesture ((float) positionToChoice[(size_t) position]);
}

void OruInputSourceSwitch::mouseUp (const juce::MouseEvent&)
{
    if (! isDragging)
    {
        int next = position + stepDirection;
        if (next > 2)
        {
            stepDirection = -1;
            next = 1;
        }
        else if (next < 0)
        {
            stepDirection = 1;
            next = 1;
        }
        position = juce::jmin (next, 2);
        attachment.setValueAsPartOfGesture ((float) positionToChoice[(size_t) position]);
    }

    attachment.endGesture();
}

void OruInputSourceSwitch::paint (juce::Graphics& g)
{
    const auto& image = images[(size_t) positionToChoice[(size_t) position]];
    if (! image.isValid())
        return;

    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, false);
}
