#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace veranto
{
/** The plug-in's parameters in host order, made from the control table (Controls.h), in the
    table's groups.

    Depends on nothing but the framework and the table, so that host-side tools make the same
    parameters that the processor builds its parameter tree from.
*/
class ParameterLayout
{
public:
    /** Fresh parameter objects, in host order, without their groups. */
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> createParameters();

    /** The same parameters as a layout for the processor's parameter tree: each in its group
        (a VST3 unit, an LV2 port group), the groups in the flat order of their rows. */
    static juce::AudioProcessorValueTreeState::ParameterLayout create();
};
} // namespace veranto
