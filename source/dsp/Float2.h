#pragma once

// Two floats processed as one: channel 0 and channel 1 of a stereo filter pair. Every lane
// operation is the plain IEEE single-precision operation, so a pair of filters run through
// Float2 gives exactly the results of the two filters run one by one; the pair costs half the
// instructions. SSE on x86-64, NEON on 64-bit ARM, two scalars elsewhere.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
# include <emmintrin.h>
# define VERANTO_FLOAT2_SSE 1
#elif defined(__ARM_NEON) || defined(__aarch64__) || defined(_M_ARM64)
# include <arm_neon.h>
# define VERANTO_FLOAT2_NEON 1
#endif

namespace veranto
{
struct Float2
{
#if VERANTO_FLOAT2_SSE
    __m128 v; // lanes 0 and 1; lanes 2 and 3 carry zeros or don't-cares

    static Float2 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float2 of (float a, float b) noexcept { return { _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)) }; }
    static Float2 load (const float* a, const float* b) noexcept
    {
        return { _mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)) };
    }
    float first() const noexcept { return _mm_cvtss_f32 (v); }
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend Float2 operator+ (Float2 a, Float2 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float2 operator- (Float2 a, Float2 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float2 operator* (Float2 a, Float2 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
#elif VERANTO_FLOAT2_NEON
    float32x2_t v;

    static Float2 broadcast (float x) noexcept { return { vdup_n_f32 (x) }; }
    static Float2 of (float a, float b) noexcept { return { vset_lane_f32 (b, vdup_n_f32 (a), 1) }; }
    static Float2 load (const float* a, const float* b) noexcept { return of (*a, *b); }
    float first() const noexcept { return vget_lane_f32 (v, 0); }
    float second() const noexcept { return vget_lane_f32 (v, 1); }

    friend Float2 operator+ (Float2 a, Float2 b) noexcept { return { vadd_f32 (a.v, b.v) }; }
    friend Float2 operator- (Float2 a, Float2 b) noexcept { return { vsub_f32 (a.v, b.v) }; }
    friend Float2 operator* (Float2 a, Float2 b) noexcept { return { vmul_f32 (a.v, b.v) }; }
#else
    float a, b;

    static Float2 broadcast (float x) noexcept { return { x, x }; }
    static Float2 of (float x, float y) noexcept { return { x, y }; }
    static Float2 load (const float* x, const float* y) noexcept { return { *x, *y }; }
    float first() const noexcept { return a; }
    float second() const noexcept { return b; }

    friend Float2 operator+ (Float2 x, Float2 y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend Float2 operator- (Float2 x, Float2 y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend Float2 operator* (Float2 x, Float2 y) noexcept { return { x.a * y.a, x.b * y.b }; }
#endif

    void store (float* a, float* b) const noexcept
    {
        *a = first();
        *b = second();
    }

    // Sample j of two channels, or of channel 0 alone with silence in the second lane.
    template <bool stereo>
    static Float2 loadFrame (const float* x0, const float* x1, int j) noexcept
    {
        if constexpr (stereo)
            return load (x0 + j, x1 + j);
        else
            return of (x0[j], 0.0f);
    }

    // Back into sample j of two channels, or of channel 0 alone.
    template <bool stereo>
    void storeFrame (float* x0, float* x1, int j) const noexcept
    {
        if constexpr (stereo)
            store (x0 + j, x1 + j);
        else
            x0[j] = first();
    }
};
} // namespace veranto
