#pragma once

#include "dsp/BandDetector.h"
#include "dsp/BrilloShelf.h"
#include "dsp/SvfEqBand.h"
#include "dsp/TptBandPass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The four tone controls, run in this order: CUERPO (a bell at 120 Hz), MADERA (a bell at
    400 Hz whose boost also cuts 150 Hz and 990 Hz, and is held back by its band detector while
    the 400 Hz band stands above its own long-term level), FOCO (a bell at 4 kHz whose boost
    also cuts 8.8 kHz) and BRILLO (a high shelf at 9 kHz whose boost also cuts 6.6 kHz). Each
    receives the chain's smoothed value at the end of the chunk and moves there sample by sample
    from the previous chunk's value. A stage at 0 dB now and in the previous chunk does no work;
    its filters are cleared once when it goes idle.
*/
class ToneStages
{
public:
    // The controls' values for one chunk, in dB.
    struct Values
    {
        float cuerpoDb = 0.0f;
        float maderaDb = 0.0f;
        float focoDb = 0.0f;
        float brilloDb = 0.0f;
    };

    // Designs every band for the rate; maxBlockSize sizes MADERA's gain buffers (allocates).
    void prepare (double sampleRate, int maxBlockSize);

    // Clears every filter memory and the detector; every stage counts as active again.
    void reset() noexcept;

    // The next chunk starts at these values, without ramps.
    void snap (const Values& values) noexcept;

    // In place on the first one or two channels.
    void process (juce::AudioBuffer<float>& buffer, const Values& values) noexcept;

    // The companion cuts that come with a boost: -3 dB at FOCO +12 and at BRILLO +15.
    static float focoCompanionDb (float focoDb) noexcept;
    static float brilloCompanionDb (float brilloDb) noexcept;

private:
    // A chunk's values with the companion cuts worked out.
    struct Targets
    {
        float cuerpoDb, maderaDb, focoDb, focoCompanionDb, brilloDb, brilloCompanionDb;
    };
    struct Activity
    {
        bool cuerpo, madera, foco, brillo;
    };

    static Targets targetsFor (const Values& values) noexcept;
    Activity updateActivity (const Targets& targets) noexcept;
    void run (juce::AudioBuffer<float>& buffer, const Targets& targets, const BrilloShelf::Coefficients& shelfTarget,
              Activity active) noexcept;
    void remember (const Targets& targets) noexcept;

    std::array<SvfEqBand, 2> cuerpoBands;
    std::array<SvfEqBand, 2> maderaBands, maderaLowCompanions, maderaMidCompanions;
    std::array<TptBandPass, 2> maderaDetectFilters;
    BandDetector maderaDetector;
    // MADERA's per-sample boost and companion gains, from its detection pass (maxBlockSize each).
    std::vector<float> maderaBoostGains, maderaCompanionGains;
    std::array<SvfEqBand, 2> focoBands, focoCompanions;
    BrilloShelf brilloShelf;
    std::array<SvfEqBand, 2> brilloCompanions;

    // The values of the previous chunk, where this chunk's ramps start.
    Targets last { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // Which stages ran in the previous chunk: a stage going idle clears its filters once.
    Activity wasActive { true, true, true, true };
    // MADERA does nothing at all until prepared.
    bool prepared = false;
};
