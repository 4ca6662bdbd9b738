#pragma once

#include "dsp/Float4.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace veranto
{
/** The two paths of one direction of a half-band polyphase doubling (PolyphaseOversampler), held
    for a run of samples: side by side in Float4 lanes (0-1: the direct path's two channels, 2-3:
    the delayed path's), so that a section of each path runs in one operation. The sections both
    paths have run together; the longer path's further sections run on its half, the other half
    idle (coefficient 0, output unused). Each lane does exactly the framework's allpass
    arithmetic. DirectCount and DelayedCount are the paths' section counts, fixed at compile time
    so that the whole cascade stays in registers (0: the paths' own counts, for designs without a
    loop of their own). PathType has coefficients (one per section) and memories[channel][section].
*/
template <int DirectCount, int DelayedCount>
class AllpassPathPair
{
public:
    // The most sections a path may have when the counts are not fixed.
    static constexpr int maxSections = 12;
    static constexpr bool fixed = DirectCount > 0 && DelayedCount > 0;
    static constexpr size_t capacity = (size_t) (fixed ? std::max (DirectCount, DelayedCount) : maxSections);

    template <typename PathType>
    AllpassPathPair (const PathType& directPath, const PathType& delayedPath)
        : direct (fixed ? DirectCount : (int) directPath.coefficients.size())
        , delayed (fixed ? DelayedCount : (int) delayedPath.coefficients.size())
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

private:
    int direct, delayed;
    std::array<Float4, capacity> a {}, s {};
};
} // namespace veranto
