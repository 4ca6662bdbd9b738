#include "dsp/MaderaStage.h"

namespace veranto
{
namespace
{
constexpr float boostHz = 400.0f;
constexpr float lowCompanionHz = 150.0f;
constexpr float midCompanionHz = 990.0f;

// The detector listens to a band-pass at the boost's frequency, resonance 1.5, and follows it
// with a 30 ms attack, a 300 ms release, ratio 3 and the mean square over 11.3 ms.
constexpr float detectResonance = 1.5f;
constexpr BandDetector::Ballistics detectorBallistics { 30.0f, 300.0f, 3.0f, 11.3f };

void setupBells (std::array<SvfEqBand, 2>& bands, double sampleRate, float hz) noexcept
{
    for (auto& band : bands)
        band.setupWithK (sampleRate, hz, MaderaStage::dampingQ092, SvfEqBand::Shape::bell);
}
} // namespace

void MaderaStage::prepare (const StageSpec& spec)
{
    prepared = false;
    setupBells (boostBands, spec.sampleRate, boostHz);
    setupBells (lowCompanions, spec.sampleRate, lowCompanionHz);
    setupBells (midCompanions, spec.sampleRate, midCompanionHz);
    for (auto& filter : detectFilters)
        filter.setup (spec.sampleRate, boostHz, detectResonance);
    detector.prepare (spec.sampleRate, detectorBallistics);
    boostGains.assign (static_cast<size_t> (spec.maxBlockSize), 1.0f);
    companionGains.assign (static_cast<size_t> (spec.maxBlockSize), 1.0f);
    prepared = true;
}

void MaderaStage::resetFilters() noexcept
{
    for (auto* bands : { &boostBands, &lowCompanions, &midCompanions })
        for (auto& band : *bands)
            band.reset();
    for (auto& filter : detectFilters)
        filter.reset();
}

void MaderaStage::reset() noexcept
{
    ToneStageBase::reset();
    detector.reset();
}
} // namespace veranto
