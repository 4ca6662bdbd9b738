/*
 * Prepares and clears the shelf and the two 6.6 kHz companion bells. The shelf's stored design
 * lags one chunk: start picks the target, and finish stores it.
 */
#include "dsp/BrilloStage.h"

#include "common/ExactlyEqual.h"

namespace veranto
{
namespace
{
constexpr float companionHz = 6600.0f;
} // namespace

void BrilloStage::prepare (const StageSpec& spec) noexcept
{
    shelf.prepare (spec.sampleRate);
    for (auto& band : companions)
        band.setupWithK (spec.sampleRate, companionHz, dampingQ092, SvfEqBand::Shape::bell);
}

void BrilloStage::resetFilters() noexcept
{
    shelf.clear();
    for (auto& band : companions)
        band.reset();
}

void BrilloStage::snap (float dB) noexcept
{
    ToneStageBase::snap (dB);
    // Stores the design at once, so the next run's start equals its target and nothing ramps.
    shelf.setCoefficients (shelf.designFor (dB));
}

bool BrilloStage::start (float dB) noexcept
{
    const bool active = ToneStageBase::start (dB);
    // The shelf's coefficients always hold the design for the previous chunk's value.
    shelfTarget = exactlyEqual (dB, previous()) ? shelf.getCoefficients() : shelf.designFor (dB);
    return active;
}

void BrilloStage::finish() noexcept
{
    shelf.setCoefficients (shelfTarget);
    ToneStageBase::finish();
}
} // namespace veranto
