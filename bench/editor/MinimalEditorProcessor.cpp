/*
 * Builds the pass-through processor with one enabled stereo input bus and one stereo output bus,
 * and answers each editor request with a new MinimalEditor.
 */
#include "MinimalEditorProcessor.h"

#include "MinimalEditor.h"

namespace veranto
{
MinimalEditorProcessor::MinimalEditorProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

juce::AudioProcessorEditor* MinimalEditorProcessor::createEditor() { return new MinimalEditor (*this); }
} // namespace veranto

// The wrapper's entry point: each call hands over a new processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new veranto::MinimalEditorProcessor(); }
