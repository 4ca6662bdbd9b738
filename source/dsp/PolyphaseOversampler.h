#pragma once

#include "dsp/AllpassPathPair.h"
#include "dsp/ChannelPair.h"
#include "dsp/Float2.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace veranto
{
/** Oversampling by 2 or 4 with the framework's half-band polyphase IIR filters at maximum
    quality, for one or two channels: the result of juce::dsp::Oversampling<float> built with
    filterHalfBandPolyphaseIIR, maximum quality and no integer-latency compensation, bit for bit.

    The filters are designed by the framework at prepare time with the parameters that class
    uses for each doubling (2x); the per-sample arithmetic is the framework's, lane by lane. What
    differs is the running: both channels and both paths of a direction (direct and delayed) as
    one in Float4 lanes, and the paths' cascades of allpass sections held in registers for a
    whole block, where the framework runs one channel and one path at a time with the sections'
    state in memory.

    Upsampling writes into buffers of its own; the caller processes the oversampled samples in
    place and then downsamples back into its block, exactly as with the framework's class. With
    two doublings (4x) and the designs the plug-in uses, both doublings run in one pass over the block
    in each direction, so that their recurrences overlap.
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
