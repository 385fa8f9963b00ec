/*
 * Exercises the distortion and the doubler directly, reading their public state as well as their
 * output. Each test builds a parameter snapshot, passes it to update() and then calls process()
 * one stereo sample at a time. The distortion tests separate the shaping curve from the DC blocker
 * behind it, then check the two together. The doubler tests measure delay times by the position of
 * an impulse's echo, and follow the time smoothing and the LFO, which moves through its own
 * advanceLfo() call.
 */
#include "engine/Distortion.h"
#include "engine/Doubler.h"
#include "engine/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
//==============================================================================
// Distortion

ParameterSnapshot driveSnapshot (int driveMode, float drive)
{
    // Only the two drive fields are set; the rest of the snapshot keeps its defaults.
    ParameterSnapshot p;
    p.driveMode = driveMode;
    p.drive = drive;
    return p;
}

TEST (Distortion, GainsFollowDriveAndCharacter)
{
    struct Case
    {
        int mode;
        float drive, pre, post;
    };
    // The pre-gain grows linearly with drive and the post-gain is 1 / sqrt (pre). For character 0
    // the slope is 5, so a drive of 0.25 gives 1 + 5 * 0.25 = 2.25 before the curve and 1 / 1.5
    // after it.
    const Case cases[] = {
        { 0, 0.0f, 1.0f, 1.0f },          { 1, 0.0f, 1.0f, 1.0f },
        { 2, 0.0f, 1.0f, 1.0f },          { 0, 1.0f, 6.0f, 0.40824829f },  // 1 / sqrt 6
        { 1, 1.0f, 17.0f, 0.24253563f },                                   // 1 / sqrt 17
        { 2, 1.0f, 36.0f, 1.0f / 6.0f },  { 7, 1.0f, 36.0f, 1.0f / 6.0f }, // unknown characters are Fuzz
        { -1, 1.0f, 36.0f, 1.0f / 6.0f }, { 0, 0.25f, 2.25f, 1.0f / 1.5f },
    };
    for (const auto& c : cases)
    {
        Distortion d;
        d.update (driveSnapshot (c.mode, c.drive));
        EXPECT_FLOAT_EQ (d.drivePreGain, c.pre) << "mode " << c.mode << " drive " << c.drive;
        EXPECT_FLOAT_EQ (d.drivePostGain, c.post) << "mode " << c.mode << " drive " << c.drive;
    }
}

// The curve alone: a DC follower that never moves leaves the shaped sample untouched.
float shapeOnly (Distortion& d, float x, int mode)
{
    // Both assignments matter: a zero coefficient stops the follower from moving, and a cleared
    // state means nothing is subtracted. The gains are left alone, so update() has to run before
    // this helper.
    d.dcBlockCoef = 0.0f;
    d.dcBlockState = {};
    float out[2];
    d.process (out, x, -x, mode);
    return out[0];
}

TEST (Distortion, CurvesAtDriveZero)
{
    struct Case
    {
        int mode;
        float x, expected;
    };
    // At drive 0 both gains are 1, so the expected numbers are the bare curves. Warm at 0.5 gives
    // 0.5 / sqrt (1.25), about 0.447.
    const Case cases[] = {
        { 0, 0.5f, 0.5f / std::sqrt (1.25f) }, // Warm: x / sqrt (x^2 + 1)
        { 0, -3.0f, -3.0f / std::sqrt (10.0f) },
        { 0, 0.0f, 0.0f },
        { 1, 0.5f, 0.45028234f }, // Crunch is asymmetric
        { 1, -0.5f, -0.40900110f },
        { 1, 2.0f, 0.79951851f },
        { 1, -2.0f, -0.72018714f },
        { 2, 0.5f, 0.5f }, // Fuzz clips at 0.8
        { 2, 0.9f, 0.8f },
        { 2, -5.0f, -0.8f },
    };
    for (const auto& c : cases)
    {
        Distortion d;
        d.update (driveSnapshot (c.mode, 0.0f));
        EXPECT_FLOAT_EQ (shapeOnly (d, c.x, c.mode), c.expected) << "mode " << c.mode << " x " << c.x;
    }
}

TEST (Distortion, FullFuzzNeverExceedsItsBoundBeforeTheBlocker)
{
    Distortion d;
    d.update (driveSnapshot (2, 1.0f));
    float peak = 0.0f;
    // Sweeps -4 to 4 in steps of 0.01. With a pre-gain of 36 the clip at 0.8 is reached from about
    // 0.022, so nearly the whole sweep sits on the limit, which the post-gain of 1 / 6 scales to
    // about 0.133.
    for (int i = -400; i <= 400; ++i)
        peak = std::max (peak, std::fabs (shapeOnly (d, static_cast<float> (i) * 0.01f, 2)));
    EXPECT_FLOAT_EQ (peak, 0.8f / 6.0f);
}

TEST (Distortion, ConstantInputDecaysToZero)
{
    for (int mode = 0; mode <= 2; ++mode)
    {
        Distortion d;
        d.prepare (48000.0f);
        // The coefficient is 1 - exp (-2 pi * 20 / 48000), a time constant of about 382 samples.
        // The 48000 samples below span roughly 125 of those.
        EXPECT_NEAR (d.dcBlockCoef, 0.0026145699f, 3.0e-8f); // 20 Hz at 48 kHz
        d.update (driveSnapshot (mode, 0.5f));
        d.reset();

        float first[2] = {}, out[2] = {};
        // The follower starts at zero after reset(), so the first sample comes through almost
        // whole. This shows that the later silence comes from the blocker and not from a curve
        // that outputs nothing.
        d.process (first, 0.4f, -0.3f, mode);
        for (int i = 1; i < 48000; ++i)
            d.process (out, 0.4f, -0.3f, mode);

        EXPECT_GT (std::fabs (first[0]), 0.1f) << "mode " << mode;
        EXPECT_GT (std::fabs (first[1]), 0.1f) << "mode " << mode;
        EXPECT_LT (std::fabs (out[0]), 1.0e-5f) << "mode " << mode;
        EXPECT_LT (std::fabs (out[1]), 1.0e-5f) << "mode " << mode;

        // By now the follower holds the settled level of the shaped signal, so reset() has
        // something to clear.
        d.reset();
        EXPECT_EQ (d.dcBlockState.left, 0.0f);
        EXPECT_EQ (d.dcBlockState.right, 0.0f);
    }
}

//==============================================================================
// Doubler

ParameterSnapshot doublerSnapshot (int mode, float spread, float leftMs, float rightMs)
{
    ParameterSnapshot p;
    p.doubleMode = mode;
    p.spread = spread;
    // Marks the two times as usable. When it is false, the doubler falls back to defaults that
    // depend on the mode.
    p.doublerTimesValid = true;
    p.doubleLeftMs = leftMs;
    p.doubleRightMs = rightMs;
    return p;
}

// prepare() comes first because it sizes the delay lines that process() needs. The caller owns the
// result.
std::unique_ptr<Doubler> preparedDoubler (const ParameterSnapshot& p, float sampleRate)
{
    auto d = std::make_unique<Doubler>();
    d->prepare (sampleRate);
    d->update (p, sampleRate);
    return d;
}

// Sample index of the largest output on each channel after an impulse on both inputs.
std::array<int, 2> echoPositions (Doubler& d, const ParameterSnapshot& p, float sampleRate, int n)
{
    // Stays at -1 for a channel that never produces output, which cannot match a real echo
    // position.
    std::array<int, 2> at { -1, -1 };
    float best[2] = {};
    for (int i = 0; i < n; ++i)
    {
        float out[2];
        d.process (out, i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, p, sampleRate);
        for (size_t c = 0; c < 2; ++c)
            if (std::fabs (out[c]) > best[c])
            {
                best[c] = std::fabs (out[c]);
                at[c] = i;
            }
    }
    return at;
}

TEST (Doubler, PrepareSizesTheLines)
{
    // Both lengths equal 80 ms plus four samples: 48000 * 0.08 + 4 = 3844 and 44100 * 0.08 + 4 =
    // 3532.
    const struct
    {
        float sampleRate;
        int length;
    } cases[] = { { 48000.0f, 3844 }, { 44100.0f, 3532 } };
    for (const auto& c : cases)
    {
        Doubler d;
        d.prepare (c.sampleRate);
        EXPECT_EQ (d.doublerLines[0].size(), c.length);
        EXPECT_EQ (d.doublerLines[1].size(), c.length);
    }
}

TEST (Doubler, BaseTimesAndDepth)
{
    struct Case
    {
        bool valid;
        int mode;
        float spread, leftMs, rightMs;
        float phasor[2];
        int left, right; // echo positions at 48 kHz
    };
    // Delay is base time plus spread times mode depth times the phasor value, at 48 samples per
    // millisecond. Mode 2 at spread 0.5 with the right phasor at 1 gives 30 + 0.5 * 7 = 33.5 ms,
    // or 1608 samples. The left channel follows phasor entry 0 and the right one entry 1.
    const Case cases[] = {
        { true, 0, 0.0f, 16.0f, 21.0f, { 0.0f, 1.0f }, 768, 1008 }, // spread 0: the parameter times
        { true, 2, 0.0f, 50.0f, 10.0f, { 0.0f, 1.0f }, 2400, 480 },
        { false, 0, 0.0f, 40.0f, 40.0f, { 0.0f, 1.0f }, 768, 1008 },  // no times: Tight defaults
        { false, 1, 0.0f, 40.0f, 40.0f, { 0.0f, 1.0f }, 1104, 1344 }, // others: 23 and 28 ms
        { true, 0, 1.0f, 20.0f, 30.0f, { 1.0f, 0.0f }, 1032, 1440 },  // left on the sine: +1.5 ms
        { true, 1, 1.0f, 20.0f, 30.0f, { 1.0f, 0.0f }, 1200, 1440 },  // +5 ms
        { true, 2, 1.0f, 20.0f, 30.0f, { 1.0f, 0.0f }, 1296, 1440 },  // +7 ms
        { true, 2, 1.0f, 20.0f, 30.0f, { 0.0f, -1.0f }, 960, 1104 },  // right on the cosine: -7 ms
        { true, 2, 0.5f, 20.0f, 30.0f, { 0.0f, 1.0f }, 960, 1608 },   // half depth: +3.5 ms
        { true, 2, 1.0f, 50.0f, 50.0f, { 1.0f, 0.0f }, 2736, 2400 },  // longest read, 57 ms
    };
    for (const auto& c : cases)
    {
        ParameterSnapshot p = doublerSnapshot (c.mode, c.spread, c.leftMs, c.rightMs);
        p.doublerTimesValid = c.valid;
        auto d = preparedDoubler (p, 48000.0f);
        // The phasor is set by hand and advanceLfo() is never called here, so the modulation holds
        // still and each echo lands on one fixed sample.
        d->lfoPhasor[0] = c.phasor[0];
        d->lfoPhasor[1] = c.phasor[1];
        // 3000 samples are enough to include the longest expected echo, at 2736.
        const auto at = echoPositions (*d, p, 48000.0f, 3000);
        EXPECT_EQ (at[0], c.left) << "mode " << c.mode << " spread " << c.spread << " valid " << c.valid;
        EXPECT_EQ (at[1], c.right) << "mode " << c.mode << " spread " << c.spread << " valid " << c.valid;
    }
}

TEST (Doubler, OutputIsWetOnly)
{
    const ParameterSnapshot p = doublerSnapshot (0, 0.0f, 16.0f, 21.0f);
    auto d = preparedDoubler (p, 48000.0f);
    float out[2];
    // The shortest delay here is 768 samples, so any output on the first sample could only be the
    // dry input leaking through.
    d->process (out, 1.0f, -1.0f, p, 48000.0f);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.0f);
}

// Runs silence, because only the smoothed left base time is of interest, and returns its value
// after the last sample.
float runBaseLeft (Doubler& d, const ParameterSnapshot& p, int samples)
{
    float out[2];
    for (int i = 0; i < samples; ++i)
        d.process (out, 0.0f, 0.0f, p, 48000.0f);
    return d.doublerMsSmoothed[0];
}

TEST (Doubler, BaseTimeGlidesThenRestartsAfterIdle)
{
    ParameterSnapshot p = doublerSnapshot (0, 0.35f, 10.0f, 21.0f);
    auto d = preparedDoubler (p, 48000.0f);
    EXPECT_EQ (runBaseLeft (*d, p, 1), 10.0f); // the first sample jumps to the parameter

    p.doubleLeftMs = 50.0f;
    const float after = runBaseLeft (*d, p, 1000);
    // One-pole smoothing with a time constant of about 1000 samples at 48 kHz: from 10 ms towards
    // 50 ms it reaches roughly 35.3 ms.
    EXPECT_NEAR ((after - 10.0f) / 40.0f, 1.0f - std::exp (-1.0f), 0.002f); // about 63 %

    // Idle past the tail: the next run starts from the parameter, not from the glide.
    p.doubleLeftMs = 12.0f;
    d->markIdle();
    EXPECT_EQ (runBaseLeft (*d, p, 1), 12.0f);

    p.doubleLeftMs = 30.0f;
    // reset() restarts the smoothing just as markIdle() does. Otherwise the value would still be
    // close to 12 after one sample.
    d->reset();
    EXPECT_EQ (runBaseLeft (*d, p, 1), 30.0f);
}

TEST (Doubler, ResetClearsLinesButNotTheLfo)
{
    const ParameterSnapshot p = doublerSnapshot (2, 1.0f, 16.0f, 21.0f);
    auto d = preparedDoubler (p, 48000.0f);
    float out[2];
    // 5000 samples are more than the line length of 3844, so the whole buffer has been written
    // before the reset. The renormalisation counter has wrapped once and stands at 904, which
    // makes keeping it a real check.
    for (int i = 0; i < 5000; ++i)
    {
        d->advanceLfo();
        d->process (out, 0.5f, 0.5f, p, 48000.0f);
    }
    const float s = d->lfoPhasor[0];
    const int counter = d->lfoRenormCounter;

    d->reset();
    EXPECT_EQ (d->lfoPhasor[0], s);
    EXPECT_EQ (d->lfoRenormCounter, counter);
    // With the times no longer primed, the next processed sample jumps to the parameter times
    // instead of gliding.
    EXPECT_FALSE (d->doublerTimesPrimed);
    for (const auto& line : d->doublerLines)
    {
        EXPECT_EQ (line.writeIndex, 0);
        EXPECT_TRUE (
            std::all_of (line.buffer.begin(), line.buffer.end(), [] (float x) { return exactlyEqual (x, 0.0f); }));
    }
}

// The slow rate of 0.17 Hz covers modes 0 and 1 and the unknown mode 5, while mode 2 uses 0.65 Hz.
// The tail is 100 ms in samples, longer than the 57 ms longest read. No prepare() is needed, since
// update() works without the delay lines.
TEST (Doubler, UpdateSetsRateAndTail)
{
    struct Case
    {
        int mode;
        float sampleRate, rateHz;
        int64_t tail;
    };
    const Case cases[] = {
        { 0, 48000.0f, 0.17f, 4800 },
        { 1, 44100.0f, 0.17f, 4410 },
        { 2, 96000.0f, 0.65f, 9600 },
        { 5, 48000.0f, 0.17f, 4800 },
    };
    for (const auto& c : cases)
    {
        Doubler d;
        d.update (doublerSnapshot (c.mode, 0.35f, 16.0f, 21.0f), c.sampleRate);
        const double step =
            2.0 * 3.14159265358979323846 * static_cast<double> (c.rateHz) / static_cast<double> (c.sampleRate);
        // The increment is a rotation by one sample's angle, held as sine and cosine. The sine is
        // tiny, about 2.2e-5 at 0.17 Hz and 48 kHz, so it gets a much tighter limit than the
        // cosine, where float spacing just below 1 is already about 6e-8.
        EXPECT_NEAR (static_cast<double> (d.lfoIncrement[0]), std::sin (step), 1.0e-9);
        EXPECT_NEAR (static_cast<double> (d.lfoIncrement[1]), std::cos (step), 1.0e-7);
        EXPECT_EQ (d.tailLength, c.tail);
    }
}

TEST (Doubler, LfoFollowsTheRateAndStaysOnTheUnitCircle)
{
    Doubler d;
    d.update (doublerSnapshot (2, 1.0f, 16.0f, 21.0f), 48000.0f);

    const double step = 2.0 * 3.14159265358979323846 * 0.65 / 48000.0;
    double worstRadius = 0.0, worstPhase = 0.0;
    // About seven minutes of audio at 48 kHz, with more than 4800 renormalisations, so a radius
    // error that built up would have time to show.
    for (int64_t n = 1; n <= 20000000; ++n)
    {
        d.advanceLfo();
        const double s = d.lfoPhasor[0], c = d.lfoPhasor[1];
        worstRadius = std::max (worstRadius, std::fabs (std::sqrt (s * s + c * c) - 1.0));
        // The phase is compared over the first 4.2 seconds only. Rounding in the float increment
        // makes the phase error grow with time, and renormalising corrects the radius but not the
        // angle.
        if (n <= 200000)
            worstPhase = std::max (worstPhase, std::fabs (s - std::sin (static_cast<double> (n) * step)));
        // Pins the interval: the counter reaches 4095, and the 4096th call renormalises and sets
        // it back to 0.
        if (n == 4095 || n == 4096)
        {
            EXPECT_EQ (d.lfoRenormCounter, n == 4095 ? 4095 : 0);
        }
    }
    // Rounding drifts the radius between renormalisations but never lets it accumulate.
    EXPECT_LT (worstRadius, 1.0e-4);
    EXPECT_LT (worstPhase, 2.0e-3); // first three periods
}
} // namespace
