#pragma once

#include "dsp/ChannelPair.h"
#include "dsp/StageSpec.h"

namespace veranto
{
/** A gain applied with a linear ramp across each chunk, from the previous chunk's gain to this
    one's, so that a change of gain never steps. The chain has one for the input gain and one for
    the output gain.
*/
class GainRamp
{
public:
    // Nothing to design: the ramp spans whatever chunk it is handed.
    void prepare (const StageSpec&) noexcept { reset(); }

    // Unity gain, no ramp pending.
    void reset() noexcept { lastGain = 1.0f; }

    // The next chunk starts at this gain, without a ramp.
    void snap (float gain) noexcept { lastGain = gain; }

    // Multiplies sample j of n by lastGain + j (gain - lastGain) / n: the new gain is reached at
    // the first sample of the next chunk.
    void process (ChannelPair audio, float gain) noexcept
    {
        const float step = (gain - lastGain) / static_cast<float> (audio.samples);
        for (int c = 0; c < audio.channels; ++c)
        {
            float* x = audio.channel (c);
            for (int j = 0; j < audio.samples; ++j)
                x[j] *= lastGain + static_cast<float> (j) * step;
        }
        lastGain = gain;
    }

private:
    float lastGain = 1.0f;
};
} // namespace veranto
