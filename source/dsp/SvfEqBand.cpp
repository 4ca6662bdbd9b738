#include "dsp/SvfEqBand.h"

#include <algorithm>

float SvfEqBand::warpedG (double fs, float fc) noexcept
{
    constexpr float twoPi = 6.283185307179586f;
    const float T = 1.0f / static_cast<float> (fs);
    const float wa = (2.0f / T) * std::tan (twoPi * fc * T / 2.0f);
    return wa * T / 2.0f;
}

void SvfEqBand::setup (double fs, float nominalHz, float q, int newMode) noexcept
{
    const float newR = 1.0f / (2.0f * q);
    setupWithK (fs, nominalHz, 2.0f * newR, newMode);
    r = newR;
}

void SvfEqBand::setupWithK (double fs, float nominalHz, float newK, int newMode) noexcept
{
    mode = newMode;
    const float fc = std::min (0.45f * static_cast<float> (fs), nominalHz);
    g = warpedG (fs, fc);
    k = newK;
    r = newK / 2.0f;
    kPlusG = k + g;
    d = 1.0f / (g * k + 1.0f + g * g);
    clearMemories();
    cachedGainDb = noCachedGainDb;
}
