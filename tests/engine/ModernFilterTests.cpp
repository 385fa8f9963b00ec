/*
 * Tests the modern filter, a high-pass section followed by a low-pass section, each a chain of up
 * to four second-order stages. design limits the corners, fills eight rows of coefficients and
 * starts a fade when a slope changes; processSample then runs the audio and moves that fade along.
 * Many tests never run audio: they evaluate the coefficient rows as a transfer function and
 * compare the magnitude at chosen frequencies. Others process noise or a sine to check the fades,
 * the soft limit and the handling of bad input.
 */
#include "engine/ExactCompare.h"
#include "engine/ModernFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double invSqrt2 = 0.70710678118654752;

std::complex<double> rowResponse (const ModernFilter& f, int row, double hz)
{
    // A row holds b0, b1, b2, a1 and a2, scaled so that a0 is 1, which is why the denominator
    // starts with 1.0. z1 is one sample of delay at the given frequency.
    const double* c = f.coefficients[row];
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * hz / f.sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return (c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2);
}

// Magnitude in dB of the stages that one section's slope uses.
double sectionDb (const ModernFilter& f, int section, double hz)
{
    const int slope = section == 0 ? f.hp.slopeIndex : f.lp.slopeIndex;
    std::complex<double> h = 1.0;
    for (int i = 0; i < ModernFilter::slopeStageCounts[slope]; ++i)
        h *= rowResponse (f, 4 * section + i, hz);
    return 20.0 * std::log10 (std::abs (h));
}

ModernFilter filterAt (double sampleRate)
{
    ModernFilter f;
    f.prepare (sampleRate);
    return f;
}

bool rowsEqual (const ModernFilter& a, const ModernFilter& b, int firstRow)
{
    // Compares the four rows of one section, so firstRow has to be 0 or 4. The match is exact,
    // which works because equal design inputs run through the same arithmetic.
    for (int r = firstRow; r < firstRow + 4; ++r)
        for (int k = 0; k < 5; ++k)
            if (! exactlyEqual (a.coefficients[r][k], b.coefficients[r][k]))
                return false;
    return true;
}
} // namespace

TEST (ModernFilter, ConstructionAndPrepare)
{
    ModernFilter f;
    EXPECT_EQ (f.sampleRate, 48000.0);
    // The slope fade has a time constant of 5 ms, which is 240 samples at 48000 Hz and 220.5 at
    // 44100 Hz.
    EXPECT_DOUBLE_EQ (f.blendCoef, 1.0 - std::exp (-1.0 / 240.0));
    EXPECT_EQ (f.cachedHpHz, 20.0);
    EXPECT_EQ (f.cachedLpHz, 20000.0);
    EXPECT_EQ (f.hp.slopeIndex, 1);
    EXPECT_EQ (f.lp.activeStages, 2);

    f.prepare (44100.0);
    EXPECT_EQ (f.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ (f.blendCoef, 1.0 - std::exp (-1.0 / 220.5));
    // The default 20 kHz low-pass now sits at the 19845 Hz limit: two stages of -3 dB there.
    EXPECT_NEAR (sectionDb (f, 1, 19845.0), -6.0206, 1e-3);
}

TEST (ModernFilter, CornerClamps)
{
    struct Case
    {
        double sampleRate, hpIn, lpIn, hpDesigned, lpDesigned;
    };
    // The high-pass is held between 20 and 17850 Hz. The low-pass is then raised to at least 1.12
    // times the limited high-pass and held at 20000 at most: 1000 x 1.12 = 1120, 17850 x 1.12 =
    // 19992 and 20 x 1.12 = 22.4. The high-pass has to be limited first, or the second limit would
    // start from a value that is not used.
    const Case cases[] = {
        { 48000.0, 1000.0, 500.0, 1000.0, 1120.0 },      { 48000.0, 17850.0, 5000.0, 17850.0, 19992.0 },
        { 48000.0, 30000.0, 30000.0, 17850.0, 20000.0 }, { 48000.0, 5.0, 10.0, 20.0, 22.4 },
        { 48000.0, 100.0, 25000.0, 100.0, 20000.0 },     { 44100.0, 17850.0, 1000.0, 17850.0, 19992.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.hpIn << " / " << c.lpIn);
        ModernFilter f = filterAt (c.sampleRate);
        f.design (0, 0, c.hpIn, c.lpIn, 0.0, 0.0);
        // The cached corners are the values before the limit of 0.45 x rate. At 44100 Hz the last
        // row caches 19992 although its rows are designed at 19845.
        EXPECT_NEAR (f.cachedHpHz, c.hpDesigned, 1e-9);
        EXPECT_NEAR (f.cachedLpHz, c.lpDesigned, 1e-9);

        // The rows sit at that corner unless the 0.45 x rate limit takes over.
        EXPECT_NEAR (sectionDb (f, 0, std::min (c.hpDesigned, 0.45 * c.sampleRate)), -3.0103, 1e-3);
        EXPECT_NEAR (sectionDb (f, 1, std::min (c.lpDesigned, 0.45 * c.sampleRate)), -3.0103, 1e-3);
    }
}

TEST (ModernFilter, CornersAbove19845AreDesignedThereAt44k)
{
    ModernFilter reference = filterAt (44100.0);
    reference.design (1, 1, 20.0, 19845.0, 30.0, 30.0);
    for (double lp : { 19845.5, 19992.0, 20000.0, 25000.0 })
    {
        ModernFilter f = filterAt (44100.0);
        f.design (1, 1, 20.0, lp, 30.0, 30.0);
        EXPECT_TRUE (rowsEqual (f, reference, 4)) << lp;
    }
    ModernFilter f = filterAt (44100.0);
    // The requested 1000 Hz is raised to 19992 by the high-pass and then lowered to 19845, so the
    // low-pass rows match the reference. The high-pass rows differ, which is why the comparison
    // starts at row 4.
    f.design (1, 1, 17850.0, 1000.0, 30.0, 30.0);
    EXPECT_TRUE (rowsEqual (f, reference, 4));
}

TEST (ModernFilter, ResonanceRaisesTheFirstStageOnly)
{
    struct Case
    {
        double resonance, q;
    };
    // Resonance moves Q from 0.7071 to 4 in equal ratios, so 50 % gives the geometric mean, sqrt
    // (0.7071 x 4) = 1.6818, and not the midpoint. Values outside 0 to 100 behave like the nearer
    // end.
    const Case cases[] = {
        { 0.0, invSqrt2 }, { 50.0, 1.6817928305 }, { 100.0, 4.0 }, { 250.0, 4.0 }, { -20.0, invSqrt2 }
    };
    for (const auto& c : cases)
        for (double sr : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (::testing::Message() << c.resonance << " %, " << sr);
            ModernFilter f = filterAt (sr);
            f.design (2, 2, 500.0, 3000.0, c.resonance, c.resonance);
            // A second-order RBJ section has the magnitude Q at its corner.
            EXPECT_NEAR (std::abs (rowResponse (f, 0, 500.0)), c.q, 1e-6);
            EXPECT_NEAR (std::abs (rowResponse (f, 4, 3000.0)), c.q, 1e-6);
            // The later stages stay at the Butterworth value. If resonance applied to each of
            // them, the peaks would multiply: four stages at Q 4 would reach 256 at the corner.
            for (int i = 1; i < 4; ++i)
            {
                EXPECT_NEAR (std::abs (rowResponse (f, i, 500.0)), invSqrt2, 1e-9);
                EXPECT_NEAR (std::abs (rowResponse (f, 4 + i, 3000.0)), invSqrt2, 1e-9);
            }
        }
}

TEST (ModernFilter, ResponseAtCornerAndSlopes)
{
    struct Case
    {
        int slope;
        double dbPerDecade;
    };
    // Each second-order stage adds 40 dB per decade, so 1, 2 and 4 stages give 40, 80 and 160.
    const Case cases[] = { { 0, 40.0 }, { 1, 80.0 }, { 2, 160.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slope);
        ModernFilter f = filterAt (48000.0);
        f.design (c.slope, c.slope, 1000.0, 20000.0, 0.0, 0.0);
        // High-pass at 1 kHz: a decade well below the corner.
        EXPECT_NEAR (sectionDb (f, 0, 100.0) - sectionDb (f, 0, 10.0), c.dbPerDecade, 0.01 * c.dbPerDecade);
        // Each stage contributes -3.01 dB at the corner, so only the single-stage slope reads
        // -3.01 there; two stages would read -6.02.
        if (c.slope == 0)
        {
            EXPECT_NEAR (sectionDb (f, 0, 1000.0), -3.0103, 1e-3);
        }
        EXPECT_NEAR (sectionDb (f, 0, 10000.0), 0.0, 0.05);

        // Low-pass at 30 Hz: a decade well above the corner, far enough from Nyquist.
        f.design (c.slope, c.slope, 20.0, 30.0, 0.0, 0.0);
        EXPECT_NEAR (sectionDb (f, 1, 300.0) - sectionDb (f, 1, 3000.0), c.dbPerDecade, 0.01 * c.dbPerDecade);
    }
    ModernFilter f = filterAt (48000.0);
    f.design (0, 0, 20.0, 5000.0, 0.0, 0.0);
    EXPECT_NEAR (sectionDb (f, 1, 5000.0), -3.0103, 1e-3);
}

TEST (ModernFilter, UnchangedCornerKeepsItsRows)
{
    ModernFilter f = filterAt (48000.0);
    f.design (1, 1, 200.0, 4000.0, 10.0, 10.0);
    f.coefficients[0][0] = 123.0; // a marker that only a redesign would overwrite
    f.coefficients[4][0] = 456.0;
    // Both slopes change here and the markers still have to survive, since a slope only selects
    // how many rows are used. The later calls change one low-pass corner and then one high-pass
    // resonance, and each may rewrite the rows of its own section only.
    f.design (2, 0, 200.0, 4000.0, 10.0, 10.0);
    EXPECT_EQ (f.coefficients[0][0], 123.0);
    EXPECT_EQ (f.coefficients[4][0], 456.0);
    f.design (2, 0, 200.0, 4100.0, 10.0, 10.0);
    EXPECT_EQ (f.coefficients[0][0], 123.0);
    EXPECT_NE (f.coefficients[4][0], 456.0);
    f.design (2, 0, 200.0, 4100.0, 11.0, 10.0);
    EXPECT_NE (f.coefficients[0][0], 123.0);
}

TEST (ModernFilter, SlopeChangeCrossfadesBetweenTaps)
{
    ModernFilter f = filterAt (48000.0);
    f.design (0, 1, 300.0, 20000.0, 0.0, 0.0);
    f.reset();
    ASSERT_EQ (f.hp.activeStages, 1);

    // Leave stale state in stages 1..3, then shrink back to one stage.
    f.design (2, 1, 300.0, 20000.0, 0.0, 0.0);
    std::minstd_rand rng (7);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    // A fade takes about 3869 samples, so 20000 are enough to finish it here and in the next loop.
    for (int n = 0; n < 20000; ++n)
    {
        f.processSample (0, noise (rng));
        f.processSample (1, noise (rng));
    }
    f.design (0, 1, 300.0, 20000.0, 0.0, 0.0);
    for (int n = 0; n < 20000; ++n)
        f.processSample (0, noise (rng));
    // Stages are dropped only inside design, so this repeated call with the same settings is what
    // brings the count down to one.
    f.design (0, 1, 300.0, 20000.0, 0.0, 0.0);
    ASSERT_EQ (f.hp.activeStages, 1);
    // The unused stage still holds old values. Without this check, the test for zeros below could
    // pass even if nothing had been cleared.
    ASSERT_NE (f.state[2][0][0], 0.0);

    // 12 -> 48: four stages at once, the three new ones from zero, fading from tap 1 to tap 4.
    f.design (2, 1, 300.0, 20000.0, 0.0, 0.0);
    EXPECT_EQ (f.hp.activeStages, 4);
    EXPECT_EQ (f.hp.slopeIndex, 2);
    EXPECT_TRUE (f.hp.crossfading);
    for (int c = 0; c < 2; ++c)
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE (exactlyEqual (f.state[i][0][c], 0.0) && exactlyEqual (f.state[i][1][c], 0.0)) << c << " " << i;
    // The fade begins entirely on the old slope, so the change makes no jump in the output.
    EXPECT_EQ (f.hp.tapWeight[0], 1.0);

    // About 5 ms per time constant: within 1e-7 after ln (1e7) x 240 = 3868 samples.
    int fadeSamples = 0;
    double previous = f.hp.tapWeight[2];
    while (f.hp.crossfading && fadeSamples < 10000)
    {
        // The weights advance with channel 0 only: the loops further down finish a fade with that
        // channel alone, and here a stereo pair counts as one step. If channel 1 moved them too,
        // the fade would last half as long.
        f.processSample (0, noise (rng));
        f.processSample (1, noise (rng));
        ++fadeSamples;
        EXPECT_GE (f.hp.tapWeight[2], previous);
        EXPECT_NEAR (f.hp.tapWeight[0] + f.hp.tapWeight[1] + f.hp.tapWeight[2], 1.0, 1e-12);
        previous = f.hp.tapWeight[2];
    }
    EXPECT_NEAR (fadeSamples, 3869, 2);
    EXPECT_EQ (f.hp.tapWeight[2], 1.0);
    EXPECT_EQ (f.hp.tapWeight[0], 0.0);

    // 48 -> 12: the four stages stay while tap 4 is still heard, and go at the first design after.
    f.design (0, 1, 300.0, 20000.0, 0.0, 0.0);
    EXPECT_EQ (f.hp.activeStages, 4);
    // After 2000 samples tap 4 still has a weight of exp (-2000 / 240), about 2.4e-4, so removing
    // its stages now would cut off sound that is still present.
    for (int n = 0; n < 2000; ++n)
        f.processSample (0, 0.0);
    // Asking for the same slope again must neither drop stages nor restart the fade. The 2000
    // samples that follow bring the total to 4000, just past the 3869 needed.
    f.design (0, 1, 300.0, 20000.0, 0.0, 0.0);
    EXPECT_EQ (f.hp.activeStages, 4);
    EXPECT_TRUE (f.hp.crossfading);
    for (int n = 0; n < 2000; ++n)
        f.processSample (0, 0.0);
    EXPECT_FALSE (f.hp.crossfading);
    EXPECT_EQ (f.hp.activeStages, 4);
    f.design (0, 1, 300.0, 20000.0, 0.0, 0.0);
    EXPECT_EQ (f.hp.activeStages, 1);
}

TEST (ModernFilter, FadeOutputIsTheWeightedTapSum)
{
    // Half-way through a fade the section output lies between the two slopes' outputs.
    ModernFilter fading = filterAt (48000.0);
    fading.design (0, 1, 1000.0, 20000.0, 0.0, 0.0);
    fading.reset();
    fading.design (2, 1, 1000.0, 20000.0, 0.0, 0.0);
    fading.hp.tapWeight[0] = 0.25;
    fading.hp.tapWeight[2] = 0.75;
    // The copies are taken after the fade is set up and before any sample runs, so all three share
    // the same cleared state. Each may process one sample only, because that call changes the
    // state the others would have to match.
    ModernFilter one = fading, four = fading;
    one.hp.crossfading = four.hp.crossfading = false;
    one.hp.slopeIndex = 0;
    const double x = 0.3;
    EXPECT_NEAR (fading.processSection (0, 0, x),
                 0.25 * one.processSection (0, 0, x) + 0.75 * four.processSection (0, 0, x), 1e-15);
}

TEST (ModernFilter, SoftKnee)
{
    struct Case
    {
        double in, out;
    };
    const Case cases[] = {
        { 0.0, 0.0 }, { 0.5, 0.5 }, { -0.65, -0.65 }, { 10.0, 0.8 }, { -10.0, -0.8 }, { 1e12, 0.8 }
    };
    for (const auto& c : cases)
        EXPECT_NEAR (ModernFilter::softKnee (c.in), c.out, 1e-12) << c.in;
    EXPECT_LE (ModernFilter::softKnee (10.0), 0.8);
    // Up to 0.65 the curve is the identity; above it the output is 0.65 + 0.15 x tanh ((y - 0.65)
    // / 0.15). An input of 0.8 lies one knee width above, so it gives 0.65 + 0.15 x 0.7616 =
    // 0.7642.
    EXPECT_NEAR (ModernFilter::softKnee (0.65 + 0.15), 0.65 + 0.15 * std::tanh (1.0), 1e-12);

    // Continuous and monotonic across the knee.
    double previous = ModernFilter::softKnee (0.6);
    for (double y = 0.6; y < 3.0; y += 1e-4)
    {
        const double k = ModernFilter::softKnee (y);
        ASSERT_GE (k, previous);
        // The slope of the curve is 1 below the knee and falls from 1 above it, so an input step
        // of 1e-4 can raise the output by no more than that; the extra 1 % allows for rounding.
        ASSERT_LT (k - previous, 1.01e-4);
        previous = k;
    }

    // Through the whole filter: loud noise never leaves +-0.8.
    ModernFilter f = filterAt (48000.0);
    f.design (0, 0, 400.0, 1500.0, 100.0, 100.0);
    std::minstd_rand rng (3);
    std::uniform_real_distribution<double> noise (-50.0, 50.0);
    double peak = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        peak = std::max (peak, std::abs (f.processSample (0, noise (rng))));
        peak = std::max (peak, std::abs (f.processSample (1, noise (rng))));
    }
    EXPECT_LE (peak, 0.8);
    // The peak must also come close to the limit, or a filter that merely made everything quiet
    // would pass.
    EXPECT_GT (peak, 0.75);
}

TEST (ModernFilter, NonFiniteInputCountsAsZero)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };
    for (double b : bad)
    {
        ModernFilter withBad = filterAt (48000.0);
        ModernFilter withZero = filterAt (48000.0);
        withBad.design (1, 2, 100.0, 5000.0, 40.0, 60.0);
        withZero.design (1, 2, 100.0, 5000.0, 40.0, 60.0);
        for (int n = 0; n < 200; ++n)
        {
            const double x = std::sin (n * 0.1) * 0.5;
            // A bad value replaces samples 3, 20, 37 and so on, 12 times in 200. Comparing with a
            // twin that receives zeros at the same places checks more than a finite result: the
            // state has to move on exactly as it does for a zero, so the samples after each bad
            // one agree too.
            const double inBad = (n % 17 == 3) ? b : x;
            const double inZero = (n % 17 == 3) ? 0.0 : x;
            for (int c = 0; c < 2; ++c)
            {
                const double yb = withBad.processSample (c, inBad);
                ASSERT_EQ (yb, withZero.processSample (c, inZero)) << n;
                ASSERT_TRUE (std::isfinite (yb));
            }
        }
    }
}

TEST (ModernFilter, ResetSettlesOnTheSlope)
{
    ModernFilter f = filterAt (48000.0);
    f.design (2, 0, 100.0, 5000.0, 0.0, 0.0);
    // From the default slope 1 both sections start a fade, and 100 samples are far too few to end
    // it.
    for (int n = 0; n < 100; ++n)
        f.processSample (0, 0.5);
    ASSERT_TRUE (f.hp.crossfading);
    // reset does not wait for the fade or for another design: the weights go straight to the
    // chosen taps and the stage counts to 4 and 1.
    f.reset();
    EXPECT_FALSE (f.hp.crossfading);
    EXPECT_FALSE (f.lp.crossfading);
    EXPECT_EQ (f.hp.activeStages, 4);
    EXPECT_EQ (f.lp.activeStages, 1);
    EXPECT_EQ (f.hp.tapWeight[2], 1.0);
    EXPECT_EQ (f.hp.tapWeight[1], 0.0);
    EXPECT_EQ (f.lp.tapWeight[0], 1.0);
    for (const auto& stage : f.state)
        for (const auto& channels : stage)
            EXPECT_TRUE (exactlyEqual (channels[0], 0.0) && exactlyEqual (channels[1], 0.0));
}
