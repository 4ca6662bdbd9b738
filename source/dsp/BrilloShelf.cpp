/*
 * Fits the 9 kHz shelf to the sample rate and designs its coefficients from a gain in dB. Run
 * copies both channels' memories in and ramps linearly from the stored coefficients to a target;
 * storeTo writes the memories back.
 */
#include "dsp/BrilloShelf.h"

#include "dsp/DspMath.h"

#include <juce_dsp/juce_dsp.h>

namespace veranto
{
void BrilloShelf::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    cutoffHz = cappedCutoff (newSampleRate, nominalCutoffHz);
    clear();
}

void BrilloShelf::clear() noexcept
{
    z1 = {};
    z2 = {};
}

BrilloShelf::Coefficients BrilloShelf::designFor (float gainDb) const noexcept
{
    // A non-finite gain becomes a gain factor of 0, so no NaN reaches the design.
    const float gainFactor = std::isfinite (gainDb) ? gainFromDb (gainDb) : 0.0f;
    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, cutoffHz, shelfQ, gainFactor);
    // The array is b0, b1, b2, a0, a1, a2. Dividing by a0 (index 3) gives the five normalised
    // values that tick uses.
    const float inverseA0 = 1.0f / c[3];
    return { c[0] * inverseA0, c[1] * inverseA0, c[2] * inverseA0, c[4] * inverseA0, c[5] * inverseA0 };
}

BrilloShelf::Run::Run (const BrilloShelf& shelf, const Coefficients& target, int numSamples) noexcept
    : z1 (Float2::of (shelf.z1[0], shelf.z1[1]))
    , z2 (Float2::of (shelf.z2[0], shelf.z2[1]))
    , start (shelf.coefficients)
    , moving (shelf.coefficients != target)
{
    // Example: b0 going from 1.0 to 2.0 over 4 samples steps 0.25, so ticks 0 to 3 use 1.0 to
    // 1.75.
    for (size_t i = 0; i < start.size(); ++i)
        step[i] = (target[i] - start[i]) / static_cast<float> (numSamples);
}

void BrilloShelf::Run::storeTo (BrilloShelf& shelf, int channels) const noexcept
{
    shelf.z1[0] = z1.first();
    shelf.z2[0] = z2.first();
    if (channels > 1)
    {
        shelf.z1[1] = z1.second();
        shelf.z2[1] = z2.second();
    }
}
} // namespace veranto
