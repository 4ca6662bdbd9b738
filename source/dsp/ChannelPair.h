#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <climits>
#include <type_traits>

namespace veranto
{
// Calls body with std::true_type for two channels and std::false_type for one: the channel count
// becomes a compile-time constant, as a test per sample inside a filter loop costs as much as
// the filter.
template <typename Body>
void withChannelCount (bool stereo, Body&& body)
{
    if (stereo)
        body (std::true_type {});
    else
        body (std::false_type {});
}

// The one or two channels a stage runs on: channel 0, and channel 1 or null. Every stage
// processes at most two channels; a mono run leaves channel 1's state alone.
struct ChannelPair
{
    float* x0 = nullptr;
    float* x1 = nullptr; // null for a mono run
    int channels = 0;
    int samples = 0;

    // The first min(buffer's, maxChannels, 2) channels and min(buffer's, maxSamples) samples.
    static ChannelPair of (juce::AudioBuffer<float>& buffer, int maxChannels = 2, int maxSamples = INT_MAX) noexcept
    {
        ChannelPair pair;
        pair.channels = std::max (0, std::min ({ maxChannels, buffer.getNumChannels(), 2 }));
        pair.samples = std::max (0, std::min (maxSamples, buffer.getNumSamples()));
        if (pair.channels > 0)
            pair.x0 = buffer.getWritePointer (0);
        if (pair.channels > 1)
            pair.x1 = buffer.getWritePointer (1);
        return pair;
    }

    bool isEmpty() const noexcept { return channels <= 0 || samples <= 0; }

    // Samples [start, start + length) of the same channels.
    ChannelPair slice (int start, int length) const noexcept
    {
        ChannelPair piece = *this;
        piece.x0 = x0 != nullptr ? x0 + start : nullptr;
        piece.x1 = x1 != nullptr ? x1 + start : nullptr;
        piece.samples = length;
        return piece;
    }

    // The first min(channels, maxChannels) channels.
    ChannelPair firstChannels (int maxChannels) const noexcept
    {
        ChannelPair pair = *this;
        pair.channels = std::max (0, std::min (channels, maxChannels));
        if (pair.channels < 1)
            pair.x0 = nullptr;
        if (pair.channels < 2)
            pair.x1 = nullptr;
        return pair;
    }

    // Channel c (0 or 1).
    float* channel (int c) const noexcept { return c == 0 ? x0 : x1; }

    // withChannelCount for this pair.
    template <typename Body>
    void dispatch (Body&& body) const
    {
        withChannelCount (x1 != nullptr, std::forward<Body> (body));
    }
};
} // namespace veranto
