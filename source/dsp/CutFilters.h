#pragma once

#include "dsp/ChainSettings.h"
#include "dsp/ChannelPair.h"
#include "dsp/ChoiceCrossfader.h"
#include "dsp/FilterSection.h"
#include "dsp/StageSpec.h"

#include <array>

namespace veranto
{
/** The HPF and LPF selectors: three high-pass and three low-pass sections, each selector
    crossfading over 10 ms when its choice changes (a section chosen anew starts cleared).
    HPF: 125 Hz first order, 80 Hz and 50 Hz third order. LPF: 8 kHz second order, 12 kHz and
    16 kHz third order.
*/
class CutFilters
{
public:
    // The two selectors' choices for a chunk.
    struct Choices
    {
        int highPass; // 0 .. ChainSettings::hpfChoices - 1
        int lowPass; // 0 .. ChainSettings::lpfChoices - 1
    };

    // Designs every section for the rate (allocates).
    void prepare (const StageSpec& spec);

    // Clears every section's memories.
    void reset() noexcept;

    // Both choices in force at once, without a fade.
    void snap (Choices choices) noexcept;

    // The chosen high-pass, then the chosen low-pass, in place.
    void process (ChannelPair audio, Choices choices) noexcept;

private:
    std::array<FilterSection, ChainSettings::hpfChoices> highPasses;
    std::array<FilterSection, ChainSettings::lpfChoices> lowPasses;
    ChoiceCrossfader hpfCrossfader, lpfCrossfader;
};
} // namespace veranto
