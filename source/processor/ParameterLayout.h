#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The plug-in's twelve parameters in host order: IDs, names, ranges, choices and defaults.

    Depends on nothing but the framework, so that host-side tools can read the same table that
    the processor builds its parameter tree from.
*/
class ParameterLayout
{
public:
    /** Fresh parameter objects, in host order. */
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> createParameters();

    /** The same parameters as a layout for the processor's parameter tree. */
    static juce::AudioProcessorValueTreeState::ParameterLayout create();
};
