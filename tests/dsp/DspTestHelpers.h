#pragma once

// Gain measurement for the DSP building-block tests: a sine through a stage in blocks, fitted
// by least squares over a window after the transient.

#include "common/SignalAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace dsptest
{
using namespace signal_test;

// Processes a chunk of the given buffer in place.
using BufferProcessor = std::function<void (juce::AudioBuffer<float>&)>;

struct MeasureOptions
{
    double settleSeconds = 0.3; // transient skipped (at least 20 periods)
    double measureSeconds = 0.3; // window of the fit (at least 20 periods)
    int blockSize = 256;
    int numChannels = 1;
    double amplitude = 0.5;
};

// Feeds a sine through `process` in blocks (all channels alike) and returns, per channel,
// the output amplitude over the input amplitude, fitted over a window after the transient.
inline std::vector<double> measureGains (const BufferProcessor& process, double freq, double fs,
                                         const MeasureOptions& opt = {})
{
    const int settle = static_cast<int> (std::max (opt.settleSeconds * fs, 20.0 * fs / freq));
    const int window = static_cast<int> (std::max (opt.measureSeconds * fs, 20.0 * fs / freq));
    const int total = settle + window;
    const auto input = makeSine (freq, fs, total, opt.amplitude);

    std::vector<std::vector<float>> output (static_cast<size_t> (opt.numChannels),
                                            std::vector<float> (static_cast<size_t> (total)));
    juce::AudioBuffer<float> buffer (opt.numChannels, opt.blockSize);
    for (int start = 0; start < total; start += opt.blockSize)
    {
        const int n = std::min (opt.blockSize, total - start);
        buffer.setSize (opt.numChannels, n, false, false, true);
        for (int c = 0; c < opt.numChannels; ++c)
            buffer.copyFrom (c, 0, input.data() + start, n);
        process (buffer);
        for (int c = 0; c < opt.numChannels; ++c)
            std::copy_n (buffer.getReadPointer (c), n, output[static_cast<size_t> (c)].begin() + start);
    }

    std::vector<double> gains;
    const double inAmp = fitSine (input.data() + settle, window, freq, fs, settle).amplitude;
    for (auto& ch : output)
        gains.push_back (fitSine (ch.data() + settle, window, freq, fs, settle).amplitude / inAmp);
    return gains;
}

inline double measureGainDb (const BufferProcessor& process, double freq, double fs, const MeasureOptions& opt = {})
{
    return toDb (measureGains (process, freq, fs, opt)[0]);
}

} // namespace dsptest
