#pragma once

// The largest output the processed (not bypassed) path can produce, worked out stage by stage.
//
// 1. The compressor ends in its soft limiter 1.05 × T(u), u clamped to ±4.97, applied to every
//    sample at twice the rate: each of those samples is at most L = 1.05 × T(4.97) ≈ 1.0499994.
// 2. Its 2× down-sampling filter turns samples bounded by L into samples bounded by L × Dc, where
//    Dc is the L1 norm of the filter's impulse response over both input phases: the exact
//    worst case of a linear filter, reached by a ±L input whose signs follow the response.
//    Dc is measured here on the compressor's own oversampler: about 3.13, as its polyphase
//    allpass branches ring (full-scale square waves overshoot L by about 1.3, the random
//    streams by up to about 2).
// 3. "Post" routing: only OUT_GAIN follows, so |y| ≤ L × Dc × g, with g the largest linear output
//    gain the 20 ms ramp can be at (at most 10^(24/20) ≈ 15.85).
// 4. "Pre" routing: the tone stages follow the compressor. Each bell is x + (G − 1) k bp, affine
//    in its gain (its filter state does not depend on the gain), so the L1 norm of the cascade
//    is convex in every band gain and its largest value over the gain ranges lies at a corner.
//    The six bells from CUERPO to FOCO's companion are searched over their corners; the BRILLO
//    shelf, not affine in its gain, over a 0.5 dB grid together with its companion's corners.
//    Lt = (largest six-bell norm) × (largest shelf norm) bounds the cascade (L1 norms multiply
//    at most), so |y| ≤ A × Lt × g with A = L × Dc.
//    Right after a switch from "Post" the tone stages still ring with what the saturation stage
//    fed them: its curve stays within ±T(4.97) < 1, its 4× down-sampler multiplies that by at
//    most Ds (measured like Dc) and the 5 Hz DC blocker by at most 2 (the L1 norm of
//    1 − z⁻¹ over 1 − R z⁻¹). For 100 ms after such a switch, A = max(L × Dc, 2 × Ds).
//
// Tone-stage gains move per sample during ramps, which the L1 argument for fixed gains does not
// strictly cover for a cascade; the stress runs measure how far below the bound the peaks stay.
#include "dsp/CompressorStage.h"
#include "dsp/FastTanh.h"
#include "dsp/SvfEqBand.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace veranto;

namespace stress_test
{
struct DownSamplingGain
{
    double worstCase; // L1 norm of the impulse responses over every input phase
    double reached; // output produced by the ±1 input sequence that should attain it
};

// An impulse is put into each phase of the oversampled stream in turn and the absolute outputs
// are summed until the response has died away. Then the input that makes every term count,
// the sign of the response it meets, is played and the output at the matching sample read back:
// it must reach the same number, or the bound would be loose rather than the worst case.
inline DownSamplingGain downSamplingGain (juce::dsp::Oversampling<float>& oversampler)
{
    constexpr int block = 64;
    constexpr int length = 64 * 500; // base-rate samples: the half-band IIR tails are long gone
    oversampler.initProcessing (block);
    const auto factor = (int) oversampler.getOversamplingFactor();

    juce::AudioBuffer<float> buffer (1, block);
    const auto run = [&] (auto&& oversampledInput, auto&& output)
    {
        oversampler.reset();
        for (int start = 0; start < length; start += block)
        {
            buffer.clear();
            juce::dsp::AudioBlock<float> io (buffer);
            auto up = oversampler.processSamplesUp (io);
            for (int i = 0; i < block * factor; ++i)
                up.setSample (0, i, oversampledInput (start * factor + i));
            oversampler.processSamplesDown (io);
            for (int i = 0; i < block; ++i)
                output (start + i, buffer.getSample (0, i));
        }
    };

    std::vector<std::vector<float>> responses ((size_t) factor, std::vector<float> ((size_t) length));
    double worstCase = 0.0;
    for (int phase = 0; phase < factor; ++phase)
        run ([phase] (int i) { return i == phase ? 1.0f : 0.0f; },
             [&] (int m, float y)
             {
                 responses[(size_t) phase][(size_t) m] = y;
                 worstCase += std::abs ((double) y);
             });

    // Output sample m sees oversampled input j * factor + phase through response[phase][m - j].
    const int m = length - 1;
    double reached = 0.0;
    run (
        [&] (int i)
        {
            const int j = i / factor;
            return responses[(size_t) (i % factor)][(size_t) (m - j)] < 0.0f ? -1.0f : 1.0f;
        },
        [&] (int index, float y)
        {
            if (index == m)
                reached = y;
        });
    return { worstCase, reached };
}

// The compressor's limiter ceiling: 1.05 × fastTanh(4.97).
inline double limiterCeiling() { return 1.05 * (double) fastTanh (fastTanhClamp); }

// The compressor's oversampler: one 2× half-band polyphase IIR stage at maximum quality (the
// framework's, which the chain's own runs bit for bit).
inline DownSamplingGain compressorDownSamplingGain()
{
    using OS = juce::dsp::Oversampling<float>;
    OS oversampler (1, 1, OS::filterHalfBandPolyphaseIIR, true, false);
    return downSamplingGain (oversampler);
}

// The saturation stage's oversampler: two 2× half-band polyphase IIR stages at maximum quality,
// fractional latency.
inline DownSamplingGain saturationDownSamplingGain()
{
    using OS = juce::dsp::Oversampling<float>;
    OS oversampler (1, 2, OS::filterHalfBandPolyphaseIIR, true, false);
    return downSamplingGain (oversampler);
}

namespace detail
{
struct BellDesign
{
    float hz;
    float k; // 1/Q
    float minDb, maxDb;
};

// CUERPO, MADERA with its two companion cuts, FOCO with its companion cut.
constexpr BellDesign sixBells[] = {
    { 120.0f, 1.0869565f, -12.0f, 12.0f }, { 400.0f, 1.0869565f, -12.0f, 12.0f },  { 150.0f, 1.0869565f, -3.5f, 0.0f },
    { 990.0f, 1.0869565f, -3.5f, 0.0f },   { 4000.0f, 0.7092199f, -12.0f, 12.0f }, { 8800.0f, 2.2727273f, -3.0f, 0.0f },
};
constexpr BellDesign brilloCompanion { 6600.0f, 1.0869565f, -3.0f, 0.0f };

inline float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }

inline int impulseLength (double rate) { return (int) std::ceil (0.25 * rate); }
} // namespace detail

// Lt for one sample rate (see the top of this file).
inline double toneStagesGain (double rate)
{
    using namespace detail;
    const int length = impulseLength (rate);

    double sixBellGain = 0.0;
    for (int corner = 0; corner < 64; ++corner)
    {
        std::array<SvfEqBand, 6> bands;
        std::array<float, 6> gains {};
        for (size_t i = 0; i < 6; ++i)
        {
            bands[i].setupWithK (rate, sixBells[i].hz, sixBells[i].k, SvfEqBand::Shape::bell);
            gains[i] = gainOf ((corner >> i) & 1 ? sixBells[i].maxDb : sixBells[i].minDb);
        }
        double sum = 0.0;
        for (int n = 0; n < length; ++n)
        {
            float x = n == 0 ? 1.0f : 0.0f;
            for (size_t i = 0; i < 6; ++i)
                x = bands[i].tick (x, gains[i]);
            sum += std::abs ((double) x);
        }
        sixBellGain = std::max (sixBellGain, sum);
    }

    double shelfGain = 0.0;
    const float shelfHz = std::min (0.45f * (float) rate, 9000.0f);
    for (float dB = -15.0f; dB <= 15.0f; dB += 0.5f)
        for (float companionDb : { brilloCompanion.minDb, brilloCompanion.maxDb })
        {
            const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (rate, shelfHz, 0.5f, gainOf (dB));
            const float b0 = c[0] / c[3], b1 = c[1] / c[3], b2 = c[2] / c[3], a1 = c[4] / c[3], a2 = c[5] / c[3];
            SvfEqBand companion;
            companion.setupWithK (rate, brilloCompanion.hz, brilloCompanion.k, SvfEqBand::Shape::bell);
            const float companionGain = gainOf (companionDb);
            float z1 = 0.0f, z2 = 0.0f;
            double sum = 0.0;
            for (int n = 0; n < length; ++n)
            {
                const float x = n == 0 ? 1.0f : 0.0f;
                const float y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                sum += std::abs ((double) companion.tick (y, companionGain));
            }
            shelfGain = std::max (shelfGain, sum);
        }

    return sixBellGain * shelfGain;
}

struct DesignBound
{
    double limiter = limiterCeiling(); // L
    DownSamplingGain compressorDown = compressorDownSamplingGain(); // Dc
    DownSamplingGain saturationDown = saturationDownSamplingGain(); // Ds

    double afterCompressor() const { return limiter * compressorDown.worstCase; }
    double intoTonesAfterSwitch() const { return std::max (afterCompressor(), 2.0 * saturationDown.worstCase); }
};
} // namespace stress_test
