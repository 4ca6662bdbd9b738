#include "dsp/PolyphaseOversampler.h"

#include <juce_dsp/juce_dsp.h>

namespace veranto
{
namespace
{
using Oversampling = juce::dsp::Oversampling<float>;

// The framework's allpass coefficients of one direction of a 2x stage: the direct path's, then
// the delayed path's after its leading pure delay (the order juce::dsp::Oversampling keeps).
void design (float transitionWidth, float stopbandDb, std::vector<float>& direct, std::vector<float>& delayed)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    direct.clear();
    delayed.clear();
    for (int i = 0; i < structure.directPath.size(); ++i)
        direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    jassert (direct.size() <= PolyphaseOversampler::maxSections && delayed.size() <= PolyphaseOversampler::maxSections);
}

// One path's sections for a run of samples: coefficients broadcast, both channels' memories in
// lanes, all local. Count is the number of sections, fixed at compile time so that the whole
// cascade stays in registers (0: the path's own count, for designs without a loop of their own).
template <int Count>
struct PathRun
{
    template <typename PathType>
    explicit PathRun (const PathType& path) : count (Count > 0 ? Count : (int) path.coefficients.size())
    {
        for (int n = 0; n < count; ++n)
        {
            a[(size_t) n] = Float2::broadcast (path.coefficients[(size_t) n]);
            s[(size_t) n] = Float2::of (path.memories[0][(size_t) n], path.memories[1][(size_t) n]);
        }
    }

    // The framework's cascade: output = alpha input + memory; memory = input - alpha output.
    Float2 tick (Float2 x) noexcept
    {
        for (int n = 0; n < (Count > 0 ? Count : count); ++n)
        {
            const Float2 y = a[(size_t) n] * x + s[(size_t) n];
            s[(size_t) n] = x - a[(size_t) n] * y;
            x = y;
        }
        return x;
    }

    // Channel 1's memories are left alone after a mono run.
    template <typename PathType>
    void storeTo (PathType& path, int channels) const noexcept
    {
        for (int n = 0; n < count; ++n)
        {
            path.memories[0][(size_t) n] = s[(size_t) n].first();
            if (channels > 1)
                path.memories[1][(size_t) n] = s[(size_t) n].second();
        }
    }

    int count;
    std::array<Float2, (size_t) (Count > 0 ? Count : PolyphaseOversampler::maxSections)> a {}, s {};
};

// Calls body with the two paths' section counts as compile-time constants for the designs the
// plug-in uses (up to four sections a path), and with 0 (counted at run time) for any other.
template <typename Body>
void withSectionCounts (size_t direct, size_t delayed, Body&& body)
{
    using C = std::integral_constant<int, 0>;
    const auto fixed = [&] (auto first, auto second) { body (first, second); };
    switch (direct * 16 + delayed)
    {
        case 4 * 16 + 3: return fixed (std::integral_constant<int, 4> {}, std::integral_constant<int, 3> {});
        case 3 * 16 + 3: return fixed (std::integral_constant<int, 3> {}, std::integral_constant<int, 3> {});
        case 3 * 16 + 2: return fixed (std::integral_constant<int, 3> {}, std::integral_constant<int, 2> {});
        case 2 * 16 + 2: return fixed (std::integral_constant<int, 2> {}, std::integral_constant<int, 2> {});
        default: return fixed (C {}, C {});
    }
}
// The framework snaps every channel's memories after each block; the ones not run are already
// snapped, so only those that ran need it.
template <typename PathType>
void snapToZero (PathType& path, int channels) noexcept
{
    for (int c = 0; c < channels; ++c)
        for (auto& m : path.memories[(size_t) c])
            juce::dsp::util::snapToZero (m);
}

// Runs body (direct, delayed) with the two paths of one direction loaded as PathRuns, then
// writes back and snaps the memories of the channels that ran.
template <typename PathType, typename Body>
void runPaths (PathType& directPath, PathType& delayedPath, int channels, Body&& body)
{
    withSectionCounts (directPath.coefficients.size(), delayedPath.coefficients.size(), [&] (auto directCount, auto delayedCount) {
        PathRun<decltype (directCount)::value> direct (directPath);
        PathRun<decltype (delayedCount)::value> delayed (delayedPath);
        body (direct, delayed);
        direct.storeTo (directPath, channels);
        delayed.storeTo (delayedPath, channels);
    });
    snapToZero (directPath, channels);
    snapToZero (delayedPath, channels);
}
} // namespace

void PolyphaseOversampler::prepare (int numChannels, int numStages, int maxBlockSize)
{
    preparedChannels = juce::jlimit (1, 2, numChannels);
    stages.clear();
    stages.resize ((size_t) juce::jlimit (1, 2, numStages));

    // The transition widths and stopband levels juce::dsp::Oversampling chooses for stage n at
    // maximum quality, computed as it does (in single precision): the first stage's transition
    // half as wide, each later stage's stopband 10 dB less deep.
    constexpr float upTransition = 0.10f, downTransition = 0.12f; // normalised
    constexpr float firstStageTransitionShare = 0.5f;
    constexpr float upStopbandDb = -90.0f, downStopbandDb = -75.0f, stopbandDbPerStage = 10.0f;
    int samples = juce::jmax (1, maxBlockSize);
    for (size_t n = 0; n < stages.size(); ++n)
    {
        auto& stage = stages[n];
        const float share = n == 0 ? firstStageTransitionShare : 1.0f;
        const float deeper = stopbandDbPerStage * (float) n;
        design (upTransition * share, upStopbandDb + deeper, stage.upDirect.coefficients, stage.upDelayed.coefficients);
        design (downTransition * share, downStopbandDb + deeper, stage.downDirect.coefficients, stage.downDelayed.coefficients);

        samples *= 2;
        stage.buffer.setSize (preparedChannels, samples);
    }

    // The latency, from the framework's own phase analysis of the same filters.
    latency = Oversampling ((size_t) preparedChannels, stages.size(), Oversampling::filterHalfBandPolyphaseIIR, true, false)
                  .getLatencyInSamples();
    reset();
}

void PolyphaseOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        for (auto* path : { &stage.upDirect, &stage.upDelayed, &stage.downDirect, &stage.downDelayed })
            path->memories = {};
        stage.downDelay = {};
        stage.buffer.clear();
    }
}

ChannelPair PolyphaseOversampler::bufferOf (Stage& stage, int channels, int samples) noexcept
{
    ChannelPair pair;
    pair.channels = channels;
    pair.samples = samples;
    pair.x0 = stage.buffer.getWritePointer (0);
    pair.x1 = channels > 1 ? stage.buffer.getWritePointer (1) : nullptr;
    return pair;
}

void PolyphaseOversampler::up (Stage& stage, const ChannelPair& in, const ChannelPair& out) noexcept
{
    runPaths (stage.upDirect, stage.upDelayed, in.channels, [&] (auto& direct, auto& delayed) {
        in.dispatch ([&] (auto stereo) {
            constexpr bool both = decltype (stereo)::value;
            for (int i = 0; i < in.samples; ++i)
            {
                const Float2 x = Float2::loadFrame<both> (in.x0, in.x1, i);
                const Float2 even = direct.tick (x);
                const Float2 odd = delayed.tick (x);
                even.storeFrame<both> (out.x0, out.x1, 2 * i);
                odd.storeFrame<both> (out.x0, out.x1, 2 * i + 1);
            }
        });
    });
}

void PolyphaseOversampler::down (Stage& stage, const ChannelPair& in, const ChannelPair& out) noexcept
{
    Float2 delay = Float2::of (stage.downDelay[0], stage.downDelay[1]);
    const Float2 half = Float2::broadcast (0.5f);
    runPaths (stage.downDirect, stage.downDelayed, out.channels, [&] (auto& direct, auto& delayed) {
        out.dispatch ([&] (auto stereo) {
            constexpr bool both = decltype (stereo)::value;
            for (int i = 0; i < out.samples; ++i)
            {
                const Float2 directOut = direct.tick (Float2::loadFrame<both> (in.x0, in.x1, 2 * i));
                const Float2 delayedOut = delayed.tick (Float2::loadFrame<both> (in.x0, in.x1, 2 * i + 1));
                ((delay + directOut) * half).storeFrame<both> (out.x0, out.x1, i);
                delay = delayedOut;
            }
        });
    });
    stage.downDelay[0] = delay.first();
    if (out.channels > 1)
        stage.downDelay[1] = delay.second();
}

// The framework hands each later stage the whole buffer of the stage before, all its channels:
// a mono block through a stereo oversampler also runs channel 1 of the later stages, on what
// that buffer last held. The result is kept the same, so later stages run every channel here too.
ChannelPair PolyphaseOversampler::processUp (const ChannelPair& block) noexcept
{
    ChannelPair in = block.firstChannels (preparedChannels);

    for (size_t n = 0; n < stages.size(); ++n)
    {
        const auto out = bufferOf (stages[n], in.channels, in.samples * 2);
        up (stages[n], in, out);
        in = bufferOf (stages[n], preparedChannels, out.samples);
    }
    return in;
}

void PolyphaseOversampler::processDown (const ChannelPair& block) noexcept
{
    const ChannelPair out = block.firstChannels (preparedChannels);

    // From the last stage back: each reads its own buffer and writes the one before, the first
    // writes the block.
    for (size_t n = stages.size(); n-- > 0;)
    {
        const int samples = block.samples << n;
        const auto target = n > 0 ? bufferOf (stages[n - 1], preparedChannels, samples) : out;
        down (stages[n], bufferOf (stages[n], target.channels, samples * 2), target);
    }
}
} // namespace veranto
