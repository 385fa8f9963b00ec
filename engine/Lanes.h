/*
 * Wraps small groups of numbers in value types whose operators act on each lane, so a kernel can
 * load, compute and store without naming an instruction set. A macro picks one of two bodies for
 * FloatLanes and DoubleLanes, and both bodies offer the same members. FloatLanes8 and OneLane
 * repeat parts of that interface at widths 8 and 1, so a template can take its lane type as a
 * parameter. The types hold nothing but their lanes, and the plain load and store expect aligned
 * memory where the unaligned forms do not.
 */
#pragma once

// Independent lanes worked on together: four floats or two doubles, one SSE2 instruction per
// operation where the target has SSE2, plain per-lane loops elsewhere. Every lane sees exactly
// the operation that scalar code would do (no fused or reordered arithmetic), so the results
// are bit-identical to processing the lanes one after the other.

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
// Defined as 1 or 0 rather than left undefined, so each body below is chosen with a plain #if.
#define MIRELUNE_LANES_SSE2 1
#else
#define MIRELUNE_LANES_SSE2 0
#endif

// Four float lanes, loaded from and stored to 16-byte aligned arrays of four.
struct FloatLanes
{
#if MIRELUNE_LANES_SSE2
    __m128 v;
    static constexpr int width = 4;

    // An address off a 16-byte boundary can fault here; use loadUnaligned when the alignment is
    // not guaranteed.
    static FloatLanes load (const float* p) noexcept { return { _mm_load_ps (p) }; }
    static FloatLanes loadUnaligned (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void storeUnaligned (float* p) const noexcept { _mm_storeu_ps (p, v); }
    // Ints up to 2^24 in magnitude convert exactly; beyond that they round, so 16777217 becomes
    // 16777216.
    static FloatLanes loadInts (const int* p) noexcept
    {
        return { _mm_cvtepi32_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p))) };
    }
    // Truncated toward zero, stored as ints.
    void storeInts (int* p) const noexcept { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), _mm_cvttps_epi32 (v)); }
    // Toward zero, as floats (lanes within the int range).
    FloatLanes truncated() const noexcept { return { _mm_cvtepi32_ps (_mm_cvttps_epi32 (v)) }; }
    // std::min (a, b) and std::max (a, b) lane by lane, NaN cases included.
    friend FloatLanes min (FloatLanes a, FloatLanes b) noexcept { return { _mm_min_ps (b.v, a.v) }; }
    // The operands are swapped because the instruction returns its second one when either is NaN
    // or both are zeros, and std::max returns a in those cases. With a = 1 and b = NaN the result
    // is 1; with a = NaN and b = 1 it is NaN.
    friend FloatLanes max (FloatLanes a, FloatLanes b) noexcept { return { _mm_max_ps (b.v, a.v) }; }
    // a < b ? x : y lane by lane.
    static FloatLanes selectLess (FloatLanes a, FloatLanes b, FloatLanes x, FloatLanes y) noexcept
    {
        // The comparison fills a lane with all ones or all zeros, and the mask then keeps x or y.
        // A NaN on either side compares false and selects y.
        const __m128 less = _mm_cmplt_ps (a.v, b.v);
        return { _mm_or_ps (_mm_and_ps (less, x.v), _mm_andnot_ps (less, y.v)) };
    }
    // The setr form takes its arguments in memory order, so a lands in lane 0.
    static FloatLanes set (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    void store (float* p) const noexcept { _mm_store_ps (p, v); }
    float first() const noexcept { return _mm_cvtss_f32 (v); }
    // Only the lowest lane can be read out directly, so lane 1 is first copied over it.
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    // Flips the sign bit instead of computing 0 - a, which would turn +0 into +0 rather than -0.
    friend FloatLanes operator- (FloatLanes a) noexcept { return { _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)) }; }
    // -0.0f has just the sign bit set, so and-not with it clears the sign and keeps the other
    // bits.
    friend FloatLanes abs (FloatLanes a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    // IEEE square root is correctly rounded, like division, so the lanes match std::sqrt bit for
    // bit.
    friend FloatLanes sqrt (FloatLanes a) noexcept { return { _mm_sqrt_ps (a.v) }; }

    // Lane moves, no arithmetic.
    static FloatLanes fill (float x) noexcept { return { _mm_set1_ps (x) }; }
    // (a0 b0 a1 b1) and (a2 b2 a3 b3).
    static FloatLanes interleaveLow (FloatLanes a, FloatLanes b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
    static FloatLanes interleaveHigh (FloatLanes a, FloatLanes b) noexcept { return { _mm_unpackhi_ps (a.v, b.v) }; }
    // (a2 a3 a2 a3).
    FloatLanes upperPair() const noexcept { return { _mm_movehl_ps (v, v) }; }
    // (a0 a1 b0 b1) and (a2 a3 b2 b3).
    static FloatLanes lowHalves (FloatLanes a, FloatLanes b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
    // movehl puts the upper half of its second operand first, hence b before a.
    static FloatLanes highHalves (FloatLanes a, FloatLanes b) noexcept { return { _mm_movehl_ps (b.v, a.v) }; }
    // (p0 p1 q0 q1) from two unaligned pairs.
    static FloatLanes loadPairs (const float* p, const float* q) noexcept
    {
        // Each half-load reads exactly two floats, so a pair may sit at the very end of a buffer.
        // The zeroed register only gives the first load something defined to merge into.
        const __m128 low = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p));
        return { _mm_loadh_pi (low, reinterpret_cast<const __m64*> (q)) };
    }
    // (a0 a2 b0 b2) and (a1 a3 b1 b3).
    static FloatLanes evenLanes (FloatLanes a, FloatLanes b) noexcept
    {
        // _MM_SHUFFLE lists its selectors from the highest lane down: the last two choose lanes 0
        // and 2 of a, the first two the same lanes of b.
        return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)) };
    }
    static FloatLanes oddLanes (FloatLanes a, FloatLanes b) noexcept
    {
        return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)) };
    }
#else
    // A plain array needs no more alignment than a float, so the aligned and unaligned forms
    // coincide in this body. Callers still have to keep the 16-byte rule for the SSE2 one.
    float v[4];
    static constexpr int width = 4;

    static FloatLanes load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static FloatLanes loadUnaligned (const float* p) noexcept { return load (p); }
    void storeUnaligned (float* p) const noexcept { store (p); }
    static FloatLanes loadInts (const int* p) noexcept
    {
        FloatLanes r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = static_cast<float> (p[i]);
        return r;
    }
    void storeInts (int* p) const noexcept
    {
        // The cast drops the fraction, so 2.7 gives 2 and -2.7 gives -2. Each lane must fit an
        // int, since the cast is undefined outside that range.
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<int> (v[i]);
    }
    // Going through int loses the sign of a zero result: -0.5 becomes +0, where std::trunc would
    // give -0. The SSE2 body does the same.
    FloatLanes truncated() const noexcept
    {
        FloatLanes r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = static_cast<float> (static_cast<int> (v[i]));
        return r;
    }
    friend FloatLanes min (FloatLanes a, FloatLanes b) noexcept
    {
        // The comparison is written so that a false result returns x, the first argument. That
        // covers NaN and equal values, just as std::min does.
        return apply (a, b, [] (float x, float y) { return y < x ? y : x; });
    }
    friend FloatLanes max (FloatLanes a, FloatLanes b) noexcept
    {
        // Equal values also return x, so the max of -0 and +0 stays -0, in step with the swapped
        // operands of the SSE2 body.
        return apply (a, b, [] (float x, float y) { return x < y ? y : x; });
    }
    static FloatLanes selectLess (FloatLanes a, FloatLanes b, FloatLanes x, FloatLanes y) noexcept
    {
        FloatLanes r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = a.v[i] < b.v[i] ? x.v[i] : y.v[i];
        return r;
    }
    static FloatLanes set (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }
    float first() const noexcept { return v[0]; }
    float second() const noexcept { return v[1]; }

    // Carries the per-lane loop for the arithmetic operators and for min and max. Op receives the
    // lanes of equal index from a and b; unary operations pass a twice and ignore the second
    // argument.
    template <typename Op>
    static FloatLanes apply (FloatLanes a, FloatLanes b, Op op) noexcept
    {
        FloatLanes r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }
    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept
    {
        return apply (a, b, [] (float x, float y) { return x + y; });
    }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept
    {
        return apply (a, b, [] (float x, float y) { return x - y; });
    }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept
    {
        return apply (a, b, [] (float x, float y) { return x * y; });
    }
    friend FloatLanes operator- (FloatLanes a) noexcept
    {
        // Negating the value, not subtracting it from zero, keeps the sign of zero right: +0 gives
        // -0.
        return apply (a, a, [] (float x, float) { return -x; });
    }
    friend FloatLanes abs (FloatLanes a) noexcept
    {
        return apply (a, a, [] (float x, float) { return std::fabs (x); });
    }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept
    {
        return apply (a, b, [] (float x, float y) { return x / y; });
    }
    friend FloatLanes sqrt (FloatLanes a) noexcept
    {
        return apply (a, a, [] (float x, float) { return std::sqrt (x); });
    }

    static FloatLanes fill (float x) noexcept { return { { x, x, x, x } }; }
    static FloatLanes interleaveLow (FloatLanes a, FloatLanes b) noexcept
    {
        return { { a.v[0], b.v[0], a.v[1], b.v[1] } };
    }
    static FloatLanes interleaveHigh (FloatLanes a, FloatLanes b) noexcept
    {
        return { { a.v[2], b.v[2], a.v[3], b.v[3] } };
    }
    FloatLanes upperPair() const noexcept { return { { v[2], v[3], v[2], v[3] } }; }
    static FloatLanes lowHalves (FloatLanes a, FloatLanes b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
    static FloatLanes highHalves (FloatLanes a, FloatLanes b) noexcept
    {
        return { { a.v[2], a.v[3], b.v[2], b.v[3] } };
    }
    static FloatLanes loadPairs (const float* p, const float* q) noexcept { return { { p[0], p[1], q[0], q[1] } }; }
    static FloatLanes evenLanes (FloatLanes a, FloatLanes b) noexcept { return { { a.v[0], a.v[2], b.v[0], b.v[2] } }; }
    static FloatLanes oddLanes (FloatLanes a, FloatLanes b) noexcept { return { { a.v[1], a.v[3], b.v[1], b.v[3] } }; }
#endif

    // Rows of four floats, srcStride apart, become columns, dstStride apart.
    static void transpose (const float* src, int srcStride, float* dst, int dstStride) noexcept
    {
        // All sixteen values are in locals before the first store, so the source and destination
        // may overlap. Strides count floats, not bytes.
        const FloatLanes r0 = loadUnaligned (src), r1 = loadUnaligned (src + srcStride);
        const FloatLanes r2 = loadUnaligned (src + 2 * srcStride), r3 = loadUnaligned (src + 3 * srcStride);
        // With rows a, b, c and d, t0 is (a0 b0 a1 b1) and t1 is (a2 b2 a3 b3); t2 and t3 hold the
        // same lanes of c and d.
        const FloatLanes t0 = interleaveLow (r0, r1), t1 = interleaveHigh (r0, r1);
        const FloatLanes t2 = interleaveLow (r2, r3), t3 = interleaveHigh (r2, r3);
        // Joining the low halves of t0 and t2 gives (a0 b0 c0 d0), the first column; their high
        // halves give the second. t1 and t3 yield columns three and four in the same way.
        lowHalves (t0, t2).storeUnaligned (dst);
        highHalves (t0, t2).storeUnaligned (dst + dstStride);
        lowHalves (t1, t3).storeUnaligned (dst + 2 * dstStride);
        highHalves (t1, t3).storeUnaligned (dst + 3 * dstStride);
    }
};

// One float with the interface of the lane types, for the samples of a run past its last
// whole group of lanes.
struct OneLane
{
    float v;
    // Lets a loop advance by the width of whatever type it was given: 13 samples can run as groups
    // of 8, 4 and 1.
    static constexpr int width = 1;

    static OneLane load (const float* p) noexcept { return { *p }; }
    static OneLane loadUnaligned (const float* p) noexcept { return { *p }; }
    void store (float* p) const noexcept { *p = v; }
    void storeUnaligned (float* p) const noexcept { *p = v; }
    static OneLane fill (float x) noexcept { return { x }; }
    // A one by one block is its own transpose, so a single copy is enough and the strides play no
    // part.
    static void transpose (const float* src, int, float* dst, int) noexcept { *dst = *src; }

    friend OneLane operator+ (OneLane a, OneLane b) noexcept { return { a.v + b.v }; }
    friend OneLane operator- (OneLane a, OneLane b) noexcept { return { a.v - b.v }; }
    friend OneLane operator* (OneLane a, OneLane b) noexcept { return { a.v * b.v }; }
    friend OneLane operator- (OneLane a) noexcept { return { -a.v }; }
};

// Two double lanes, loaded from and stored to 16-byte aligned arrays of two.
struct DoubleLanes
{
#if MIRELUNE_LANES_SSE2
    __m128d v;

    // Needs a 16-byte boundary. There is no unaligned form here, so values from elsewhere enter
    // through set.
    static DoubleLanes load (const double* p) noexcept { return { _mm_load_pd (p) }; }
    static DoubleLanes set (double a, double b) noexcept { return { _mm_setr_pd (a, b) }; }
    void store (double* p) const noexcept { _mm_store_pd (p, v); }
    double first() const noexcept { return _mm_cvtsd_f64 (v); }
    // Moves the upper lane into the lowest position, the one that can be read out as a scalar.
    double second() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
#else
    double v[2];

    static DoubleLanes load (const double* p) noexcept { return { { p[0], p[1] } }; }
    static DoubleLanes set (double a, double b) noexcept { return { { a, b } }; }
    void store (double* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    double first() const noexcept { return v[0]; }
    double second() const noexcept { return v[1]; }

    // Both lanes are spelled out, with one rounding per operation, as the packed instruction does.
    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) noexcept
    {
        return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } };
    }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) noexcept
    {
        return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } };
    }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) noexcept
    {
        return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } };
    }
#endif
};

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Eight float lanes for the wide (AVX2) path: generic vectors, so that the same code becomes two
// SSE operations in a portable function and one AVX operation in a function compiled for AVX2.
// The same interface as FloatLanes' per-lane part; aligned arrays of eight.
struct FloatLanes8
{
    // The vector type has 32-byte alignment by default, and a FloatLanes8 object inherits it.
    typedef float Floats __attribute__ ((vector_size (32)));
    // Has as many lanes as Floats, which both the conversions and the shuffle indices below
    // require.
    typedef int Ints __attribute__ ((vector_size (32)));
    Floats v;
    static constexpr int width = 8;

    // Dereferencing a vector pointer promises the compiler a 32-byte boundary, so p has to be on
    // one; FloatLanes asks for only 16.
    static FloatLanes8 load (const float* p) noexcept { return { *reinterpret_cast<const Floats*> (p) }; }
    static FloatLanes8 loadUnaligned (const float* p) noexcept
    {
        Floats x;
        // Copying bytes promises nothing about alignment, and the fixed size lets the compiler
        // turn it into a plain unaligned move.
        __builtin_memcpy (&x, p, sizeof (x));
        return { x };
    }
    void storeUnaligned (float* p) const noexcept { __builtin_memcpy (p, &v, sizeof (v)); }
    static FloatLanes8 loadInts (const int* p) noexcept
    {
        Ints i;
        __builtin_memcpy (&i, p, sizeof (i));
        return { __builtin_convertvector(i, Floats) };
    }
    void store (float* p) const noexcept { *reinterpret_cast<Floats*> (p) = v; }
    void storeInts (int* p) const noexcept
    {
        // Converts each lane as a cast would, toward zero, so the lanes must lie within the int
        // range.
        const Ints i = __builtin_convertvector(v, Ints);
        __builtin_memcpy (p, &i, sizeof (i));
    }
    FloatLanes8 truncated() const noexcept
    {
        return { __builtin_convertvector(__builtin_convertvector(v, Ints), Floats) };
    }
    // Adding a scalar to a vector applies it to each lane, which spreads x across all eight.
    static FloatLanes8 fill (float x) noexcept { return { Floats {} + x }; }

    friend FloatLanes8 operator+ (FloatLanes8 a, FloatLanes8 b) noexcept { return { a.v + b.v }; }
    friend FloatLanes8 operator- (FloatLanes8 a, FloatLanes8 b) noexcept { return { a.v - b.v }; }
    friend FloatLanes8 operator* (FloatLanes8 a, FloatLanes8 b) noexcept { return { a.v * b.v }; }
    friend FloatLanes8 operator- (FloatLanes8 a) noexcept { return { -a.v }; }
    // A vector comparison gives one mask per lane and the conditional picks by it. A NaN compares
    // false, so a comes through, as in FloatLanes.
    friend FloatLanes8 min (FloatLanes8 a, FloatLanes8 b) noexcept { return { b.v < a.v ? b.v : a.v }; }
    friend FloatLanes8 max (FloatLanes8 a, FloatLanes8 b) noexcept { return { a.v < b.v ? b.v : a.v }; }
    static FloatLanes8 selectLess (FloatLanes8 a, FloatLanes8 b, FloatLanes8 x, FloatLanes8 y) noexcept
    {
        return { a.v < b.v ? x.v : y.v };
    }

    // Rows of eight floats, srcStride apart, become columns, dstStride apart: pairs interleaved,
    // then pairs of pairs, then halves (one instruction each on AVX).
    static void transpose (const float* src, int srcStride, float* dst, int dstStride) noexcept
    {
#if defined(__clang__)
        // Reads and writes alternate in this loop, so src and dst must not overlap.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                dst[j * dstStride + i] = src[i * srcStride + j];
#else
        // r holds the rows, t pairs of rows interleaved, and u the values of four rows grouped by
        // column.
        Floats r[8], t[8], u[8];
        for (int i = 0; i < 8; ++i)
            r[i] = loadUnaligned (src + i * srcStride).v;
        for (int i = 0; i < 8; i += 2)
        {
            // Indices 0 to 7 pick from the first row and 8 to 15 from the second. The shuffle
            // stays within each half of four lanes, so t[i] gets columns 0, 1, 4 and 5, and t[i +
            // 1] gets 2, 3, 6 and 7.
            t[i] = __builtin_shuffle (r[i], r[i + 1], Ints { 0, 8, 1, 9, 4, 12, 5, 13 });
            t[i + 1] = __builtin_shuffle (r[i], r[i + 1], Ints { 2, 10, 3, 11, 6, 14, 7, 15 });
        }
        for (int i = 0; i < 8; i += 4)
        {
            // Moves pairs as units: u[0] becomes column 0 of rows 0 to 3 followed by column 4 of
            // the same rows. u[1], u[2] and u[3] hold columns 1 and 5, 2 and 6, 3 and 7, and u[4]
            // onward repeat this for rows 4 to 7.
            u[i] = __builtin_shuffle (t[i], t[i + 2], Ints { 0, 1, 8, 9, 4, 5, 12, 13 });
            u[i + 1] = __builtin_shuffle (t[i], t[i + 2], Ints { 2, 3, 10, 11, 6, 7, 14, 15 });
            u[i + 2] = __builtin_shuffle (t[i + 1], t[i + 3], Ints { 0, 1, 8, 9, 4, 5, 12, 13 });
            u[i + 3] = __builtin_shuffle (t[i + 1], t[i + 3], Ints { 2, 3, 10, 11, 6, 7, 14, 15 });
        }
        for (int i = 0; i < 4; ++i)
        {
            // The low halves of u[i] and u[i + 4] join rows 0 to 3 with rows 4 to 7 into the full
            // column i.
            FloatLanes8 { __builtin_shuffle (u[i], u[i + 4], Ints { 0, 1, 2, 3, 8, 9, 10, 11 }) }.storeUnaligned (
                dst + i * dstStride);
            // The high halves hold the column four places further on, so i = 1 writes column 5
            // here.
            FloatLanes8 { __builtin_shuffle (u[i], u[i + 4], Ints { 4, 5, 6, 7, 12, 13, 14, 15 }) }.storeUnaligned (
                dst + (i + 4) * dstStride);
        }
#endif
    }
};
#endif
