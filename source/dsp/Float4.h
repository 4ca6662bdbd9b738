#pragma once

// Four floats processed as one, for per-sample curves over a block (four successive samples of
// one channel). Every lane operation is the plain IEEE single-precision operation and every
// choice a per-lane select, so a curve written with Float4 gives exactly the results of the same
// curve on each float. SSE on x86-64, NEON on 64-bit ARM, four scalars elsewhere.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define VERANTO_FLOAT4_SSE 1
#elif defined(__ARM_NEON) || defined(__aarch64__) || defined(_M_ARM64)
 #include <arm_neon.h>
 #define VERANTO_FLOAT4_NEON 1
#endif

namespace veranto
{
struct Float4
{
#if VERANTO_FLOAT4_SSE
    __m128 v;
    using Mask = __m128;

    static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 load (const float* x) noexcept { return { _mm_loadu_ps (x) }; }
    void store (float* x) const noexcept { _mm_storeu_ps (x, v); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

    // Per lane a > b, a < b (false wherever a NaN is involved, like the scalar comparisons).
    static Mask greaterThan (Float4 a, Float4 b) noexcept { return _mm_cmpgt_ps (a.v, b.v); }
    static Mask lessThan (Float4 a, Float4 b) noexcept { return _mm_cmplt_ps (a.v, b.v); }
    static Float4 select (Mask m, Float4 ifTrue, Float4 ifFalse) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (m, ifTrue.v), _mm_andnot_ps (m, ifFalse.v)) };
    }
#elif VERANTO_FLOAT4_NEON
    float32x4_t v;
    using Mask = uint32x4_t;

    static Float4 broadcast (float x) noexcept { return { vdupq_n_f32 (x) }; }
    static Float4 load (const float* x) noexcept { return { vld1q_f32 (x) }; }
    void store (float* x) const noexcept { vst1q_f32 (x, v); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { vaddq_f32 (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { vsubq_f32 (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { vmulq_f32 (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { vdivq_f32 (a.v, b.v) }; }

    static Mask greaterThan (Float4 a, Float4 b) noexcept { return vcgtq_f32 (a.v, b.v); }
    static Mask lessThan (Float4 a, Float4 b) noexcept { return vcltq_f32 (a.v, b.v); }
    static Float4 select (Mask m, Float4 ifTrue, Float4 ifFalse) noexcept { return { vbslq_f32 (m, ifTrue.v, ifFalse.v) }; }
#else
    float v[4];
    struct Mask
    {
        bool lane[4];
    };

    static Float4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
    static Float4 load (const float* x) noexcept { return { { x[0], x[1], x[2], x[3] } }; }
    void store (float* x) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            x[i] = v[i];
    }

    template <typename Op>
    static Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x / y; }); }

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
