// processBlock of the whole plug-in at 48 kHz stereo, as a host calls it.
#include "ChainCases.h"
#include "processor/VerantoAudioProcessor.h"

#include <benchmark/benchmark.h>

using namespace veranto;

namespace
{
using ChainCases::sampleRate;

// The value is given in the parameter's own unit (a choice by its index, e.g. INPUT_SOURCE 2) and
// is converted to the normalised range before the host is notified.
void setParam (VerantoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

enum class Settings
{
    defaults,
    engaged,
    automated
};

void runChain (benchmark::State& state, Settings settings)
{
    const int blockSize = (int) state.range (0);
    VerantoAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);

    if (settings == Settings::engaged)
    {
        for (const auto& setting : ChainCases::engaged)
            setParam (p, setting.id, setting.value);
        // The reset comes after every setting is written, so timing starts with all of them in
        // place.
        p.reset();
    }

    // Host automation writes the parameters' raw values between blocks.
    const char* automatedIds[] = { "IN_GAIN", "OUT_GAIN", "CUERPO", "MADERA", "FOCO", "BRILLO", "COMPRESOR" };
    // These are the raw atomics read by processBlock; storing into them skips host notification,
    // as automation between blocks does.
    std::vector<std::atomic<float>*> automated;
    for (auto* id : automatedIds)
        automated.push_back (p.apvts.getRawParameterValue (id));

    // The source is 128 blocks long, so the offset wraps exactly: at block 64 it is 8192 samples,
    // and the offset runs 0, 64, ..., 8128, then back to 0.
    const auto source = ChainCases::makeProgramme (blockSize * 128);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;
    double phase = 0.0;

    for (auto _ : state)
    {
        if (settings == Settings::automated)
        {
            // With phase stepping 0.01 per block, sweep stays within [-1, 1]. COMPRESOR, the last
            // id, gets 0.5 + 0.5·sweep in [0, 1]; the others get ±10·sweep with alternating sign.
            // At the first block, sweep ≈ 0.01, so IN_GAIN gets about -0.1 and OUT_GAIN about
            // +0.1.
            phase += 0.01;
            const float sweep = (float) std::sin (phase);
            for (size_t i = 0; i < automated.size(); ++i)
                automated[i]->store (i == automated.size() - 1 ? 0.5f + 0.5f * sweep
                                                               : 10.0f * sweep * (i % 2 ? 1.0f : -1.0f));
        }
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Dividing this rate counter by CPU time gives the real-time factor: 1000 iterations of 512
    // samples count as about 10.67 s of audio.
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void ChainDefaults (benchmark::State& s) { runChain (s, Settings::defaults); }
void ChainEngaged (benchmark::State& s) { runChain (s, Settings::engaged); }
void ChainAutomated (benchmark::State& s) { runChain (s, Settings::automated); }
} // namespace

// Seven repetitions let BenchMain keep the fastest; ChainEngaged also runs at 4096, which
// BenchMain compares per sample with block 512.
BENCHMARK (ChainDefaults)->Arg (64)->Arg (512)->Repetitions (7);
BENCHMARK (ChainEngaged)->Arg (64)->Arg (512)->Arg (4096)->Repetitions (7);
BENCHMARK (ChainAutomated)->Arg (64)->Arg (512)->Repetitions (7);
