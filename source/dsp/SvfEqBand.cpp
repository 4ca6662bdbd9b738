#include "dsp/SvfEqBand.h"

namespace veranto
{
float SvfEqBand::warpedG (double fs, float fc) noexcept
{
    constexpr float twoPi = 6.283185307179586f;
    const float period = 1.0f / static_cast<float> (fs);
    const float warpedOmega = (2.0f / period) * std::tan (twoPi * fc * period / 2.0f);
    return warpedOmega * period / 2.0f;
}

void SvfEqBand::setup (double fs, float nominalHz, float q, Shape newShape) noexcept
{
    // k = 2r with r = 1/(2q), in that order: 1/q directly can differ in the last place.
    setupWithK (fs, nominalHz, 2.0f * (1.0f / (2.0f * q)), newShape);
}

void SvfEqBand::setupWithK (double fs, float nominalHz, float newK, Shape newShape) noexcept
{
    shape = newShape;
    const float fc = cappedCutoff (fs, nominalHz);
    g = warpedG (fs, fc);
    k = newK;
    kPlusG = k + g;
    d = 1.0f / (g * k + 1.0f + g * g);
    reset();
    cachedGainDb = noCachedGainDb;
}
} // namespace veranto
