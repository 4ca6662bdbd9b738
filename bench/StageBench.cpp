// The chain's stages one at a time, at 48 kHz stereo, blocks of 512, with everything engaged as
// in ChainEngaged ("LINE 2", CUERPO +6, MADERA +12, FOCO +6, BRILLO +8, COMPRESOR 1): where the
// chain's time goes, stage by stage. Each stage gets the programme material as it stands, not as
// the stages before it would leave it.
#include "ChainCases.h"
#include "dsp/ChannelPair.h"
#include "dsp/CompressorStage.h"
#include "dsp/CutFilters.h"
#include "dsp/SaturationStage.h"
#include "dsp/SourceVoicing.h"
#include "dsp/ToneStages.h"

#include <benchmark/benchmark.h>

using namespace veranto;

namespace
{
// Every stage is prepared for and fed blocks of exactly this size.
constexpr int blockSize = 512;

template <typename Stage, typename Process>
void runStage (benchmark::State& state, Stage& stage, Process process)
{
    // The source is 128 blocks, 65536 samples, long, so the offset cycles 0, 512, ..., 65024 and
    // copyFrom never reads past the end.
    const auto source = ChainCases::makeProgramme (blockSize * 128);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::ScopedNoDenormals noDenormals;
    int offset = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        // The buffer is refilled before each call, so a stage never sees its own earlier output;
        // only its internal state carries from block to block.
        process (stage, ChannelPair::of (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Only the real-time-factor counter is set here, without items processed.
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / ChainCases::sampleRate;
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

// Returning the same stage lets prepare and a following snap or runStage share one line; StageSpec
// asks for 48 kHz, 512 samples, 2 channels.
template <typename Stage>
Stage& prepared (Stage& stage)
{
    stage.prepare (StageSpec { ChainCases::sampleRate, blockSize, 2 });
    return stage;
}

void StageLine2Voicing (benchmark::State& state)
{
    SourceVoicing voicing;
    // The 2 matches INPUT_SOURCE 2 in ChainCases::engaged. It goes to snap and to every process
    // call, so the setting never changes during the run.
    prepared (voicing).snap (2);
    runStage (state, voicing, [] (SourceVoicing& v, ChannelPair audio) { v.process (audio, 2); });
}

void StageCutFilters (benchmark::State& state)
{
    CutFilters bank;
    // The same {2, 2} goes to snap and to every process call, so the bank's setting stays fixed.
    prepared (bank).snap ({ 2, 2 });
    runStage (state, bank, [] (CutFilters& b, ChannelPair audio) { b.process (audio, { 2, 2 }); });
}

void StageSaturation (benchmark::State& state)
{
    SaturationStage saturation;
    // Saturation takes no setting, so prepare alone is enough before timing.
    runStage (state, prepared (saturation), [] (SaturationStage& s, ChannelPair audio) { s.process (audio); });
}

void StageCompressor (benchmark::State& state)
{
    CompressorStage compressor;
    // The 1.0f matches COMPRESOR 1 in ChainCases::engaged.
    runStage (state, prepared (compressor), [] (CompressorStage& c, ChannelPair audio) { c.process (audio, 1.0f); });
}

void StageTone (benchmark::State& state)
{
    // These four values mirror ChainCases::engaged, and the other fields keep their defaults. The
    // lambda captures a copy, so each block gets the same settings that snap received.
    ChainSettings engaged;
    engaged.cuerpoDb = 6.0f;
    engaged.maderaDb = 12.0f;
    engaged.focoDb = 6.0f;
    engaged.brilloDb = 8.0f;
    ToneStages tone;
    prepared (tone).snap (engaged);
    runStage (state, tone, [engaged] (ToneStages& t, ChannelPair audio) { t.process (audio, engaged); });
}
} // namespace

// None of these takes an argument, so BenchMain's summary, which needs a leading block size, skips
// them; they appear on the console only.
BENCHMARK (StageLine2Voicing);
BENCHMARK (StageCutFilters);
BENCHMARK (StageSaturation);
BENCHMARK (StageCompressor);
BENCHMARK (StageTone);
