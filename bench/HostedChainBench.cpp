// The chain through the built VST3, loaded by the framework's VST3 hosting as a DAW loads it,
// with everything engaged, at 48 kHz stereo: what a host pays for the plug-in, wrapper included.
// VERANTO_BENCH_VST3 names another bundle.
#include "ChainCases.h"
#include "HostedPlugin.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace veranto;

namespace
{
std::string bundlePath()
{
    if (const char* other = std::getenv ("VERANTO_BENCH_VST3"))
        return other;
    return VERANTO_VST3_BUNDLE;
}

void Vst3Engaged (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    std::vector<std::string> settings;
    for (const auto& setting : ChainCases::engaged)
    {
        char value[32];
        std::snprintf (value, sizeof (value), "%g", static_cast<double> (setting.value));
        settings.push_back (std::string (setting.id) + "=" + value);
    }

    HostedPlugin plugin (bundlePath(), ChainCases::sampleRate, blockSize, 2, settings);
    if (! plugin.isLoaded())
    {
        state.SkipWithError (plugin.getError().c_str());
        return;
    }

    const auto source = ChainCases::makeProgramme (blockSize * 128);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int offset = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        plugin.process (buffer.getArrayOfWritePointers(), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / ChainCases::sampleRate;
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (Vst3Engaged)->Arg (64)->Arg (512)->Repetitions (7);
