// processBlock of the whole plug-in at 48 kHz stereo, as a host calls it.
#include "processor/VerantoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace veranto;

namespace
{
constexpr double sampleRate = 48000.0;

void setParam (VerantoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Guitar-like programme material at about -12 dBFS: a few partials and some noise.
juce::AudioBuffer<float> makeProgramme (int length)
{
    juce::AudioBuffer<float> b (2, length);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const float v = 0.1f * (float) std::sin (2 * juce::MathConstants<double>::pi * 196.0 * t)
                        + 0.06f * (float) std::sin (2 * juce::MathConstants<double>::pi * 392.0 * t)
                        + 0.04f * (float) std::sin (2 * juce::MathConstants<double>::pi * 2940.0 * t) + noise (rng);
        b.setSample (0, i, v);
        b.setSample (1, i, 0.9f * v);
    }
    return b;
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
        setParam (p, "INPUT_SOURCE", 2.0f); // "LINE 2"
        setParam (p, "CUERPO", 6.0f);
        setParam (p, "MADERA", 12.0f);
        setParam (p, "FOCO", 6.0f);
        setParam (p, "BRILLO", 8.0f);
        setParam (p, "COMPRESOR", 1.0f);
        p.reset();
    }

    // Host automation writes the parameters' raw values between blocks.
    const char* automatedIds[] = { "IN_GAIN", "OUT_GAIN", "CUERPO", "MADERA", "FOCO", "BRILLO", "COMPRESOR" };
    std::vector<std::atomic<float>*> automated;
    for (auto* id : automatedIds)
        automated.push_back (p.apvts.getRawParameterValue (id));

    const auto source = makeProgramme (blockSize * 128);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;
    double phase = 0.0;

    for (auto _ : state)
    {
        if (settings == Settings::automated)
        {
            phase += 0.01;
            const float sweep = (float) std::sin (phase);
            for (size_t i = 0; i < automated.size(); ++i)
                automated[i]->store (i == automated.size() - 1 ? 0.5f + 0.5f * sweep : 10.0f * sweep * (i % 2 ? 1.0f : -1.0f));
        }
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void ChainDefaults (benchmark::State& s) { runChain (s, Settings::defaults); }
void ChainEngaged (benchmark::State& s) { runChain (s, Settings::engaged); }
void ChainAutomated (benchmark::State& s) { runChain (s, Settings::automated); }
} // namespace

BENCHMARK (ChainDefaults)->Arg (64)->Arg (512)->Repetitions (7);
BENCHMARK (ChainEngaged)->Arg (64)->Arg (512)->Arg (4096)->Repetitions (7);
BENCHMARK (ChainAutomated)->Arg (64)->Arg (512)->Repetitions (7);
