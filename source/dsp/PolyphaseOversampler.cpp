#include "dsp/PolyphaseOversampler.h"

#include "dsp/AllpassPathPair.h"
#include "dsp/Float4.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace veranto
{
namespace
{
using Oversampling = juce::dsp::Oversampling<float>;

// The framework's allpass coefficients of one direction of a doubling (2x): the direct path's, then
// the delayed path's after its leading pure delay (the order juce::dsp::Oversampling keeps).
void design (float transitionWidth, float stopbandDb, std::vector<float>& direct, std::vector<float>& delayed)
{
    const auto structure =
        juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    direct.clear();
    delayed.clear();
    for (int i = 0; i < structure.directPath.size(); ++i)
        direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    jassert (direct.size() <= PolyphaseOversampler::maxSections && delayed.size() <= PolyphaseOversampler::maxSections);
}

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

// Runs body (paths) with the two paths of one direction loaded as an AllpassPathPair, then writes
// back and snaps the memories of the channels that ran.
template <typename PathType, typename Body>
void runPaths (PathType& directPath, PathType& delayedPath, int channels, Body&& body)
{
    withSectionCounts (directPath.coefficients.size(), delayedPath.coefficients.size(),
                       [&] (auto directCount, auto delayedCount)
                       {
                           AllpassPathPair<decltype (directCount)::value, decltype (delayedCount)::value> paths (
                               directPath, delayedPath);
                           body (paths);
                           paths.storeTo (directPath, delayedPath, channels);
                       });
    snapToZero (directPath, channels);
    snapToZero (delayedPath, channels);
}
} // namespace

void PolyphaseOversampler::prepare (int numChannels, int numDoublings, int maxBlockSize)
{
    preparedChannels = juce::jlimit (1, 2, numChannels);
    doublings.clear();
    doublings.resize ((size_t) juce::jlimit (1, 2, numDoublings));

    // The transition widths and stopband levels juce::dsp::Oversampling chooses for doubling n at
    // maximum quality, computed as it does (in single precision): the first doubling's transition
    // half as wide, each later doubling's stopband 10 dB less deep.
    constexpr float upTransition = 0.10f, downTransition = 0.12f; // normalised
    constexpr float firstDoublingTransitionShare = 0.5f;
    constexpr float upStopbandDb = -90.0f, downStopbandDb = -75.0f, stopbandDbPerDoubling = 10.0f;
    int samples = juce::jmax (1, maxBlockSize);
    for (size_t n = 0; n < doublings.size(); ++n)
    {
        auto& doubling = doublings[n];
        const float share = n == 0 ? firstDoublingTransitionShare : 1.0f;
        const float deeper = stopbandDbPerDoubling * (float) n;
        design (upTransition * share, upStopbandDb + deeper, doubling.upDirect.coefficients,
                doubling.upDelayed.coefficients);
        design (downTransition * share, downStopbandDb + deeper, doubling.downDirect.coefficients,
                doubling.downDelayed.coefficients);

        samples *= 2;
        doubling.buffer.setSize (preparedChannels, samples);
    }

    const auto counts = [] (const Path& direct, const Path& delayed, const int (&expected)[2]) {
        return direct.coefficients.size() == (size_t) expected[0]
               && delayed.coefficients.size() == (size_t) expected[1];
    };
    onePass = doublings.size() == 2 && counts (doublings[0].upDirect, doublings[0].upDelayed, firstUp)
              && counts (doublings[0].downDirect, doublings[0].downDelayed, firstDown)
              && counts (doublings[1].upDirect, doublings[1].upDelayed, secondUp)
              && counts (doublings[1].downDirect, doublings[1].downDelayed, secondDown);

    // The latency, from the framework's own phase analysis of the same filters.
    latency = Oversampling ((size_t) preparedChannels, doublings.size(), Oversampling::filterHalfBandPolyphaseIIR, true,
                            false)
                  .getLatencyInSamples();
    reset();
}

void PolyphaseOversampler::reset() noexcept
{
    for (auto& doubling : doublings)
    {
        for (auto* path : { &doubling.upDirect, &doubling.upDelayed, &doubling.downDirect, &doubling.downDelayed })
            path->memories = {};
        doubling.downDelay = {};
        doubling.buffer.clear();
    }
}

ChannelPair PolyphaseOversampler::bufferOf (Doubling& doubling, int channels, int samples) noexcept
{
    ChannelPair pair;
    pair.channels = channels;
    pair.samples = samples;
    pair.x0 = doubling.buffer.getWritePointer (0);
    pair.x1 = channels > 1 ? doubling.buffer.getWritePointer (1) : nullptr;
    return pair;
}

// Both paths take the same input; the direct path gives the even output samples, the delayed
// path the odd ones.
void PolyphaseOversampler::up (Doubling& doubling, const ChannelPair& in, const ChannelPair& out) noexcept
{
    // The pointers in locals: the paired stores may alias anything in memory, which would make
    // the loop reload them after every store.
    const float* const in0 = in.x0;
    const float* const in1 = in.x1;
    float* const out0 = out.x0;
    float* const out1 = out.x1;
    const int samples = in.samples;
    runPaths (doubling.upDirect, doubling.upDelayed, in.channels,
              [&] (auto& paths)
              {
                  in.dispatch (
                      [&] (auto stereo)
                      {
                          constexpr bool both = decltype (stereo)::value;
                          auto run = paths; // a copy in registers: nothing a store reaches
                          for (int i = 0; i < samples; ++i)
                          {
                              const Float2 x = Float2::loadFrame<both> (in0, in1, i);
                              run.tick (Float4::fromHalves (x, x)).template storeFrames<both> (out0, out1, 2 * i);
                          }
                          paths = run;
                      });
              });
}

// The direct path takes the even input samples, the delayed path the odd ones; each output
// sample is the mean of the direct path's output and the delayed path's previous one.
void PolyphaseOversampler::down (Doubling& doubling, const ChannelPair& in, const ChannelPair& out) noexcept
{
    Float2 delay = Float2::of (doubling.downDelay[0], doubling.downDelay[1]);
    const Float2 half = Float2::broadcast (0.5f);
    runPaths (doubling.downDirect, doubling.downDelayed, out.channels,
              [&] (auto& paths)
              {
                  out.dispatch (
                      [&] (auto stereo)
                      {
                          constexpr bool both = decltype (stereo)::value;
                          for (int i = 0; i < out.samples; ++i)
                          {
                              const Float4 y = paths.tick (Float4::loadFrames<both> (in.x0, in.x1, 2 * i));
                              ((delay + y.low()) * half).storeFrame<both> (out.x0, out.x1, i);
                              delay = y.high();
                          }
                      });
              });
    doubling.downDelay[0] = delay.first();
    if (out.channels > 1)
        doubling.downDelay[1] = delay.second();
}

// Stores a pair of paths back after a run, with the framework's end-of-block snap to zero.
template <typename Paths, typename PathType>
void storeBack (const Paths& paths, PathType& direct, PathType& delayed, int channels) noexcept
{
    paths.storeTo (direct, delayed, channels);
    snapToZero (direct, channels);
    snapToZero (delayed, channels);
}

// Both doublings in one pass: each block frame through the first doubling, each of its two outputs
// through the second; the same sections on the same samples in the same order as doubling by doubling.
template <bool stereo>
void PolyphaseOversampler::upFourTimes (const ChannelPair& in) noexcept
{
    auto& first = doublings[0];
    auto& second = doublings[1];
    AllpassPathPair<firstUp[0], firstUp[1]> firstPaths (first.upDirect, first.upDelayed);
    AllpassPathPair<secondUp[0], secondUp[1]> secondPaths (second.upDirect, second.upDelayed);
    // In locals: the paired stores may alias anything in memory.
    const float* const in0 = in.x0;
    const float* const in1 = in.x1;
    float* const out0 = second.buffer.getWritePointer (0);
    float* const out1 = stereo ? second.buffer.getWritePointer (1) : nullptr;
    const int samples = in.samples;

    for (int i = 0; i < samples; ++i)
    {
        const Float2 x = Float2::loadFrame<stereo> (in0, in1, i);
        const Float4 twice = firstPaths.tick (Float4::fromHalves (x, x));
        const Float2 even = twice.low(), odd = twice.high();
        secondPaths.tick (Float4::fromHalves (even, even)).template storeFrames<stereo> (out0, out1, 4 * i);
        secondPaths.tick (Float4::fromHalves (odd, odd)).template storeFrames<stereo> (out0, out1, 4 * i + 2);
    }

    storeBack (firstPaths, first.upDirect, first.upDelayed, in.channels);
    storeBack (secondPaths, second.upDirect, second.upDelayed, in.channels);
}

template <bool stereo>
void PolyphaseOversampler::downFourTimes (const ChannelPair& out) noexcept
{
    auto& first = doublings[0];
    auto& second = doublings[1];
    AllpassPathPair<secondDown[0], secondDown[1]> secondPaths (second.downDirect, second.downDelayed);
    AllpassPathPair<firstDown[0], firstDown[1]> firstPaths (first.downDirect, first.downDelayed);
    Float2 secondDelay = Float2::of (second.downDelay[0], second.downDelay[1]);
    Float2 firstDelay = Float2::of (first.downDelay[0], first.downDelay[1]);
    const Float2 half = Float2::broadcast (0.5f);
    const float* const in0 = second.buffer.getReadPointer (0);
    const float* const in1 = stereo ? second.buffer.getReadPointer (1) : nullptr;
    // The second doubling's output, left in the first doubling's buffer as doubling by doubling (a later mono
    // block through a stereo oversampler runs channel 1 of the second doubling on it).
    float* const between0 = first.buffer.getWritePointer (0);
    float* const between1 = stereo ? first.buffer.getWritePointer (1) : nullptr;
    float* const out0 = out.x0;
    float* const out1 = out.x1;
    const int samples = out.samples;

    const auto secondDoubling = [&] (int frame)
    {
        const Float4 y = secondPaths.tick (Float4::loadFrames<stereo> (in0, in1, frame));
        const Float2 result = (secondDelay + y.low()) * half;
        secondDelay = y.high();
        return result;
    };

    for (int i = 0; i < samples; ++i)
    {
        const Float2 even = secondDoubling (4 * i);
        const Float2 odd = secondDoubling (4 * i + 2);
        const Float4 twice = Float4::fromHalves (even, odd);
        twice.template storeFrames<stereo> (between0, between1, 2 * i);
        const Float4 y = firstPaths.tick (twice);
        ((firstDelay + y.low()) * half).template storeFrame<stereo> (out0, out1, i);
        firstDelay = y.high();
    }

    storeBack (secondPaths, second.downDirect, second.downDelayed, out.channels);
    storeBack (firstPaths, first.downDirect, first.downDelayed, out.channels);
    second.downDelay[0] = secondDelay.first();
    first.downDelay[0] = firstDelay.first();
    if constexpr (stereo)
    {
        second.downDelay[1] = secondDelay.second();
        first.downDelay[1] = firstDelay.second();
    }
}

// The framework hands each later doubling the whole buffer of the doubling before, all its channels:
// a mono block through a stereo oversampler also runs channel 1 of the later doublings, on what
// that buffer last held. The result is kept the same, so later doublings run every channel here too.
ChannelPair PolyphaseOversampler::processUp (const ChannelPair& block) noexcept
{
    ChannelPair in = block.firstChannels (preparedChannels);

    if (onePass && in.channels == preparedChannels && ! in.isEmpty())
    {
        in.dispatch ([&] (auto stereo) { upFourTimes<decltype (stereo)::value> (in); });
        return bufferOf (doublings[1], preparedChannels, in.samples * 4);
    }

    for (size_t n = 0; n < doublings.size(); ++n)
    {
        const auto out = bufferOf (doublings[n], in.channels, in.samples * 2);
        up (doublings[n], in, out);
        in = bufferOf (doublings[n], preparedChannels, out.samples);
    }
    return in;
}

void PolyphaseOversampler::processDown (const ChannelPair& block) noexcept
{
    const ChannelPair out = block.firstChannels (preparedChannels);

    if (onePass && out.channels == preparedChannels && ! out.isEmpty())
    {
        out.dispatch ([&] (auto stereo) { downFourTimes<decltype (stereo)::value> (out); });
        return;
    }

    // From the last doubling back: each reads its own buffer and writes the one before, the first
    // writes the block.
    for (size_t n = doublings.size(); n-- > 0;)
    {
        const int samples = block.samples << n;
        const auto target = n > 0 ? bufferOf (doublings[n - 1], preparedChannels, samples) : out;
        down (doublings[n], bufferOf (doublings[n], target.channels, samples * 2), target);
    }
}
} // namespace veranto
