#pragma once

#include "dsp/ChannelPair.h"
#include "dsp/StageSpec.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace veranto
{
/** The dry path and the bypass: the input delayed by the chain's latency, so that bypassing
    never moves the signal in time, and a 15 ms crossfade between the processed and the delayed
    dry signal whenever the bypass changes. Once fully bypassed, the chain behind it must start
    again from cleared state when it returns (takeReturnFromBypass).
*/
class BypassCrossfade
{
public:
    // Sizes every buffer for the spec and a delay of latencySamples (allocates). The first chunk
    // starts at its bypass state without a fade.
    void prepare (const StageSpec& spec, int latencySamples);

    // Empties the delay line; the next chunk starts at its bypass state without a fade.
    void reset() noexcept;

    // Writes the chunk's input (at most the prepared size) into the delay line and reads the
    // delayed dry signal for it.
    void pushDry (ChannelPair input) noexcept;

    // Sets the bypass for this chunk. Returns true when the chunk is fully bypassed: the fade (if
    // any) is over, and the output is the delayed input alone.
    bool update (bool bypassed) noexcept;

    // The delayed input as the chunk's output. A plain copy: flush-to-zero only acts on arithmetic,
    // so the host's own denormals are flushed here rather than handed back.
    void copyDelayedInput (ChannelPair output) const noexcept;

    // True once after a full bypass has ended: the processed path must start from cleared state.
    bool takeReturnFromBypass() noexcept;

    // Fades the processed chunk against the delayed input while the bypass is changing.
    void crossfade (ChannelPair output) noexcept;

    // Silences the delay line: a non-finite sample in it must not come back a few samples later.
    void clearDelay() noexcept { delayLine.clear(); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    static constexpr double fadeSeconds = 0.015;

    juce::AudioBuffer<float> delayLine;
    juce::AudioBuffer<float> delayedInput;
    int writePosition = 0;
    int latency = 0;
    std::vector<float> fadeWeights;
    Smoother dryWeight; // 0 = processed, 1 = dry
    bool returnPending = false;
    // The first chunk after preparing or resetting starts at its bypass state without a fade:
    // nothing has been played yet, and a project restored with the host bypass engaged must be
    // bypassed (and aligned) from its first sample.
    bool snapAtNextChunk = true;
};
} // namespace veranto
