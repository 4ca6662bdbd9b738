/*
 * Sets up FocoStage's 4 kHz bell and 8.8 kHz companion bell for both channels at the stage's
 * sample rate, and clears their filter memories.
 */
#include "dsp/FocoStage.h"

namespace veranto
{
namespace
{
constexpr float bellHz = 4000.0f;
constexpr float bellDamping = 0.7092199f; // 1/Q for Q 1.41
constexpr float companionHz = 8800.0f;
constexpr float companionDamping = 2.2727273f; // 1/Q for Q 0.44
} // namespace

void FocoStage::prepare (const StageSpec& spec) noexcept
{
    // Both channels get identical designs; only their memories differ.
    for (auto& band : bells)
        band.setupWithK (spec.sampleRate, bellHz, bellDamping, SvfEqBand::Shape::bell);
    for (auto& band : companions)
        band.setupWithK (spec.sampleRate, companionHz, companionDamping, SvfEqBand::Shape::bell);
}

void FocoStage::resetFilters() noexcept
{
    for (auto* bands : { &bells, &companions })
        for (auto& band : *bands)
            band.reset();
}
} // namespace veranto
