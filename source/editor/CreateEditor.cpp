// The processor's editor factory, defined on the editor's side so that the processor depends on
// no editor code.
#include "editor/VerantoAudioProcessorEditor.h"
#include "processor/VerantoAudioProcessor.h"

namespace veranto
{
juce::AudioProcessorEditor* VerantoAudioProcessor::createEditor() { return new VerantoAudioProcessorEditor (*this); }
} // namespace veranto
