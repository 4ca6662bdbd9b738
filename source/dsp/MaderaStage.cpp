#include "dsp/MaderaStage.h"

namespace
{
constexpr float boostHz = 400.0f;
constexpr float lowCompanionHz = 150.0f;
constexpr float midCompanionHz = 990.0f;

// The detector listens to a band-pass at the boost's frequency.
constexpr float detectResonance = 1.5f;
constexpr float detectorAttackMs = 30.0f;
constexpr float detectorReleaseMs = 300.0f;
constexpr float detectorRatio = 3.0f;
constexpr float detectorRmsMs = 11.3f;

void setupBells (std::array<SvfEqBand, 2>& bands, double sampleRate, float hz) noexcept
{
    for (auto& band : bands)
        band.setupWithK (sampleRate, hz, ToneControl::dampingQ092, SvfEqBand::Shape::bell);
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
    detector.prepare (spec.sampleRate, detectorAttackMs, detectorReleaseMs, detectorRatio, detectorRmsMs);
    boostGains.assign (static_cast<size_t> (spec.maxBlockSize), 1.0f);
    companionGains.assign (static_cast<size_t> (spec.maxBlockSize), 1.0f);
    prepared = true;
}

void MaderaStage::clearFilters() noexcept
{
    for (auto* bands : { &boostBands, &lowCompanions, &midCompanions })
        for (auto& band : *bands)
            band.clearMemories();
    for (auto& filter : detectFilters)
        filter.reset();
}

// The detector is cleared by a reset only: going idle leaves it where it stood.
void MaderaStage::reset() noexcept
{
    clearFilters();
    detector.reset();
    control.markActive();
}

bool MaderaStage::start (float dB) noexcept
{
    return prepared && control.start (dB, [this] { clearFilters(); });
}

void MaderaStage::finish() noexcept
{
    if (prepared)
        control.finish();
}
