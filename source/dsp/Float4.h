/*
 * Wraps four single-precision lanes in one type with the same interface on three back ends chosen
 * at compile time: SSE intrinsics, NEON intrinsics, or a plain array of four floats. Callers
 * either fill it with four successive samples through load and store, or treat it as two Float2
 * halves, built with fromHalves and read back with low and high. loadFrames and storeFrames
 * convert between two channel buffers and the frame layout, in which lanes 0-1 hold frame j and
 * lanes 2-3 hold frame j + 1. greaterThan and lessThan produce a Mask whose form differs per back
 * end, and select is the only function here that reads it.
 */
#pragma once

// Four floats processed as one: four successive samples of one channel for per-sample curves
// over a block, or two channel pairs (Float2 halves: lanes 0-1 and 2-3) for filters that run two
// sections of a cascade, or two paths, side by side. Every lane operation is the plain IEEE
// single-precision operation and every choice a per-lane select, so arithmetic written with
// Float4 gives exactly the results of the same arithmetic on each float. SSE on x86-64, NEON on
// 64-bit ARM, four scalars elsewhere.

#include "dsp/Float2.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
# include <emmintrin.h>
// The tests match Float2's exactly, so both types always use the same back end; fromHalves, low
// and high pass the register or fields straight between them and depend on that.
# define VERANTO_FLOAT4_SSE 1
#elif defined(__ARM_NEON) || defined(__aarch64__) || defined(_M_ARM64)
# include <arm_neon.h>
# define VERANTO_FLOAT4_NEON 1
#endif

namespace veranto
{
struct Float4
{
#if VERANTO_FLOAT4_SSE
    __m128 v;
    using Mask = __m128;

    static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static Float4 load (const float* x) noexcept { return { _mm_loadu_ps (x) }; }
    void store (float* x) const noexcept { _mm_storeu_ps (x, v); }

    // _mm_movelh_ps puts lanes 0-1 of low into lanes 0-1 and lanes 0-1 of high into lanes 2-3; the
    // don't-care lanes 2-3 of each Float2 are dropped.
    static Float4 fromHalves (Float2 low, Float2 high) noexcept { return { _mm_movelh_ps (low.v, high.v) }; }
    // Hands the whole register to Float2, whose lanes 2-3 are don't-cares, so no shuffle is
    // needed.
    Float2 low() const noexcept { return { v }; }
    // _mm_movehl_ps (v, v) moves lanes 2-3 down into lanes 0-1.
    Float2 high() const noexcept { return { _mm_movehl_ps (v, v) }; }
    // Lanes 0-1 of a, lanes 2-3 of b.
    static Float4 lowAndHigh (Float4 a, Float4 b) noexcept
    {
        // _MM_SHUFFLE (3, 2, 1, 0) takes the two low result lanes from a's indices 0 and 1 and the
        // two high ones from b's indices 2 and 3.
        return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)) };
    }

    // Frames j and j + 1 of two channels (channel 1 silent for one) as the low and high halves.
    template <bool stereo>
    static Float4 loadFrames (const float* x0, const float* x1, int j) noexcept
    {
        // Reads two floats, x0[j] and x0[j + 1], into lanes 0-1 with zeros above, so j + 1 must be
        // a valid index; for stereo, lanes 2-3 become x1[j] and x1[j + 1].
        __m128 both = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (x0 + j));
        if constexpr (stereo)
            both = _mm_loadh_pi (both, reinterpret_cast<const __m64*> (x1 + j));
        // Indices 3, 1, 2, 0 turn {x0[j], x0[j+1], x1[j], x1[j+1]} into {x0[j], x1[j], x0[j+1],
        // x1[j+1]}; for mono, lanes 1 and 3 stay zero.
        return { _mm_shuffle_ps (both, both, _MM_SHUFFLE (3, 1, 2, 0)) };
    }

    // The low half into frame j and the high half into frame j + 1 of two channels, or of
    // channel 0 alone.
    template <bool stereo>
    void storeFrames (float* x0, float* x1, int j) const noexcept
    {
        // The same shuffle undoes the interleave: {v0, v1, v2, v3} becomes {v0, v2, v1, v3}, so
        // the low pair is channel 0's two samples and the high pair is channel 1's.
        const __m128 byChannel = _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 1, 2, 0));
        _mm_storel_pi (reinterpret_cast<__m64*> (x0 + j), byChannel);
        if constexpr (stereo)
            _mm_storeh_pi (reinterpret_cast<__m64*> (x1 + j), byChannel);
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

    // Per lane a > b, a < b (false wherever a NaN is involved, like the scalar comparisons).
    static Mask greaterThan (Float4 a, Float4 b) noexcept { return _mm_cmpgt_ps (a.v, b.v); }
    static Mask lessThan (Float4 a, Float4 b) noexcept { return _mm_cmplt_ps (a.v, b.v); }
    // SSE comparison masks are all ones or all zeros in each lane, so and, andnot and or take each
    // lane whole from ifTrue or ifFalse.
    static Float4 select (Mask m, Float4 ifTrue, Float4 ifFalse) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (m, ifTrue.v), _mm_andnot_ps (m, ifFalse.v)) };
    }
#elif VERANTO_FLOAT4_NEON
    float32x4_t v;
    using Mask = uint32x4_t;

    static Float4 broadcast (float x) noexcept { return { vdupq_n_f32 (x) }; }
    static Float4 of (float a, float b, float c, float d) noexcept
    {
        const float lanes[4] = { a, b, c, d };
        return load (lanes);
    }
    static Float4 load (const float* x) noexcept { return { vld1q_f32 (x) }; }
    void store (float* x) const noexcept { vst1q_f32 (x, v); }

    static Float4 fromHalves (Float2 low, Float2 high) noexcept { return { vcombine_f32 (low.v, high.v) }; }
    Float2 low() const noexcept { return { vget_low_f32 (v) }; }
    Float2 high() const noexcept { return { vget_high_f32 (v) }; }
    static Float4 lowAndHigh (Float4 a, Float4 b) noexcept
    {
        return { vcombine_f32 (vget_low_f32 (a.v), vget_high_f32 (b.v)) };
    }

    template <bool stereo>
    static Float4 loadFrames (const float* x0, const float* x1, int j) noexcept
    {
        const float32x2_t first = vld1_f32 (x0 + j);
        // Only the chosen operand of ?: is evaluated, so x1 is never read for mono, and the zero
        // half leaves silence in lanes 1 and 3.
        const float32x2_t second = stereo ? vld1_f32 (x1 + j) : vdup_n_f32 (0.0f);
        // vzip_f32 pairs {x0[j], x0[j+1]} with {x1[j], x1[j+1]} into {x0[j], x1[j]} and {x0[j+1],
        // x1[j+1]}, the same lane layout as the SSE path.
        const float32x2x2_t frames = vzip_f32 (first, second);
        return { vcombine_f32 (frames.val[0], frames.val[1]) };
    }

    template <bool stereo>
    void storeFrames (float* x0, float* x1, int j) const noexcept
    {
        // Zipping {v0, v1} with {v2, v3} gives {v0, v2} for channel 0 and {v1, v3} for channel 1.
        const float32x2x2_t channels = vzip_f32 (vget_low_f32 (v), vget_high_f32 (v));
        vst1_f32 (x0 + j, channels.val[0]);
        if constexpr (stereo)
            vst1_f32 (x1 + j, channels.val[1]);
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { vaddq_f32 (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { vsubq_f32 (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { vmulq_f32 (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { vdivq_f32 (a.v, b.v) }; }

    static Mask greaterThan (Float4 a, Float4 b) noexcept { return vcgtq_f32 (a.v, b.v); }
    static Mask lessThan (Float4 a, Float4 b) noexcept { return vcltq_f32 (a.v, b.v); }
    static Float4 select (Mask m, Float4 ifTrue, Float4 ifFalse) noexcept
    {
        return { vbslq_f32 (m, ifTrue.v, ifFalse.v) };
    }
#else
    float v[4];
    // One bool per lane takes the place of the vector back ends' bit masks.
    struct Mask
    {
        bool lane[4];
    };

    static Float4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
    static Float4 of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static Float4 load (const float* x) noexcept { return { { x[0], x[1], x[2], x[3] } }; }
    void store (float* x) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            x[i] = v[i];
    }

    static Float4 fromHalves (Float2 low, Float2 high) noexcept { return { { low.a, low.b, high.a, high.b } }; }
    Float2 low() const noexcept { return { v[0], v[1] }; }
    Float2 high() const noexcept { return { v[2], v[3] }; }
    static Float4 lowAndHigh (Float4 a, Float4 b) noexcept { return { { a.v[0], a.v[1], b.v[2], b.v[3] } }; }

    template <bool stereo>
    static Float4 loadFrames (const float* x0, const float* x1, int j) noexcept
    {
        // Mono leaves lanes 1 and 3 at zero and never reads x1.
        return { { x0[j], stereo ? x1[j] : 0.0f, x0[j + 1], stereo ? x1[j + 1] : 0.0f } };
    }

    template <bool stereo>
    void storeFrames (float* x0, float* x1, int j) const noexcept
    {
        x0[j] = v[0];
        x0[j + 1] = v[2];
        if constexpr (stereo)
        {
            x1[j] = v[1];
            x1[j + 1] = v[3];
        }
    }

    // Applies op lane by lane; the four arithmetic operators below build on it.
    template <typename Op>
    static Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x + y; });
    }
    friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x - y; });
    }
    friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x * y; });
    }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x / y; });
    }

    static Mask greaterThan (Float4 a, Float4 b) noexcept
    {
        return { { a.v[0] > b.v[0], a.v[1] > b.v[1], a.v[2] > b.v[2], a.v[3] > b.v[3] } };
    }
    static Mask lessThan (Float4 a, Float4 b) noexcept
    {
        return { { a.v[0] < b.v[0], a.v[1] < b.v[1], a.v[2] < b.v[2], a.v[3] < b.v[3] } };
    }
    static Float4 select (Mask m, Float4 ifTrue, Float4 ifFalse) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = m.lane[i] ? ifTrue.v[i] : ifFalse.v[i];
        return r;
    }
#endif
};
} // namespace veranto
