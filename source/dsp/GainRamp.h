#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A gain applied with a linear ramp across each chunk, from the previous chunk's gain to this
    one's, so that a change of gain never steps.
*/
class GainRamp
{
public:
    // The next chunk starts at this gain, without a ramp.
    void snap (float gain) noexcept { lastGain = gain; }

    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float newGain) noexcept
    {
        // A buffer known to be silent stays so without being touched.
        if (! buffer.hasBeenCleared())
        {
            const float step = (newGain - lastGain) / static_cast<float> (numSamples);
            for (int c = 0; c < numChannels; ++c)
            {
                float* x = buffer.getWritePointer (c);
                for (int j = 0; j < numSamples; ++j)
                    x[j] *= lastGain + static_cast<float> (j) * step;
            }
        }
        lastGain = newGain;
    }

private:
    float lastGain = 1.0f;
};
