#include "dsp/SourceVoicing.h"

SourceVoicing::SourceVoicing()
{
    line1.configureLine1();
    line2.configureLine2();
}

void SourceVoicing::prepare (double sampleRate)
{
    line1.prepare (sampleRate);
    line2.prepare (sampleRate);
    crossfader.prepare (sampleRate);
}

void SourceVoicing::reset() noexcept
{
    line1.reset();
    line2.reset();
}

void SourceVoicing::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                             juce::AudioBuffer<float>& scratch, int choice) noexcept
{
    crossfader.process (
        buffer, numChannels, numSamples, scratch, choice,
        [this] (int k)
        {
            if (k == 1)
                line1.reset();
            else if (k == 2)
                line2.reset();
        },
        [this] (int k, juce::AudioBuffer<float>& b, int ch, int n)
        {
            if (k == 1)
                line1.process (b, ch, n);
            else if (k == 2)
                line2.process (b, ch, n);
        });
}
