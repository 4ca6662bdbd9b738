/*
 * A three-position selector: OruPositionSwitch maps the positions left, middle and right to
 * choices 1, 0 and 2. paint draws the current choice's picture centred in the bounds, keeping its
 * proportions.
 */
#include "editor/OruInputSourceSwitch.h"

namespace veranto
{
OruInputSourceSwitch::OruInputSourceSwitch (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                                            juce::Image pictureForChoice0, juce::Image pictureForChoice1,
                                            juce::Image pictureForChoice2)
    : OruPositionSwitch (apvts, parameterID, { 1, 0, 2 }, Axis::horizontal)
    , pictures { std::move (pictureForChoice0), std::move (pictureForChoice1), std::move (pictureForChoice2) }
{
}

void OruInputSourceSwitch::paint (juce::Graphics& g)
{
    const auto& picture = pictures[(size_t) getChoice()];
    // An invalid picture leaves the switch blank.
    if (! picture.isValid())
        return;

    g.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, false);
}
} // namespace veranto
