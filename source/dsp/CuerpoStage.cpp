/*
 * Sets both bands of the array as 120 Hz bells with dampingQ092 at the spec's rate, and
 * resetFilters calls reset on each.
 */
#include "dsp/CuerpoStage.h"

namespace veranto
{
namespace
{
constexpr float bellHz = 120.0f;
} // namespace

void CuerpoStage::prepare (const StageSpec& spec) noexcept
{
    for (auto& band : bands)
        band.setupWithK (spec.sampleRate, bellHz, dampingQ092, SvfEqBand::Shape::bell);
}

void CuerpoStage::resetFilters() noexcept
{
    for (auto& band : bands)
        band.reset();
}
} // namespace veranto
