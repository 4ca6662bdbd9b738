#include "processor/VerantoAudioProcessor.h"

// The chain's preparation and per-chunk processing.

void VerantoAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    constexpr double fallbackSampleRate = 44100.0;
    currentSampleRate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    maxBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
}

void VerantoAudioProcessor::releaseResources() {}

void VerantoAudioProcessor::reset()
{
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

void VerantoAudioProcessor::processChain (juce::AudioBuffer<float>&)
{
}
