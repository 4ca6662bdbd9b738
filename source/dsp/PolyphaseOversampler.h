#pragma once

#include "dsp/AllpassPathPair.h"
#include "dsp/ChannelPair.h"
#include "dsp/Float2.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace veranto
{
/** Oversampling by 2 or 4, bit for bit what juce::dsp::Oversampling<float> gives with
    filterHalfBandPolyphaseIIR at maximum quality and no integer-latency compensation, but faster:
    both channels and both paths of a direction run as one in Float4 lanes, with the allpass
    cascades held in registers for a whole block, and at 4x both doublings in one pass.
    Upsampling writes into buffers of its own; the caller processes them in place, then
    downsamples back into its block.
*/
class PolyphaseOversampler
{
public:
    // numDoublings: 1 for 2x, 2 for 4x; blocks of at most maxBlockSize samples at the base rate.
    // Allocates.
    void prepare (int numChannels, int numDoublings, int maxBlockSize);

    // Clears every filter memory (the framework's reset()).
    void reset() noexcept;

    // The filters' latency at the base rate, fractional, as the framework reports it.
    float getLatencyInSamples() const noexcept { return latency; }

    int getFactor() const noexcept { return 1 << (int) doublings.size(); }

    // Upsamples the block's one or two channels; returns the oversampled samples (factor x as
    // many) in the last doubling's buffer, with all the prepared channels, as the framework does:
    // use only the block's channels of it.
    ChannelPair processUp (const ChannelPair& block) noexcept;

    // Downsamples the last doubling's buffer (as left by processUp and the caller) into the block.
    void processDown (const ChannelPair& block) noexcept;

    // The most allpass sections one path of a doubling can have (the designs need at most 6).
    static constexpr int maxSections = AllpassPathPair<0, 0>::maxSections;

private:
    // One path's cascade of first-order allpass sections, y = a x + s, s' = x - a y, with a
    // memory per section and channel.
    struct Path
    {
        std::vector<float> coefficients;
        std::array<std::array<float, maxSections>, 2> memories {}; // [channel][section]
    };

    // A doubling (2x): the framework's direct and delayed paths for each direction, the
    // down-sampler's one-sample delay, and the buffer its upsampled samples go into.
    struct Doubling
    {
        Path upDirect, upDelayed, downDirect, downDelayed;
        std::array<float, 2> downDelay {};
        juce::AudioBuffer<float> buffer;
    };

    // The section counts (direct, delayed) of the designs the plug-in uses: the up- and the
    // down-sampler of the first doubling (2x), then of the second.
    static constexpr int firstUp[] = { 4, 3 }, firstDown[] = { 3, 3 }, secondUp[] = { 3, 2 }, secondDown[] = { 2, 2 };

    template <bool stereo>
    void upFourTimes (const ChannelPair& in) noexcept;
    template <bool stereo>
    void downFourTimes (const ChannelPair& out) noexcept;

    static void up (Doubling& doubling, const ChannelPair& in, const ChannelPair& out) noexcept;
    static void down (Doubling& doubling, const ChannelPair& in, const ChannelPair& out) noexcept;
    static ChannelPair bufferOf (Doubling& doubling, int channels, int samples) noexcept;

    std::vector<Doubling> doublings;
    int preparedChannels = 0;
    float latency = 0.0f;
    bool onePass = false; // two doublings with the designs that run in one pass
};
} // namespace veranto
