#pragma once

#include <algorithm>
#include <cmath>

/** The twelve parameters' raw values for one chunk, as the processor reads them once per chunk
    (dB for the gains and tone controls, 0..1 for the compressor, the choice index as a number
    for the selectors, 0 or 1 for BYPASS), plus the host's own bypass. A plain value: the chain
    depends on no parameter tree.
*/
struct ChainSettings
{
    float bypass = 0.0f;
    float inGainDb = 0.0f;
    float outGainDb = 0.0f;
    float inputSource = 0.0f;
    float hpfState = 2.0f;
    float lpfState = 2.0f;
    float cuerpoDb = 0.0f;
    float maderaDb = 0.0f;
    float focoDb = 0.0f;
    float brilloDb = 0.0f;
    float compresor = 0.0f;
    float compRouting = 1.0f;
    bool hostBypassed = false; // the host's bypass, which is no parameter of ours

    bool isBypassed() const noexcept { return bypass > 0.5f || hostBypassed; }

    // A selector's raw value as a choice: rounded to nearest (ties to even), then clamped.
    static int choiceIndex (float raw, int numChoices) noexcept
    {
        return std::clamp (static_cast<int> (std::nearbyint (raw)), 0, numChoices - 1);
    }

    int inputSourceChoice() const noexcept { return choiceIndex (inputSource, 3); }
    int hpfChoice() const noexcept { return choiceIndex (hpfState, 3); }
    int lpfChoice() const noexcept { return choiceIndex (lpfState, 3); }
    float compressorAmount() const noexcept { return std::clamp (compresor, 0.0f, 1.0f); }
    bool compressorAfterToneStages() const noexcept { return static_cast<int> (compRouting) != 0; }
    // COMP_ROUTING as a choice: 0 "Pre", 1 "Post".
    int compRoutingChoice() const noexcept { return compressorAfterToneStages() ? 1 : 0; }
};
