/*
 * Tests a pair of delays from the bottom up: the ring buffer, the delay time formula, the
 * per-block updates and then the sound, sample by sample. The Rig shows the full order of calls:
 * prepare sizes the lines, reset empties them, updateVoicing, updateTimes and
 * updateFeedbackFilters set up the block, and process follows once per sample and delay. Settings
 * come from the per-delay entries when delaySettingsValid is set, otherwise from the short and
 * long fields. Many signal tests send in an impulse and look for the first non-zero output, so
 * echo positions are exact sample counts.
 */
#include "engine/DelayLine.h"
#include "engine/DelayModule.h"
#include "engine/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
//==============================================================================
// DelayLine

DelayLine rampLine (int length, int samplesWritten)
{
    // The i-th write stores the value i, so a read at delay d should give samplesWritten + 1 - d,
    // and the value itself tells how old the sample is. prepare has to come first, as it gives the
    // line its length.
    DelayLine line;
    line.prepare (length);
    for (int i = 1; i <= samplesWritten; ++i)
        line.write (static_cast<float> (i));
    return line;
}

TEST (DelayLine, InterpolatedReadClampsAndInterpolates)
{
    // N = 16, 40 samples written (wrapped twice): the last written value is 40.
    const DelayLine line = rampLine (16, 40);

    // The line now holds 25 to 40. Delay 2.25 lies a quarter of the way from 39 to 38, which is
    // 38.75. The upper limit is N - 2 = 14 because interpolation needs one sample that is older
    // still. NaN reads one back, as zero does.
    struct Case
    {
        float delay;
        float expected;
    };
    const Case cases[] = {
        { 1.0f, 40.0f },    { 0.0f, 40.0f }, // 0 or less reads one back
        { -3.5f, 40.0f },   { std::nanf (""), 40.0f }, { 2.0f, 39.0f },
        { 2.25f, 38.75f },  { 5.5f, 35.5f },           { 14.0f, 27.0f }, // N - 2
        { 15.0f, 27.0f },                                                // beyond: N - 2
        { 1000.0f, 27.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (line.readInterpolated (c.delay), c.expected) << "delay " << c.delay;
}

TEST (DelayLine, InterpolatesAcrossTheWrapPoint)
{
    // 19 writes into 16 samples: writeIndex 3, index 15 holds 16 and index 0 holds 17.
    const DelayLine line = rampLine (16, 19);
    // Delay 3 is index 0 and delay 4 is index 15, so 3.5 blends 17 and 16 across the seam. Delay
    // 13.75 falls between 7 at index 6 and 6 at index 5, away from it.
    ASSERT_EQ (line.writeIndex, 3);
    EXPECT_FLOAT_EQ (line.readInterpolated (3.5f), 16.5f);
    EXPECT_FLOAT_EQ (line.readInterpolated (3.25f), 16.75f);
    EXPECT_FLOAT_EQ (line.readInterpolated (13.75f), 6.25f);
}

TEST (DelayLine, IntegerReadClampsToOneAndNMinusOne)
{
    const DelayLine line = rampLine (16, 40);
    struct Case
    {
        int delay;
        float expected;
    };
    // With no neighbour to blend, the limit is N - 1 = 15, one further than for the interpolated
    // read: 41 - 15 = 26.
    const Case cases[] = { { 1, 40.0f }, { 0, 40.0f }, { -7, 40.0f }, { 3, 38.0f }, { 15, 26.0f }, { 99, 26.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (line.readInteger (c.delay), c.expected) << "delay " << c.delay;
}

TEST (DelayLine, ClearZeroesSamplesAndPosition)
{
    // 21 writes leave the write position at 5, so its return to 0 is visible. The length has to
    // survive the clearing.
    DelayLine line = rampLine (16, 21);
    line.clear();
    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_EQ (line.size(), 16);
    for (float s : line.buffer)
        EXPECT_EQ (s, 0.0f);
}

//==============================================================================
// Delay time

TEST (DelayTime, SyncTimeAndFeel)
{
    struct Case
    {
        int mode, division, feel;
        float timeMs, bpm, sampleRate, expected;
    };
    // A beat at 120 BPM is 0.5 s, or 24000 samples at 48 kHz. Division 4 is one beat, and each
    // step up or down doubles or halves it within 0 to 6. Feel multiplies by 1.5 for dotted and
    // 2/3 for triplet, in Time mode too: 250 ms is 12000 samples, dotted 18000.
    const Case cases[] = {
        { 1, 4, 1, 0.0f, 120.0f, 48000.0f, 36000.0f }, // 1/4 dotted at 120 BPM
        { 1, 4, 0, 0.0f, 120.0f, 48000.0f, 24000.0f },
        { 1, 4, 2, 0.0f, 120.0f, 48000.0f, 16000.0f }, // triplet
        { 1, 3, 2, 0.0f, 90.0f, 44100.0f, 0.6666667f * 0.5f * (60.0f / 90.0f) * 44100.0f },
        { 1, 0, 0, 0.0f, 120.0f, 48000.0f, 1500.0f },  // 1/64
        { 1, 6, 0, 0.0f, 120.0f, 48000.0f, 96000.0f }, // 1/1
        { 1, -2, 0, 0.0f, 120.0f, 48000.0f, 1500.0f }, // division clamped
        { 1, 11, 0, 0.0f, 120.0f, 48000.0f, 96000.0f },
        { 2, 4, 0, 0.0f, 60.0f, 48000.0f, 48000.0f },    // any non-zero mode syncs
        { 0, 4, 0, 250.0f, 120.0f, 48000.0f, 12000.0f }, // Time mode ignores the tempo
        { 0, 4, 1, 250.0f, 77.0f, 48000.0f, 18000.0f },
        { 0, 4, 2, 300.0f, 120.0f, 96000.0f, 19200.0f },
        { 0, 4, 5, 100.0f, 120.0f, 44100.0f, 4410.0f }, // unknown feel is straight
    };
    for (const auto& c : cases)
    {
        DelaySettings s;
        s.mode = c.mode;
        s.division = c.division;
        s.feel = c.feel;
        s.timeMs = c.timeMs;
        EXPECT_FLOAT_EQ (DelayModule::delayTimeInSamples (s, c.bpm, c.sampleRate), c.expected)
            << "mode " << c.mode << " division " << c.division << " feel " << c.feel;
    }
}

//==============================================================================
// Block steps

ParameterSnapshot modernSnapshot (int voicing, int spatial, float feedback)
{
    // With delaySettingsValid set, the entries in p.delay take the place of the short and long
    // fields. Both delays get the same values here, and tests that need them to differ change one
    // afterwards.
    ParameterSnapshot p;
    p.delaySettingsValid = true;
    for (auto& d : p.delay)
    {
        d.voicing = voicing;
        d.spatial = spatial;
        d.feedback = feedback;
        d.mode = 1;
        d.division = 2; // 1/16: 6000 samples at 120 BPM, 48 kHz
    }
    return p;
}

// A module ready to process, together with its own copy of the snapshot. The copy matters because
// the updates write the resolved values back into it, as ModernSettingsOverrideTheLegacyFields
// checks.
struct Rig
{
    Rig (const ParameterSnapshot& snapshot, float rate, float bpm = 120.0f) : params (snapshot), sampleRate (rate)
    {
        // Tests that look only at delay time targets call updateVoicing and updateTimes on a
        // module that isn't prepared. The whole sequence runs here because process follows.
        delays->prepare (sampleRate);
        delays->reset();
        delays->updateVoicing (params, sampleRate);
        delays->updateTimes (params, bpm, sampleRate);
        delays->updateFeedbackFilters (sampleRate);
    }

    // Runs delay m for n samples at a fixed delay time; the input is an impulse at sample 0.
    std::vector<std::array<float, 2>> impulse (int m, int n, double delaySamples, float left, float right)
    {
        // The delay time is handed straight to process in place of the target from updateTimes.
        // The module keeps its state between calls, so a second run on the same m carries on from
        // the first unless reset comes between.
        std::vector<std::array<float, 2>> out (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
        {
            float y[2];
            delays->process (m, y, i == 0 ? left : 0.0f, i == 0 ? right : 0.0f, delaySamples, params, sampleRate);
            out[static_cast<size_t> (i)] = { y[0], y[1] };
        }
        return out;
    }

    std::unique_ptr<DelayModule> delays = std::make_unique<DelayModule>();
    ParameterSnapshot params;
    float sampleRate;
};

TEST (DelayModule, PrepareSizesEveryLine)
{
    // Both lengths are 18.1 seconds plus 4 samples: 864000 + 4800 + 4 at 48 kHz and 793800 + 4410
    // + 4 at 44.1 kHz.
    const struct
    {
        float sampleRate;
        int length;
    } cases[] = { { 48000.0f, 868804 }, { 44100.0f, 798214 } };
    for (const auto& c : cases)
    {
        DelayModule delays;
        delays.prepare (c.sampleRate);
        for (const auto& line : delays.delayLines)
        {
            EXPECT_EQ (line.left.size(), c.length);
            EXPECT_EQ (line.right.size(), c.length);
        }
    }
}

TEST (DelayModule, ModernSettingsOverrideTheLegacyFields)
{
    // Entry 0 goes to the short fields and entry 1 to the long ones. Feedback is limited to
    // 0..0.75, so 0.9 arrives as 0.75 and -0.2 as 0.
    ParameterSnapshot p = modernSnapshot (2, 0, 0.9f);
    p.delay[1].voicing = 7;
    p.delay[1].feedback = -0.2f;
    p.delay[1].feed = 0.4f;
    Rig rig (p, 48000.0f);

    EXPECT_EQ (rig.params.shortTone, 2);
    EXPECT_EQ (rig.params.longTone, 3); // clamped to 0..3
    EXPECT_FLOAT_EQ (rig.params.shortFeedback, 0.75f);
    EXPECT_FLOAT_EQ (rig.params.longFeedback, 0.0f);
    EXPECT_FLOAT_EQ (rig.params.longFeed, 0.4f);
    EXPECT_EQ (rig.delays->voicing[0].cachedVoicing, 2);
    EXPECT_EQ (rig.delays->voicing[1].cachedVoicing, 3);
}

TEST (DelayModule, LegacyTimeTargets)
{
    struct Case
    {
        int shortNote, shortModifier, longNote, longModifier;
        float slapMs, bpm;
        float expected[2];
    };
    // shortNote 0 takes its time from slapMs, and the modifier still applies: 95 ms is 4560
    // samples, and 100 ms dotted is 7200. Equal note numbers mean different lengths for the two
    // delays: at 120 BPM, 1 is 6000 samples for the short one and 24000 for the long one. longNote
    // 5 acts like 2: two beats at 60 BPM are 96000 samples, dotted 144000.
    const Case cases[] = {
        { 0, 0, 1, 0, 95.0f, 120.0f, { 4560.0f, 24000.0f } }, // the construction defaults
        { 0, 1, 0, 0, 100.0f, 120.0f, { 7200.0f, 12000.0f } },
        { 1, 0, 2, 0, 95.0f, 120.0f, { 6000.0f, 48000.0f } },
        { 2, 2, 5, 1, 95.0f, 60.0f, { 16000.0f, 144000.0f } },
    };
    for (const auto& c : cases)
    {
        ParameterSnapshot p;
        p.shortNote = c.shortNote;
        p.shortModifier = c.shortModifier;
        p.longNote = c.longNote;
        p.longModifier = c.longModifier;
        p.slapMs = c.slapMs;
        DelayModule delays;
        delays.updateVoicing (p, 48000.0f);
        delays.updateTimes (p, c.bpm, 48000.0f);
        EXPECT_FLOAT_EQ (delays.delayTimeTarget[0], c.expected[0]) << "shortNote " << c.shortNote;
        EXPECT_FLOAT_EQ (delays.delayTimeTarget[1], c.expected[1]) << "longNote " << c.longNote;
    }
}

TEST (DelayModule, TargetsClampToOneSampleAndEighteenSeconds)
{
    ParameterSnapshot p = modernSnapshot (1, 0, 0.25f);
    // Time mode sets the two extremes directly. The upper limit of 18 * 48000 = 864000 samples
    // stays below the prepared line length of 868804.
    p.delay[0].mode = 0;
    p.delay[0].timeMs = 0.0f;
    p.delay[1].mode = 0;
    p.delay[1].timeMs = 30000.0f;
    DelayModule delays;
    delays.updateVoicing (p, 48000.0f);
    delays.updateTimes (p, 120.0f, 48000.0f);
    EXPECT_EQ (delays.delayTimeTarget[0], 1.0f);
    EXPECT_EQ (delays.delayTimeTarget[1], 864000.0f);
}

TEST (DelayModule, TailLengths)
{
    // 1/16 at 120 BPM and 48 kHz: t = 6000 samples; 0.1 s = 4800; the Stereo offset is 336.
    struct Case
    {
        int spatial;
        float feedback;
        int64_t expected;
    };
    // The repeat count is the smallest n for which feedback to the power n is at most one
    // millionth: 0.5^20 is 9.5e-7 while 0.5^19 is still 1.9e-6, hence 20. In Ping-Pong a signal
    // returns to the same side after two delay times, so the repeat period doubles and the first
    // pass is counted separately.
    const Case cases[] = {
        { 2, 0.75f, 49 * 6000 + 4800 },                                   // Mono: 49 repeats
        { 2, 0.9f, 49 * 6000 + 4800 },                                    // feedback clamped to 0.75
        { 2, 0.5f, 20 * 6000 + 4800 },          { 2, 0.0f, 6000 + 4800 }, // no feedback: one repeat
        { 0, 0.75f, 49 * (6000 + 336) + 4800 },                           // Stereo: the right line's period
        { 0, 0.0f, 6000 + 336 + 4800 },         { 1, 0.75f, 6000 + 4800 + 49 * 2 * 6000 }, // Ping-Pong
        { 1, 0.0f, 6000 + 4800 + 2 * 6000 },
    };
    for (const auto& c : cases)
    {
        Rig rig (modernSnapshot (1, c.spatial, c.feedback), 48000.0f);
        for (int m = 0; m < 2; ++m)
        {
            EXPECT_EQ (rig.delays->delayTimeTarget[m], 6000.0f);
            EXPECT_EQ (rig.delays->tailLength[m], c.expected) << "spatial " << c.spatial << " feedback " << c.feedback;
        }
    }
}

TEST (DelayModule, LegacyTailLengths)
{
    // Construction defaults: Delay 1 4560 samples at 8 % (6 repeats), Delay 2 24000 at 25 %
    // (10 repeats), both Stereo-style; "Mirel Long" turns a legacy delay into a ping-pong.
    ParameterSnapshot p;
    Rig rig (p, 48000.0f);
    // 0.08^6 is about 2.6e-7 and 0.25^10 about 9.5e-7, the first powers below one millionth, which
    // gives the 6 and 10 repeats.
    EXPECT_EQ (rig.delays->tailLength[0], 6 * (4560 + 336) + 4800);
    EXPECT_EQ (rig.delays->tailLength[1], 10 * (24000 + 336) + 4800);

    ParameterSnapshot longVoicing;
    longVoicing.longTone = 3;
    Rig pingPong (longVoicing, 48000.0f);
    EXPECT_EQ (pingPong.delays->tailLength[1], 24000 + 4800 + 10 * 2 * 24000);
}

//==============================================================================
// Per sample

int firstNonZero (const std::vector<std::array<float, 2>>& out, int channel, int from = 0)
{
    // The comparison with zero is exact, so even the faintest filter ringing counts as sound. -1
    // means the channel stays silent from the given index on.
    for (size_t i = static_cast<size_t> (from); i < out.size(); ++i)
        if (! exactlyEqual (out[i][static_cast<size_t> (channel)], 0.0f))
            return static_cast<int> (i);
    return -1;
}

// Onsets are sample indices for a delay of 1000. In Stereo the right side comes 7 ms later: 336
// samples at 48 kHz and 672 at 96 kHz.
struct EchoCase
{
    int voicing;
    int spatial;
    float sampleRate;
    int leftOnset, rightOnset;
};

// Readable case names in the test log.
void PrintTo (const EchoCase& c, std::ostream* os)
{
    *os << "voicing " << c.voicing << ", spatial " << c.spatial << ", " << c.sampleRate << " Hz";
}

class DelayEchoes : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P (DelayEchoes, FirstEchoPositions)
{
    const auto c = GetParam();
    Rig rig (modernSnapshot (c.voicing, c.spatial, 0.5f), c.sampleRate);
    for (int m = 0; m < 2; ++m)
    {
        // Both inputs get the impulse, so both sides have an onset from their own input even
        // without any crossing.
        const auto out = rig.impulse (m, 3000, 1000.0, 1.0f, 1.0f);
        EXPECT_EQ (firstNonZero (out, 0), c.leftOnset) << "delay " << m;
        EXPECT_EQ (firstNonZero (out, 1), c.rightOnset) << "delay " << m;
    }
}

INSTANTIATE_TEST_SUITE_P (
    StereoAndMono, DelayEchoes,
    ::testing::Values (EchoCase { 0, 0, 48000.0f, 1000, 1336 }, EchoCase { 1, 0, 48000.0f, 1000, 1336 },
                       EchoCase { 2, 0, 48000.0f, 1000, 1336 }, EchoCase { 3, 0, 48000.0f, 1000, 1336 },
                       EchoCase { 1, 0, 96000.0f, 1000, 1672 },
                       EchoCase { 0, 1, 48000.0f, 1000, 1000 }, // "Original" ignores ping-pong
                       EchoCase { 0, 2, 48000.0f, 1000, 1000 }, EchoCase { 1, 2, 48000.0f, 1000, 1000 },
                       EchoCase { 3, 2, 48000.0f, 1000, 1000 }));

TEST (DelayModule, MonoGivesIdenticalChannels)
{
    for (int v = 1; v <= 3; ++v)
    {
        Rig rig (modernSnapshot (v, 2, 0.6f), 48000.0f);
        // The inputs differ, so equal outputs show that the two sides were mixed. The flag below
        // keeps the test from passing on silence.
        const auto out = rig.impulse (1, 5000, 700.0, 1.0f, -0.25f);
        bool any = false;
        for (const auto& y : out)
        {
            ASSERT_EQ (y[0], y[1]) << "voicing " << v;
            any = any || ! exactlyEqual (y[0], 0.0f);
        }
        EXPECT_TRUE (any);
    }
}

TEST (DelayModule, PingPongAlternatesSides)
{
    const int d = 4800;
    for (int v = 1; v <= 3; ++v)
    {
        Rig rig (modernSnapshot (v, 1, 0.6f), 48000.0f);
        // The impulse goes to the left input alone. The run covers three passes and 500 samples
        // more: left at 4800, right at 9600 and left again at 14400.
        const auto out = rig.impulse (0, 3 * d + 500, d, 1.0f, 0.0f);

        EXPECT_EQ (firstNonZero (out, 0), d) << "voicing " << v;
        EXPECT_EQ (firstNonZero (out, 1), 2 * d) << "voicing " << v;

        // The first echo's filter ringing has died away by many orders before the third pass.
        float firstPeak = 0.0f;
        for (int i = d; i < d + 500; ++i)
            firstPeak = std::max (firstPeak, std::fabs (out[static_cast<size_t> (i)][0]));
        // A search for any non-zero sample would stop at leftover ringing from the first echo, so
        // the third onset is the first sample above a tiny share of that echo's peak.
        int thirdOnset = -1;
        for (int i = 2 * d; i < 3 * d + 500 && thirdOnset < 0; ++i)
            if (std::fabs (out[static_cast<size_t> (i)][0]) > 1.0e-12f * firstPeak)
                thirdOnset = i;
        EXPECT_EQ (thirdOnset, 3 * d) << "voicing " << v;
    }
}

TEST (DelayModule, LegacyDelaysPingPongOnlyInTheLongVoicing)
{
    // Without delay settings there is no Stereo offset; voicing 3 runs ping-pong.
    for (int v = 1; v <= 3; ++v)
    {
        ParameterSnapshot p;
        p.longTone = v;
        Rig rig (p, 48000.0f);
        // With the left input alone, the right channel stays silent in voicings 1 and 2, hence the
        // -1. In voicing 3 the echo crosses over and arrives there after a second pass, at 2000.
        const auto out = rig.impulse (1, 2500, 1000.0, 1.0f, 0.0f);
        EXPECT_EQ (firstNonZero (out, 0), 1000) << "voicing " << v;
        EXPECT_EQ (firstNonZero (out, 1), v == 3 ? 2000 : -1) << "voicing " << v;
    }
}

TEST (DelayModule, FeedbackZeroGivesASingleEcho)
{
    for (int v = 0; v <= 3; ++v)
    {
        Rig rig (modernSnapshot (v, 2, 0.0f), 48000.0f);
        const auto out = rig.impulse (0, 2600, 1000.0, 1.0f, 1.0f);
        EXPECT_EQ (firstNonZero (out, 0), 1000);
        // A second repeat would arrive at 2000; only the first echo's decaying ringing may remain.
        float first = 0.0f, later = 0.0f;
        for (int i = 1000; i < 1100; ++i)
            first = std::max (first, std::fabs (out[static_cast<size_t> (i)][0]));
        for (int i = 2000; i < 2600; ++i)
            later = std::max (later, std::fabs (out[static_cast<size_t> (i)][0]));
        // Voicing 0 passes the first echo unfiltered, so after that one sample the output has to
        // be exactly zero. The other voicings may ring on, but below one percent of the first
        // peak.
        if (v == 0)
        {
            EXPECT_EQ (firstNonZero (out, 0, 1001), -1);
        }
        EXPECT_LT (later, 0.01f * first) << "voicing " << v;
    }
}

TEST (DelayModule, ModernFeedbackAboveTheLimitActsAsTheLimit)
{
    for (int v = 0; v <= 3; ++v)
    {
        Rig limited (modernSnapshot (v, 0, 0.75f), 48000.0f);
        Rig over (modernSnapshot (v, 0, 0.95f), 48000.0f);
        // A run of 6000 samples has room for eleven left echoes, from 500 to 5500, so a difference
        // in feedback would grow with each pass. The outputs are compared for exact equality.
        const auto a = limited.impulse (0, 6000, 500.0, 1.0f, 0.5f);
        const auto b = over.impulse (0, 6000, 500.0, 1.0f, 0.5f);
        EXPECT_EQ (a, b) << "voicing " << v;
        EXPECT_EQ (limited.delays->tailLength[0], over.delays->tailLength[0]);
    }
}

// High-frequency share of one echo: energy of the first difference over the energy.
float brightness (const std::vector<std::array<float, 2>>& out, int from, int to)
{
    // A constant signal gives 0 and one that alternates between 1 and -1 gives 4, since each
    // difference is 2 and its square 4. The window must start at 1 or later, because the sample
    // before it is read, and must hold some signal, because the energy is the divisor.
    double diff = 0.0, energy = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double x = out[static_cast<size_t> (i)][0];
        const double dx = x - static_cast<double> (out[static_cast<size_t> (i - 1)][0]);
        energy += x * x;
        diff += dx * dx;
    }
    return static_cast<float> (diff / energy);
}

TEST (DelayModule, OriginalVoicingDelayOneIsDarker)
{
    Rig rig (modernSnapshot (0, 2, 0.7f), 48000.0f);
    // The two delays keep separate lines and filter states, so the second run starts from silence
    // although it uses the same rig.
    const auto delay1 = rig.impulse (0, 2400, 1000.0, 1.0f, 1.0f);
    const auto delay2 = rig.impulse (1, 2400, 1000.0, 1.0f, 1.0f);

    // The first echo is the unfiltered read; the loop filters start with the second.
    EXPECT_EQ (delay1[1000][0], 1.0f);
    EXPECT_EQ (delay2[1000][0], 1.0f);
    // The window opens one sample after the second echo's arrival at 2000, and that sample still
    // enters through the first difference.
    EXPECT_LT (brightness (delay1, 2001, 2400), 0.8f * brightness (delay2, 2001, 2400));
}

TEST (DelayModule, ResetClearsSignalButKeepsTheDesign)
{
    // Six passes at 0.7 feedback leave plenty of signal in the lines and filters for reset to
    // remove. The output gain is noted to show that the design outlives it.
    Rig rig (modernSnapshot (1, 0, 0.7f), 48000.0f);
    (void)rig.impulse (0, 2000, 300.0, 1.0f, 1.0f);
    const float gain = rig.delays->voicing[0].outputGain;

    rig.delays->reset();
    EXPECT_EQ (rig.delays->voicing[0].cachedVoicing, 1);
    EXPECT_EQ (rig.delays->voicing[0].outputGain, gain);
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < 7; ++k)
        {
            // Each channel has seven filter stages, and both state values of each must be zero, or
            // old signal would ring into the next run.
            const FloatBiquad stage = rig.delays->voicing[0].stage (channel, k);
            EXPECT_TRUE (exactlyEqual (stage.z1, 0.0f) && exactlyEqual (stage.z2, 0.0f));
        }

    // With zero input, sound could come only from leftovers in the lines or filters.
    const auto silent = rig.impulse (0, 2000, 300.0, 0.0f, 0.0f);
    EXPECT_EQ (firstNonZero (silent, 0), -1);
    EXPECT_EQ (firstNonZero (silent, 1), -1);
}

//==============================================================================
// Stability: every voicing and spatial mode at the highest feedback, fed with noise and
// impulses, stays finite and bounded.

struct Noise
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    uint32_t state = 0x12345678u;
    float next() noexcept
    {
        // Unsigned arithmetic wraps at 2^32 by definition, and the generator relies on it.
        // Dropping 8 bits leaves 24, which a float holds exactly. Dividing by 2^23 and subtracting
        // 1 gives values from -1 to just below 1; a state of 0x80000000 gives 0.
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    }
};

struct StabilityCase
{
    float sampleRate;
    int voicing;
};

void PrintTo (const StabilityCase& c, std::ostream* os)
{
    *os << "voicing " << c.voicing << " at " << c.sampleRate << " Hz";
}

class DelayStability : public ::testing::TestWithParam<StabilityCase>
{
};

TEST_P (DelayStability, StaysBoundedAtFullFeedback)
{
    const auto c = GetParam();
    // A minute up to 48 kHz; 96 kHz runs the same number of samples (30 s).
    const int samples = static_cast<int> (std::min (c.sampleRate, 48000.0f) * 60.0f);
    auto delays = std::make_unique<DelayModule>();
    delays->prepare (c.sampleRate);

    for (int spatial = 0; spatial <= 2; ++spatial)
    {
        // Feedback sits at its upper limit and the two delays take opposite ends of the tone
        // range. Short times mean many trips round the loop: 23 ms is 1104 samples at 48 kHz,
        // about 2600 passes in a minute, so even slow growth would show.
        ParameterSnapshot p = modernSnapshot (c.voicing, spatial, 0.75f);
        p.delay[0].mode = 0;
        p.delay[0].timeMs = 23.0f;
        p.delay[0].tonePercent = 100.0f;
        p.delay[1].mode = 0;
        p.delay[1].timeMs = 61.0f;
        p.delay[1].tonePercent = 0.0f;
        // One module serves all three spatial modes, so reset keeps the signal of one mode out of
        // the next. The updates then design it for the new snapshot.
        delays->reset();
        delays->updateVoicing (p, c.sampleRate);
        delays->updateTimes (p, 120.0f, c.sampleRate);
        delays->updateFeedbackFilters (c.sampleRate);

        Noise noise;
        float peak = 0.0f;
        bool finite = true;
        for (int i = 0; i < samples; ++i)
        {
            // Half-second noise bursts alternating with silence and single full-scale impulses.
            const bool burst = (i / 24000) % 2 == 0;
            // Kicks are heard only in the silent stretches, because the bursts take precedence. In
            // the first one, samples 24000 to 47999, they fall at 29919 and 39892.
            const float kick = i % 9973 == 0 ? 1.0f : 0.0f;
            const float xL = burst ? noise.next() : kick;
            // The opposite sign keeps the two sides different during the silent stretches as well.
            const float xR = burst ? noise.next() : -kick;
            for (int m = 0; m < 2; ++m)
            {
                float y[2];
                delays->process (m, y, xL, xR, delays->delayTimeTarget[m], p, c.sampleRate);
                // Needed beside the peak, because std::max keeps the old peak when it is compared
                // with NaN, and a NaN output would pass the limit unnoticed.
                finite = finite && std::isfinite (y[0]) && std::isfinite (y[1]);
                peak = std::max (peak, std::max (std::fabs (y[0]), std::fabs (y[1])));
            }
        }
        EXPECT_TRUE (finite) << "spatial " << spatial;
        EXPECT_LT (peak, 4.0f) << "spatial " << spatial;
    }
}

std::vector<StabilityCase> stabilityCases()
{
    std::vector<StabilityCase> cases;
    // Three rates with four voicings make twelve cases, and each runs all spatial modes itself.
    for (float sampleRate : { 44100.0f, 48000.0f, 96000.0f })
        for (int v = 0; v <= 3; ++v)
            cases.push_back ({ sampleRate, v });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesAndVoicings, DelayStability, ::testing::ValuesIn (stabilityCases()),
                          [] (const ::testing::TestParamInfo<StabilityCase>& named)
                          {
                              // The rate is cast to int because to_string on a float prints
                              // decimals, and googletest does not accept a dot in a test name. The
                              // result reads like Rate48000Voicing0.
                              return "Rate" + std::to_string (static_cast<int> (named.param.sampleRate)) + "Voicing"
                                     + std::to_string (named.param.voicing);
                          });
} // namespace
