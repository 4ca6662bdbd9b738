#pragma once

#include <algorithm>
#include <cmath>
#include <iterator>

namespace veranto
{
/** The parameters' raw values for one chunk, as the processor reads them once per chunk
    (dB for the gains and tone controls, 0..1 for the compressor, the choice index as a number
    for the selectors, 0 or 1 for BYPASS), plus the host's own bypass. A plain value: the chain
    depends on no parameter tree.
*/
struct ChainSettings
{
    // How many choices each selector has, in the parameters' order of choices.
    static constexpr int inputSourceChoices = 3; // "MIC", "LINE 1", "LINE 2"
    static constexpr int hpfChoices = 3; // 125 Hz, 80 Hz, 50 Hz
    static constexpr int lpfChoices = 3; // 8 kHz, 12 kHz, 16 kHz
    static constexpr int compRoutingChoices = 2; // "Pre", "Post"

    // The parameters' defaults.
    float bypass = 0.0f;
    float inGainDb = 0.0f;
    float outGainDb = 0.0f;
    float inputSource = 0.0f; // "MIC"
    float hpfState = 2.0f; // 50 Hz
    float lpfState = 2.0f; // 16 kHz
    float cuerpoDb = 0.0f;
    float maderaDb = 0.0f;
    float focoDb = 0.0f;
    float brilloDb = 0.0f;
    float compresor = 0.0f;
    float compRouting = 1.0f; // "Post"
    bool hostBypassed = false; // the host's bypass, which is no parameter of ours

    // BYPASS is on above half-way between off (0) and on (1).
    bool isBypassed() const noexcept { return bypass > 0.5f || hostBypassed; }

    // A selector's raw value as a choice: rounded to nearest (ties to even), then clamped.
    static int choiceIndex (float raw, int numChoices) noexcept
    {
        return std::clamp (static_cast<int> (std::nearbyint (raw)), 0, numChoices - 1);
    }

    int inputSourceChoice() const noexcept { return choiceIndex (inputSource, inputSourceChoices); }
    int hpfChoice() const noexcept { return choiceIndex (hpfState, hpfChoices); }
    int lpfChoice() const noexcept { return choiceIndex (lpfState, lpfChoices); }
    float compressorAmount() const noexcept { return std::clamp (compresor, 0.0f, 1.0f); }
    // COMP_ROUTING is truncated towards zero, not rounded: "Post" unless its whole part is 0.
    bool compressorAfterToneStages() const noexcept { return static_cast<int> (compRouting) != 0; }
    // COMP_ROUTING as a choice: 0 "Pre", 1 "Post".
    int compRoutingChoice() const noexcept { return compressorAfterToneStages() ? 1 : 0; }
};

// The settings the chain moves over 20 ms instead of jumping to a new value, in the order it
// keeps their smoothers. A new continuous setting that should glide joins here.
inline constexpr float ChainSettings::*smoothedSettings[] = {
    &ChainSettings::inGainDb, &ChainSettings::outGainDb, &ChainSettings::cuerpoDb,
    &ChainSettings::maderaDb, &ChainSettings::focoDb,    &ChainSettings::brilloDb,
};

constexpr bool isSmoothed (float ChainSettings::*setting) noexcept
{
    for (auto smoothed : smoothedSettings)
        if (smoothed == setting)
            return true;
    return false;
}
} // namespace veranto
