#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace veranto
{
/** Turns a restored state that passed StateBlockCheck into exactly what the plug-in will save
    and read back: every parameter once, each with a finite value, and nothing else. The framework
    would otherwise reset a missing parameter to its default or install a NaN that silences the
    chain for good.
*/
class StateCleanup
{
public:
    /** The state to hand to the parameter tree: the root with its editor width as stored, one
        element per parameter in the order the state had them (the missing ones after them), each
        with its stored value when that is a number, or the parameter's current value. */
    static juce::ValueTree clean (const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& apvts,
                                  const juce::Identifier& editorWidthProperty);

    /** A stored number, if it reads as one the way our states write numbers; nothing else goes
        to the framework's number reading, which overflows an int on a long exponent. */
    static std::optional<double> storedNumber (const juce::var& stored);
};
} // namespace veranto
