// The floor of the chain benchmark: the framework's saturation and compressor oversamplers
// (juce::dsp::Oversampling) at 48 kHz stereo, with only the waveshapers between up- and
// down-sampling (no filters, tone stages or rider):
//   Saturation4x: 4× (two 2× half-band polyphase IIR stages, maximum quality), saturationCurve
//   Compressor2x: 2× (one stage, maximum quality), the limiter 1.05 × fastTanh
//   Floor:        both in series, as in the chain
// And the oversampling alone, nothing between up and down, the framework's class against the
// chain's stereo-pair PolyphaseOversampler (bit-identical results):
//   FrameworkOversampling, PairOversampling: factor 2 and 4 (the second argument)
// Reported: audio_s_per_cpu_s = seconds of audio processed per CPU second (the real-time factor).

#include "dsp/ChannelPair.h"
#include "dsp/FastTanh.h"
#include "dsp/PolyphaseOversampler.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>

using namespace veranto;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

using Oversampler = juce::dsp::Oversampling<float>;

// The framework's oversampler configured as the chain's: 2x stages of half-band polyphase IIR
// filters at maximum quality, the latency left fractional.
std::unique_ptr<Oversampler> makeOversampler (int stages, int blockSize)
{
    auto os = std::make_unique<Oversampler> (static_cast<size_t> (numChannels), static_cast<size_t> (stages),
                                             Oversampler::filterHalfBandPolyphaseIIR, true, false);
    os->initProcessing (static_cast<size_t> (blockSize));
    return os;
}

std::unique_ptr<Oversampler> makeSaturationOversampler (int blockSize) { return makeOversampler (2, blockSize); }
std::unique_ptr<Oversampler> makeCompressorOversampler (int blockSize) { return makeOversampler (1, blockSize); }

template <typename Shape>
void runThrough (Oversampler& os, juce::AudioBuffer<float>& buffer, Shape shape)
{
    juce::dsp::AudioBlock<float> block (buffer);
    auto up = os.processSamplesUp (block);
    for (size_t c = 0; c < up.getNumChannels(); ++c)
    {
        float* x = up.getChannelPointer (c);
        for (size_t i = 0; i < up.getNumSamples(); ++i)
            x[i] = shape (x[i]);
    }
    os.processSamplesDown (block);
}

float limiter (float x) { return 1.05f * fastTanh (x); }

// A 48 kHz stereo input: a 997 Hz sine at -6 dBFS, re-filled into the working buffer each block.
juce::AudioBuffer<float> makeSource (int blockSize)
{
    juce::AudioBuffer<float> source (numChannels, blockSize * 64);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i,
                              0.5f
                                  * static_cast<float> (
                                      std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / sampleRate + c)));
    return source;
}

template <typename Process>
void runBenchmark (benchmark::State& state, Process process)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto source = makeSource (blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::ScopedNoDenormals noDenormals;
    int offset = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void Saturation4x (benchmark::State& state)
{
    auto os = makeSaturationOversampler (static_cast<int> (state.range (0)));
    runBenchmark (state, [&] (juce::AudioBuffer<float>& b)
                  { runThrough (*os, b, [] (float x) { return saturationCurve (x); }); });
}

void Compressor2x (benchmark::State& state)
{
    auto os = makeCompressorOversampler (static_cast<int> (state.range (0)));
    runBenchmark (state, [&] (juce::AudioBuffer<float>& b) { runThrough (*os, b, limiter); });
}

void FrameworkOversampling (benchmark::State& state)
{
    auto os = makeOversampler (static_cast<int> (state.range (1)) / 2, static_cast<int> (state.range (0)));
    runBenchmark (state,
                  [&] (juce::AudioBuffer<float>& b)
                  {
                      juce::dsp::AudioBlock<float> block (b);
                      os->processSamplesUp (block);
                      os->processSamplesDown (block);
                  });
}

void PairOversampling (benchmark::State& state)
{
    PolyphaseOversampler os;
    os.prepare (numChannels, static_cast<int> (state.range (1)) / 2, static_cast<int> (state.range (0)));
    runBenchmark (state,
                  [&] (juce::AudioBuffer<float>& b)
                  {
                      const auto block = ChannelPair::of (b);
                      os.processUp (block);
                      os.processDown (block);
                  });
}

void Floor (benchmark::State& state)
{
    auto sat = makeSaturationOversampler (static_cast<int> (state.range (0)));
    auto comp = makeCompressorOversampler (static_cast<int> (state.range (0)));
    runBenchmark (state,
                  [&] (juce::AudioBuffer<float>& b)
                  {
                      runThrough (*sat, b, [] (float x) { return saturationCurve (x); });
                      runThrough (*comp, b, limiter);
                  });
}
} // namespace

BENCHMARK (Saturation4x)->Arg (64)->Arg (512);
BENCHMARK (Compressor2x)->Arg (64)->Arg (512);
BENCHMARK (Floor)->Arg (64)->Arg (512)->Repetitions (7);
BENCHMARK (FrameworkOversampling)->Args ({ 512, 2 })->Args ({ 512, 4 })->Repetitions (7);
BENCHMARK (PairOversampling)->Args ({ 512, 2 })->Args ({ 512, 4 })->Repetitions (7);
