#pragma once

#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace chain_test
{
constexpr double pi = 3.14159265358979323846;

inline void setParam (VerantoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Sets the channel layout (1 or 2) and prepares.
inline void prepare (VerantoAudioProcessor& p, double rate, int block, int channels = 2)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (rate, block);
}

inline std::vector<float> sine (double frequency, double rate, float amplitude, int length)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * i / rate);
    return x;
}

// Runs a mono signal through the processor (copied to every channel) in blocks; returns channel 0.
inline std::vector<float> run (VerantoAudioProcessor& p, const std::vector<float>& input, int block, int channels = 2)
{
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, input.size() - pos);
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input.data() + pos, n);
        p.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) pos);
    }
    return out;
}

// Amplitude of the component at frequency over [start, start + length): a single-bin DFT over
// whole periods, so neighbouring harmonics do not leak in.
inline double amplitudeAt (const std::vector<float>& x, double frequency, double rate, size_t start, size_t length)
{
    const double periodSamples = rate / frequency;
    length = (size_t) (std::floor ((double) length / periodSamples) * periodSamples);
    std::complex<double> acc;
    for (size_t i = 0; i < length; ++i)
        acc += (double) x[start + i] * std::polar (1.0, -2.0 * pi * frequency * (double) (start + i) / rate);
    return 2.0 * std::abs (acc) / (double) length;
}

inline double toDb (double ratio) { return 20.0 * std::log10 (ratio); }

// Analog prototypes evaluated at the prewarped frequency: the responses the bilinear designs have.
inline double warp (double f, double rate) { return std::tan (pi * f / rate); }

inline double bellMagnitude (double f, double fc, double q, double gainDb, double rate)
{
    const double w = warp (f, rate) / warp (fc, rate);
    const double g = std::pow (10.0, gainDb / 20.0);
    const std::complex<double> s (0.0, w);
    const double k = 1.0 / q;
    return std::abs ((s * s + g * k * s + 1.0) / (s * s + k * s + 1.0));
}

inline double butterworthHighPass (double f, double fc, int order, double rate)
{
    return 1.0 / std::sqrt (1.0 + std::pow (warp (fc, rate) / warp (f, rate), 2 * order));
}

inline double butterworthLowPass (double f, double fc, int order, double rate)
{
    return 1.0 / std::sqrt (1.0 + std::pow (warp (f, rate) / warp (fc, rate), 2 * order));
}

// The cookbook high shelf (A = sqrt(gain)) evaluated on the unit circle.
inline double highShelfMagnitude (double f, double fc, double q, double gainDb, double rate)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * fc / rate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cw = std::cos (w0);
    const double sa = 2.0 * std::sqrt (a) * alpha;
    const double b0 = a * ((a + 1) + (a - 1) * cw + sa);
    const double b1 = -2 * a * ((a - 1) + (a + 1) * cw);
    const double b2 = a * ((a + 1) + (a - 1) * cw - sa);
    const double a0 = (a + 1) - (a - 1) * cw + sa;
    const double a1 = 2 * ((a - 1) - (a + 1) * cw);
    const double a2 = (a + 1) - (a - 1) * cw - sa;
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / rate);
    return std::abs ((b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1));
}
} // namespace chain_test
