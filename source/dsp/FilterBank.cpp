/*
 * Holds three high-pass and three low-pass sections designed from cutoff and order tables, and
 * filters a JUCE buffer through the chosen high-pass and then the chosen low-pass. Each selector
 * passes its choice and a scratch buffer to its own crossfader, which calls back to clear or run a
 * section; prepare designs every section and prepares both crossfaders before process runs.
 */
#include "dsp/FilterBank.h"

namespace
{
struct Design
{
    float cutoffHz;
    int order;
};
constexpr Design highPassDesigns[] = { { 125.0f, 1 }, { 80.0f, 3 }, { 50.0f, 3 } };
constexpr Design lowPassDesigns[] = { { 8000.0f, 2 }, { 12000.0f, 3 }, { 16000.0f, 3 } };

// The first callback clears section k, and the second runs section k on the buffer, channel count
// and sample count it is given.
void runSelector (std::array<FilterSection, 3>& sections, ChoiceCrossfader& crossfader,
                  juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                  juce::AudioBuffer<float>& scratch, int choice) noexcept
{
    crossfader.process (
        buffer, numChannels, numSamples, scratch, choice,
        [&] (int k) { sections[static_cast<size_t> (k)].reset(); },
        [&] (int k, juce::AudioBuffer<float>& b, int ch, int n) { sections[static_cast<size_t> (k)].process (b, ch, n); });
}
} // namespace

void FilterBank::prepare (double sampleRate)
{
    // The bound 3 matches both tables and both arrays, and index i is the choice number.
    for (size_t i = 0; i < 3; ++i)
    {
        highPasses[i].design (sampleRate, FilterSection::Kind::highPass, highPassDesigns[i].cutoffHz, highPassDesigns[i].order);
        lowPasses[i].design (sampleRate, FilterSection::Kind::lowPass, lowPassDesigns[i].cutoffHz, lowPassDesigns[i].order);
    }
    hpfCrossfader.prepare (sampleRate);
    lpfCrossfader.prepare (sampleRate);
}

void FilterBank::reset() noexcept
{
    for (auto& section : highPasses)
        section.reset();
    for (auto& section : lowPasses)
        section.reset();
}

void FilterBank::snap (int hpfChoice, int lpfChoice) noexcept
{
    hpfCrossfader.snap (hpfChoice);
    lpfCrossfader.snap (lpfChoice);
}

void FilterBank::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                          juce::AudioBuffer<float>& scratch, int hpfChoice, int lpfChoice) noexcept
{
    // High-pass first, so the low-pass always sees the high-passed signal.
    runSelector (highPasses, hpfCrossfader, buffer, numChannels, numSamples, scratch, hpfChoice);
    runSelector (lowPasses, lpfCrossfader, buffer, numChannels, numSamples, scratch, lpfChoice);
}
