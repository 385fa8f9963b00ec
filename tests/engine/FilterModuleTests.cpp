/*
 * Tests the two forms of the filter module, legacy and modern, which share one process call and
 * are chosen by filterModern. For the legacy form, updateLegacy turns a frequency and a shape into
 * two one-pole coefficients, which the tests convert back to Hz and compare with worked values.
 * For the modern form, blockStep runs once per block and moves four smoothed parameters towards
 * their targets before the inner filter is designed from them. The tests also follow the flags
 * that decide whether that step glides from the old values or jumps to the new ones.
 */
#include "engine/ExactCompare.h"
#include "engine/FilterModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float rate = 48000.0f;

// Corner in Hz that a one-pole coefficient stands for: c = 1 - exp (-2 pi f / rate).
double cornerOf (float coefficient, float sampleRate)
{
    // Solves the formula above for f. The coefficient must be below 1, since the logarithm has no
    // finite value there.
    return -std::log (1.0 - double (coefficient)) * double (sampleRate) / (2.0 * pi);
}

ParameterSnapshot modernParams (float hpHz, float lpHz)
{
    ParameterSnapshot p;
    p.filterModern = true;
    // Index 3 is the filter's own switch; blockStep treats the module as inactive without it.
    p.moduleOn[3] = true;
    p.filterHpHz = hpHz;
    p.filterLpHz = lpHz;
    return p;
}

FilterModule preparedModule()
{
    FilterModule m;
    m.prepare (rate);
    m.reset();
    return m;
}

void feedNoise (FilterModule& m, const ParameterSnapshot& p, int samples)
{
    // The fixed seed repeats the same sequence on each run. C++ leaves open which of the two noise
    // arguments below is evaluated first, so left and right may swap between compilers; callers
    // should rely only on the state becoming non-zero.
    std::minstd_rand rng (11);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int n = 0; n < samples; ++n)
    {
        float out[2];
        m.process (out, noise (rng), noise (rng), p);
    }
}

bool filterStateIsZero (const ModernFilter& f)
{
    for (const auto& stage : f.state)
        for (const auto& channels : stage)
            if (! exactlyEqual (channels[0], 0.0) || ! exactlyEqual (channels[1], 0.0))
                return false;
    return true;
}
} // namespace

TEST (LegacyFilter, CornersAndGains)
{
    struct Case
    {
        int mode;
        float hz, shapePercent;
        double lowHz, highHz;
        float gain;
    };
    const Case cases[] = {
        { 1, 1000.0f, 0.0f, 534.5, 1870.8, 1.7f },     // Band-pass, I = sqrt 3.5
        { 2, 1200.0f, -100.0f, 1119.0, 1286.9, 2.0f }, // Telephone, I = sqrt 1.15
        { 1, 8000.0f, 100.0f, 3411.2, 18000.0, 1.7f }, // upper corner capped
        { 2, 8000.0f, 100.0f, 5111.0, 12522.0, 2.0f }, // the telephone band stays below the cap
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << c.mode << " at " << c.hz);
        FilterModule m = preparedModule();
        ParameterSnapshot p;
        p.filterMode = c.mode;
        p.legacyFilterHz = c.hz;
        p.legacyFilterShape = c.shapePercent * 0.01f;
        m.updateLegacy (p, rate);
        EXPECT_NEAR (cornerOf (m.legacyLowCornerCoef, rate), c.lowHz, 0.06);
        EXPECT_NEAR (cornerOf (m.legacyHighCornerCoef, rate), c.highHz, 0.6);

        // First sample of an impulse: high-pass at the low corner, low-pass at the high one, then the gain.
        float out[2];
        m.process (out, 1.0f, 0.5f, p);
        // From a cleared state a one-pole low-pass answers an impulse with its coefficient c, and
        // the high-pass made from it answers with 1 - c. For the first row low is 0.0676 and high
        // is 0.2172, so the left output is 1.7 x 0.9324 x 0.2172 = 0.344. The right input is half
        // as large, and so is its result.
        const double low = 1.0 - std::exp (-2.0 * pi * c.lowHz / rate);
        const double high = 1.0 - std::exp (-2.0 * pi * c.highHz / rate);
        EXPECT_NEAR (out[0], c.gain * (1.0 - low) * high, 2e-4);
        EXPECT_NEAR (out[1], 0.5 * c.gain * (1.0 - low) * high, 1e-4);
    }
}

TEST (LegacyFilter, ToneTiltsAroundTheCorner)
{
    for (float hz : { 80.0f, 1000.0f, 12000.0f })
    {
        FilterModule m = preparedModule();
        ParameterSnapshot p;
        p.filterMode = 0;
        p.legacyFilterHz = hz;
        p.legacyFilterShape = 0.0f;
        m.updateLegacy (p, rate);
        // This mode uses the given frequency directly as its one corner and does not spread it
        // into two.
        EXPECT_NEAR (cornerOf (m.legacyLowCornerCoef, rate), hz, 0.01 * hz);

        // Shape 0: the input passes unchanged, sample for sample.
        std::minstd_rand rng (5);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int n = 0; n < 2000; ++n)
        {
            const float l = noise (rng), r = noise (rng);
            float out[2];
            m.process (out, l, r, p);
            ASSERT_EQ (out[0], l);
            ASSERT_EQ (out[1], r);
        }
    }

    // Full shape: DC falls to 1 - 0.8 when brightening and rises to 1 + 0.8 when darkening.
    for (float shape : { 1.0f, -1.0f, 2.0f })
    {
        FilterModule m = preparedModule();
        ParameterSnapshot p;
        // The mode is left at its default, which has to be the tone mode for the expected values
        // to hold.
        p.legacyFilterHz = 1000.0f;
        p.legacyFilterShape = shape;
        m.updateLegacy (p, rate);
        float out[2] = {};
        // At 1000 Hz the one-pole time constant is about 7.6 samples, so 4800 samples leave
        // nothing of the start-up.
        for (int n = 0; n < 4800; ++n)
            m.process (out, 1.0f, -1.0f, p);
        // A shape of 2 is limited to 1, so both give 1 - 0.8 = 0.2 at DC, while -1 gives 1.8. The
        // right channel gets the negated input and must mirror the left, which shows that the two
        // states are separate.
        const float tilt = std::min (std::max (shape, -1.0f), 1.0f) * 0.8f;
        EXPECT_NEAR (out[0], 1.0f - tilt, 1e-5) << shape;
        EXPECT_NEAR (out[1], -(1.0f - tilt), 1e-5) << shape;
    }
}

TEST (FilterModule, BlockStepNeedsModernOnAndConnected)
{
    struct Case
    {
        bool modern, on, connected;
    };
    const Case inactive[] = {
        { false, true, true }, { true, false, true }, { true, true, false }, { false, false, false }
    };
    for (const auto& c : inactive)
    {
        FilterModule m = preparedModule();
        ParameterSnapshot p = modernParams (200.0f, 8000.0f);
        // An active block comes first, so that the flags checked below have to be cleared by the
        // second call and are not merely still at their initial values.
        m.blockStep (p, true, 256, rate);
        ASSERT_TRUE (m.filterActiveLastBlock);
        p.filterModern = c.modern;
        p.moduleOn[3] = c.on;
        m.blockStep (p, c.connected, 256, rate);
        EXPECT_FALSE (m.filterActiveLastBlock);
        EXPECT_FALSE (m.filterSmoothingPrimed);
    }
}

TEST (FilterModule, ReactivationResetsAndJumpsToTargets)
{
    FilterModule m = preparedModule();
    ParameterSnapshot p = modernParams (200.0f, 8000.0f);
    m.blockStep (p, true, 256, rate);
    feedNoise (m, p, 1000);
    ASSERT_FALSE (filterStateIsZero (m.filter));

    // While active, a new target glides ...
    p.filterHpHz = 2000.0f;
    m.blockStep (p, true, 256, rate);
    // One block of 256 samples covers 1 - exp (-256 / 864) = 0.256 of the way, so the corner is
    // near 662 Hz here.
    EXPECT_GT (m.filterParamsSmoothed[0], 200.0);
    EXPECT_LT (m.filterParamsSmoothed[0], 2000.0);
    EXPECT_FALSE (filterStateIsZero (m.filter));

    // ... but after an inactive block the filter starts from silence at the targets.
    m.blockStep (p, false, 256, rate);
    // The targets change while the filter is inactive. A glide from the old values would be heard
    // as a sweep when the filter comes back, so the first active block must take the new ones at
    // once, in the designed corners as well.
    p.filterLpHz = 3000.0f;
    p.filterHpRes = 40.0f;
    m.blockStep (p, true, 256, rate);
    EXPECT_TRUE (filterStateIsZero (m.filter));
    EXPECT_TRUE (m.filterSmoothingPrimed);
    EXPECT_EQ (m.filterParamsSmoothed[0], 2000.0);
    EXPECT_EQ (m.filterParamsSmoothed[1], 3000.0);
    EXPECT_EQ (m.filterParamsSmoothed[2], 40.0);
    EXPECT_EQ (m.filter.cachedHpHz, 2000.0);
    EXPECT_EQ (m.filter.cachedLpHz, 3000.0);
}

TEST (FilterModule, SmoothingHasAnEighteenMillisecondTimeConstant)
{
    // Whatever the block length, 18 ms of blocks leave 1/e of the step.
    for (int blockLength : { 16, 32, 108, 432, 864 })
    {
        SCOPED_TRACE (blockLength);
        FilterModule m = preparedModule();
        ParameterSnapshot p = modernParams (100.0f, 20000.0f);
        m.blockStep (p, true, blockLength, rate);
        ASSERT_EQ (m.filterParamsSmoothed[0], 100.0);

        p.filterHpHz = 1000.0f;
        // The time constant is 0.018 x 48000 = 864 samples, and each length in the list divides it
        // exactly, for example 864 / 32 = 27 blocks. Each block leaves exp (-L / 864) of the
        // distance, and the product over all blocks is 1/e, so the corner ends at 1000 - 331.1 =
        // 668.9 Hz. A length that does not divide 864 would break the expected value.
        const int blocks = 864 / blockLength;
        for (int b = 0; b < blocks; ++b)
            m.blockStep (p, true, blockLength, rate);
        EXPECT_NEAR (m.filterParamsSmoothed[0], 1000.0 - 900.0 / std::exp (1.0), 1e-9);
        EXPECT_EQ (m.lastBlockLength, blockLength);
        EXPECT_NEAR (m.filterParamSmoothing, 1.0 - std::exp (-blockLength / 864.0), 1e-15);
        EXPECT_EQ (m.filter.cachedHpHz, m.filterParamsSmoothed[0]);
    }
}

TEST (FilterModule, SmoothedValuesSnapWhenClose)
{
    FilterModule m = preparedModule();
    ParameterSnapshot p = modernParams (100.0f, 20000.0f);
    m.blockStep (p, true, 480, rate);

    // A step of 2.3e-5 Hz: 1.3e-5 left after one block of 480 samples, below 1e-5 after two.
    p.filterHpHz = 100.00002f;
    // The target is the float nearest to 100.00002, which is about 100.0000229, so the comparison
    // has to start from the stored float and not from the decimal literal.
    const double target = double (p.filterHpHz);
    m.blockStep (p, true, 480, rate);
    EXPECT_NE (m.filterParamsSmoothed[0], target);
    m.blockStep (p, true, 480, rate);
    EXPECT_EQ (m.filterParamsSmoothed[0], target);

    // A large step lands exactly on the target as well.
    p.filterLpHz = 5000.0f;
    p.filterLpRes = 75.0f;
    // The low-pass step of 15000 Hz shrinks to 0.574 of itself per block and falls below 1e-5
    // after about 39 blocks, so 400 leave ample room. Without the snap, the rounded steps need not
    // end exactly on the target.
    for (int b = 0; b < 400; ++b)
        m.blockStep (p, true, 480, rate);
    EXPECT_EQ (m.filterParamsSmoothed[1], 5000.0);
    EXPECT_EQ (m.filterParamsSmoothed[3], 75.0);
}

TEST (FilterModule, FirstUsePrimesWithoutBlockStep)
{
    // On but not connected: the block step stays inactive, the first processed sample primes the filter.
    FilterModule m = preparedModule();
    ParameterSnapshot p = modernParams (300.0f, 6000.0f);
    p.filterHpSlope = 2;
    m.blockStep (p, false, 128, rate);
    float out[2];
    // Priming takes corners and slope straight from the parameters passed to process and sets both
    // flags.
    m.process (out, 0.25f, -0.25f, p);
    EXPECT_TRUE (m.filterSmoothingPrimed);
    EXPECT_TRUE (m.filterActiveLastBlock);
    EXPECT_EQ (m.filterParamsSmoothed[0], 300.0);
    EXPECT_EQ (m.filter.cachedLpHz, 6000.0);
    EXPECT_EQ (m.filter.hp.slopeIndex, 2);
    EXPECT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));
}

TEST (FilterModule, ModernAndLegacyFormsAreIndependent)
{
    FilterModule m = preparedModule();
    ParameterSnapshot p = modernParams (20.0f, 20000.0f);
    p.filterHpSlope = 0;
    p.filterLpSlope = 0;
    m.blockStep (p, true, 64, rate);

    // Modern, wide open: a quiet low sine passes almost untouched.
    float out[2] = {};
    float peak = 0.0f;
    for (int n = 0; n < 4800; ++n)
    {
        // The amplitude of 0.3 stays below the soft knee at 0.65, so the filter remains linear.
        // One period is 48 samples and therefore has a sample exactly on its crest, and the first
        // 2400 samples are left out to let the filter settle.
        const float x = 0.3f * float (std::sin (2.0 * pi * 1000.0 * n / rate));
        m.process (out, x, x, p);
        if (n > 2400)
            peak = std::max (peak, std::abs (out[0]));
    }
    EXPECT_NEAR (peak, 0.3f, 0.003f);
    EXPECT_EQ (m.legacyLowState.left, 0.0f);

    // Legacy leaves the modern filter alone.
    p.filterModern = false;
    p.filterMode = 1;
    m.updateLegacy (p, rate);
    // The impulse below must change the legacy state only; one modern state value is kept to prove
    // it.
    const double stateBefore = m.filter.state[0][0][0];
    m.process (out, 1.0f, 1.0f, p);
    EXPECT_EQ (m.filter.state[0][0][0], stateBefore);
    EXPECT_NE (m.legacyLowState.left, 0.0f);

    m.reset();
    EXPECT_EQ (m.legacyLowState.left, 0.0f);
    EXPECT_EQ (m.legacyHighState.right, 0.0f);
    EXPECT_FALSE (m.filterSmoothingPrimed);
    EXPECT_TRUE (filterStateIsZero (m.filter));
}

TEST (FilterModule, PrepareStartsOver)
{
    FilterModule m = preparedModule();
    ParameterSnapshot p = modernParams (500.0f, 5000.0f);
    m.blockStep (p, true, 100, rate);
    m.prepare (44100.0f);
    EXPECT_EQ (m.filter.sampleRate, 44100.0);
    EXPECT_FALSE (m.filterSmoothingPrimed);
    EXPECT_FALSE (m.filterActiveLastBlock);
    // The smoothing step depends on the rate as well as on the block length, so a length
    // remembered from the old rate must not survive prepare.
    EXPECT_EQ (m.lastBlockLength, 0);
    EXPECT_EQ (m.filter.cachedHpHz, 20.0);
    EXPECT_EQ (m.filter.cachedLpHz, 20000.0);
}
