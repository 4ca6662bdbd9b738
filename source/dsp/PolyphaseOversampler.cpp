#include "dsp/PolyphaseOversampler.h"

#include "dsp/Float4.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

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

// A direction's two paths for a run of samples, side by side in Float4 lanes (0-1: the direct
// path's two channels, 2-3: the delayed path's): a section of each runs in one operation. The
// sections both paths have run together; the longer path's further sections run on its half, the
// other half idle (coefficient 0, output unused). Coefficients broadcast, memories local.
// DirectCount and DelayedCount are the paths' section counts, fixed at compile time so that the
// whole cascade stays in registers (0: the paths' own counts, for designs without a loop of
// their own).
template <int DirectCount, int DelayedCount>
struct PathPairRun
{
    static constexpr bool fixed = DirectCount > 0 && DelayedCount > 0;
    static constexpr size_t capacity = (size_t) (fixed ? std::max (DirectCount, DelayedCount) : PolyphaseOversampler::maxSections);

    template <typename PathType>
    PathPairRun (const PathType& directPath, const PathType& delayedPath)
        : direct (fixed ? DirectCount : (int) directPath.coefficients.size()),
          delayed (fixed ? DelayedCount : (int) delayedPath.coefficients.size())
    {
        for (int n = 0; n < longest(); ++n)
        {
            const auto i = (size_t) n;
            const bool inDirect = n < direct, inDelayed = n < delayed;
            const float directA = inDirect ? directPath.coefficients[i] : 0.0f;
            const float delayedA = inDelayed ? delayedPath.coefficients[i] : 0.0f;
            a[i] = Float4::of (directA, directA, delayedA, delayedA);
            s[i] = Float4::of (inDirect ? directPath.memories[0][i] : 0.0f, inDirect ? directPath.memories[1][i] : 0.0f,
                               inDelayed ? delayedPath.memories[0][i] : 0.0f,
                               inDelayed ? delayedPath.memories[1][i] : 0.0f);
        }
    }

    // The counts, as compile-time constants where they are fixed.
    int directCount() const noexcept { return fixed ? DirectCount : direct; }
    int delayedCount() const noexcept { return fixed ? DelayedCount : delayed; }
    int common() const noexcept { return std::min (directCount(), delayedCount()); }
    int longest() const noexcept { return std::max (directCount(), delayedCount()); }

    // The framework's cascade on both paths: output = alpha input + memory; memory = input -
    // alpha output. The direct path's input and output in the low half, the delayed path's in
    // the high half.
    Float4 tick (Float4 x) noexcept
    {
        const auto section = [this] (int n, Float4 in)
        {
            const Float4 y = a[(size_t) n] * in + s[(size_t) n];
            s[(size_t) n] = in - a[(size_t) n] * y;
            return y;
        };
        for (int n = 0; n < common(); ++n)
            x = section (n, x);
        if (directCount() == delayedCount())
            return x;

        Float4 rest = x;
        for (int n = common(); n < longest(); ++n)
            rest = section (n, rest);
        return directCount() > delayedCount() ? Float4::lowAndHigh (rest, x) : Float4::lowAndHigh (x, rest);
    }

    // Channel 1's memories are left alone after a mono run.
    template <typename PathType>
    void storeTo (PathType& directPath, PathType& delayedPath, int channels) const noexcept
    {
        for (int n = 0; n < longest(); ++n)
        {
            const auto i = (size_t) n;
            float lanes[4];
            s[i].store (lanes);
            for (size_t c = 0; c < (size_t) channels; ++c)
            {
                if (n < directCount())
                    directPath.memories[c][i] = lanes[c];
                if (n < delayedCount())
                    delayedPath.memories[c][i] = lanes[2 + c];
            }
        }
    }

    int direct, delayed;
    std::array<Float4, capacity> a {}, s {};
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

// Runs body (paths) with the two paths of one direction loaded as a PathPairRun, then writes
// back and snaps the memories of the channels that ran.
template <typename PathType, typename Body>
void runPaths (PathType& directPath, PathType& delayedPath, int channels, Body&& body)
{
    withSectionCounts (directPath.coefficients.size(), delayedPath.coefficients.size(), [&] (auto directCount, auto delayedCount) {
        PathPairRun<decltype (directCount)::value, decltype (delayedCount)::value> paths (directPath, delayedPath);
        body (paths);
        paths.storeTo (directPath, delayedPath, channels);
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

// Both paths take the same input; the direct path gives the even output samples, the delayed
// path the odd ones.
void PolyphaseOversampler::up (Stage& stage, const ChannelPair& in, const ChannelPair& out) noexcept
{
    // The pointers in locals: the paired stores may alias anything in memory, which would make
    // the loop reload them after every store.
    const float* const in0 = in.x0;
    const float* const in1 = in.x1;
    float* const out0 = out.x0;
    float* const out1 = out.x1;
    const int samples = in.samples;
    runPaths (stage.upDirect, stage.upDelayed, in.channels, [&] (auto& paths) {
        in.dispatch ([&] (auto stereo) {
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
void PolyphaseOversampler::down (Stage& stage, const ChannelPair& in, const ChannelPair& out) noexcept
{
    Float2 delay = Float2::of (stage.downDelay[0], stage.downDelay[1]);
    const Float2 half = Float2::broadcast (0.5f);
    runPaths (stage.downDirect, stage.downDelayed, out.channels, [&] (auto& paths) {
        out.dispatch ([&] (auto stereo) {
            constexpr bool both = decltype (stereo)::value;
            for (int i = 0; i < out.samples; ++i)
            {
                const Float4 y = paths.tick (Float4::loadFrames<both> (in.x0, in.x1, 2 * i));
                ((delay + y.low()) * half).storeFrame<both> (out.x0, out.x1, i);
                delay = y.high();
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
