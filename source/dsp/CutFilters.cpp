/*
 * Builds three high-pass and three low-pass sections from fixed design tables indexed by choice,
 * and filters each chunk in place through the chosen high-pass and then the chosen low-pass. Each
 * selector has its own crossfader; prepare designs the sections and prepares the crossfaders
 * before process runs, and snap puts choices in force without a fade. When neither selector is
 * fading, both sections run fused in one pass over the samples; otherwise each selector goes
 * through its crossfader in turn.
 */
#include "dsp/CutFilters.h"

namespace veranto
{
namespace
{
using Kind = FilterSection::Kind;

// By choice, as the selectors list them.
constexpr FilterSection::Design highPassDesigns[] = {
    { Kind::highPass, 125.0f, 1 }, // "125 Hz (6 dB/oct)"
    { Kind::highPass, 80.0f, 3 }, // "80 Hz (18 dB/oct)"
    { Kind::highPass, 50.0f, 3 }, // "50 Hz (18 dB/oct)"
};
constexpr FilterSection::Design lowPassDesigns[] = {
    { Kind::lowPass, 8000.0f, 2 }, // "8 kHz (12 dB/oct)"
    { Kind::lowPass, 12000.0f, 3 }, // "12 kHz (18 dB/oct)"
    { Kind::lowPass, 16000.0f, 3 }, // "16 kHz (18 dB/oct)"
};
// The tables must hold exactly one design per selector choice, since a choice indexes both the
// table here and the section arrays.
static_assert (std::size (highPassDesigns) == ChainSettings::hpfChoices);
static_assert (std::size (lowPassDesigns) == ChainSettings::lpfChoices);

// Section i gets design i, so the array index is the choice number.
template <size_t choices>
void design (std::array<FilterSection, choices>& sections, const FilterSection::Design (&designs)[choices],
             double sampleRate)
{
    for (size_t i = 0; i < choices; ++i)
        sections[i].design (sampleRate, designs[i]);
}

template <size_t choices>
void runSelector (std::array<FilterSection, choices>& sections, ChoiceCrossfader& crossfader, ChannelPair audio,
                  int choice) noexcept
{
    // The first callback clears the section at index incoming, so a newly chosen section starts
    // from zero memories; the second filters the given audio through section k.
    crossfader.process (
        audio, choice, [&] (int incoming, int) { sections[static_cast<size_t> (incoming)].reset(); },
        [&] (int k, ChannelPair io) { sections[static_cast<size_t> (k)].process (io); });
}
} // namespace

void CutFilters::prepare (const StageSpec& spec)
{
    design (highPasses, highPassDesigns, spec.sampleRate);
    design (lowPasses, lowPassDesigns, spec.sampleRate);
    hpfCrossfader.prepare (spec);
    lpfCrossfader.prepare (spec);
}

void CutFilters::reset() noexcept
{
    for (auto& section : highPasses)
        section.reset();
    for (auto& section : lowPasses)
        section.reset();
}

void CutFilters::snap (Choices choices) noexcept
{
    hpfCrossfader.snap (choices.highPass);
    lpfCrossfader.snap (choices.lowPass);
}

void CutFilters::process (ChannelPair audio, Choices choices) noexcept
{
    // Neither selector fading: both sections in one pass.
    if (hpfCrossfader.isSteadyAt (choices.highPass) && lpfCrossfader.isSteadyAt (choices.lowPass))
    {
        // Both crossfaders are settled on the requested choices, so exactly one section per
        // selector is heard.
        FilterSection::processCascade (highPasses[static_cast<size_t> (choices.highPass)],
                                       lowPasses[static_cast<size_t> (choices.lowPass)], audio);
        return;
    }

    // High-pass first, as in the fused path, so each section's memories hold the same history
    // whichever path ran the previous chunk.
    runSelector (highPasses, hpfCrossfader, audio, choices.highPass);
    runSelector (lowPasses, lpfCrossfader, audio, choices.lowPass);
}
} // namespace veranto
