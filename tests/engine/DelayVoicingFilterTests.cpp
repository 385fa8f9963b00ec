/*
 * Checks the delay voicing chain from two sides: the coefficients that design() leaves behind, and
 * the samples that processSample() returns. The design tests work out expected figures from the
 * voicing table and pass them to a shared checker, which evaluates the stages on the unit circle.
 * The other tests look at what survives between design() calls: filter states, cached arguments
 * and the number of running stages. The last two run sines through the chain, first quiet enough
 * to compare with the linear response, then loud enough to saturate.
 */
#include "engine/DelayVoicingFilter.h"
#include "engine/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Magnitude response of one stage, evaluated in double precision from its coefficients.
double magnitude (const FloatBiquad& s, double hz, double sampleRate)
{
    // One sample of delay at this frequency, as a point on the unit circle. At half the sample
    // rate the angle is -pi, so z1 is -1 and the numerator becomes b0 - b1 + b2.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const auto num = static_cast<double> (s.b0) + static_cast<double> (s.b1) * z1 + static_cast<double> (s.b2) * z2;
    // The leading 1.0 and the plus signs set the convention: coefficients are normalised by a0,
    // and a1 and a2 are stored with their denominator signs. Storing them negated would make the
    // magnitudes here wrong.
    const auto den = 1.0 + static_cast<double> (s.a1) * z1 + static_cast<double> (s.a2) * z2;
    return std::abs (num / den);
}

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

// Compares the ratio with 1, so one tolerance means the same at a gain of 0.1 or 10. The expected
// value must not be zero.
void expectRelative (double actual, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR (actual / expected, 1.0, tolerance) << what << ": " << actual << " vs " << expected;
}

// What a design should give, in the terms the chain is described in.
struct Expected
{
    double shelfDb;
    // Corner after the cap at 0.45 times the sample rate, not the raw table value.
    double lowPassHz;
    double outputGain;
    double inputScale; // gain folded into stage 0
};

// Checks both channels of a finished design against the table row and the expected figures. The
// voicing must be 1 to 3, because voicing - 1 indexes the table and 0 would read before its start.
void expectDesign (const DelayVoicingFilter& f, int voicing, double sampleRate, const Expected& e)
{
    const DelayVoicingRow& row = delayVoicingTable[voicing - 1];
    const double nyquist = sampleRate / 2.0;

    EXPECT_NEAR (f.outputGain, e.outputGain, 1.0e-6 * e.outputGain);
    EXPECT_EQ (f.drive, row.drive);
    // Three shaping stages come first, then the low-pass stages: four of them for voicing 3 (3 + 4
    // = 7), one for the others (3 + 1 = 4).
    EXPECT_EQ (f.stageCount, voicing == 3 ? 7 : 4);

    for (int channel = 0; channel < 2; ++channel)
    {
        FloatBiquad stages[7];
        for (int k = 0; k < 7; ++k)
            stages[k] = f.stage (channel, k);
        // RBJ high-pass and low-pass have the magnitude Q at their corner (0.707 for the low-pass).
        expectRelative (magnitude (stages[0], nyquist, sampleRate), e.inputScale, 1.0e-4, "high-pass passband");
        expectRelative (magnitude (stages[0], row.highPassHz, sampleRate),
                        static_cast<double> (row.highPassQ) * e.inputScale, 5.0e-3, "high-pass corner");
        expectRelative (magnitude (stages[1], row.peakHz, sampleRate), dbToGain (row.peakGainDb), 1.0e-3, "peak");
        // 1 Hz stands in for DC in these checks.
        expectRelative (magnitude (stages[1], 1.0, sampleRate), 1.0, 1.0e-3, "peak at DC");
        expectRelative (magnitude (stages[2], nyquist, sampleRate), dbToGain (e.shelfDb), 1.0e-4, "shelf top");
        expectRelative (magnitude (stages[2], 1.0, sampleRate), 1.0, 1.0e-4, "shelf bottom");
        for (int k = 3; k < f.stageCount; ++k)
        {
            // The tolerance is tight enough to tell a Q of 0.707 from 1 / sqrt 2. The two differ
            // by about 1.5e-4 relative, five times what is allowed here.
            expectRelative (magnitude (stages[k], e.lowPassHz, sampleRate), 0.707, 3.0e-5, "low-pass corner");
            expectRelative (magnitude (stages[k], 1.0, sampleRate), 1.0, 1.0e-4, "low-pass at DC");
        }
    }
}

// Tone 50 is neutral: a design there must reproduce the row, apart from the low-pass cap. At 44100
// Hz the cap is 19845 Hz, at 96000 Hz it is 43200 Hz.
TEST (DelayVoicingFilter, CentreToneGivesTheTableRow)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int v = 1; v <= 3; ++v)
        {
            SCOPED_TRACE (::testing::Message() << "voicing " << v << " at " << sampleRate);
            const DelayVoicingRow& row = delayVoicingTable[v - 1];
            DelayVoicingFilter f;
            f.design (v, static_cast<float> (sampleRate), 50.0f);
            EXPECT_EQ (f.outputGain, row.outputGain); // exactly the table at the centre
            expectDesign (f, v, sampleRate,
                          { row.shelfGainDb, std::min (static_cast<double> (row.lowPassHz), 0.45 * sampleRate),
                            row.outputGain, row.inputGain });
        }
    }
}

TEST (DelayVoicingFilter, ToneReshapesTheFirstVoicing)
{
    const DelayVoicingRow& row = delayVoicingTable[0];
    const double shelf = row.shelfGainDb;
    const double lowPass = row.lowPassHz;
    const double outputGain = row.outputGain;
    const double inputGain = row.inputGain;
    // The rise of the shelf from its table gain to +3 dB, plus 0.01 dB, as a linear factor. A row
    // shelf of -1 dB would give 4.01 dB, about 1.587. The output gain is multiplied by it and the
    // input gain divided by it, so their product stays the same.
    const double openedBy = std::pow (10.0, (3.0 - shelf + 0.01) / 20.0); // compensation at tone 100

    struct Case
    {
        float tone;
        double sampleRate;
        Expected expected;
    };
    // Tones outside 0 to 100 act like the nearest end. In between, the shelf moves linearly in dB
    // and the corner moves geometrically: halfway from 2600 Hz to a row value of 10400 Hz would be
    // 5200 Hz. The gains change only above the centre, where tone 75 applies half the dB
    // compensation of tone 100.
    const Case cases[] = {
        { 0.0f, 48000.0, { -7.0, 2600.0, outputGain, inputGain } },
        { -20.0f, 48000.0, { -7.0, 2600.0, outputGain, inputGain } },
        { 25.0f, 48000.0, { (shelf - 7.0) / 2.0, std::sqrt (2600.0 * lowPass), outputGain, inputGain } },
        { 75.0f,
          48000.0,
          { (shelf + 3.0) / 2.0, std::sqrt (20000.0 * lowPass),
            outputGain * std::pow (10.0, ((3.0 - shelf) / 2.0 + 0.005) / 20.0),
            inputGain / std::pow (10.0, ((3.0 - shelf) / 2.0 + 0.005) / 20.0) } },
        { 100.0f, 48000.0, { 3.0, 20000.0, outputGain * openedBy, inputGain / openedBy } },
        { 140.0f, 48000.0, { 3.0, 20000.0, outputGain * openedBy, inputGain / openedBy } },
        { 100.0f, 44100.0, { 3.0, 19845.0, outputGain * openedBy, inputGain / openedBy } }, // 0.45 x rate
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "tone " << c.tone << " at " << c.sampleRate);
        DelayVoicingFilter f;
        f.design (1, static_cast<float> (c.sampleRate), c.tone);
        expectDesign (f, 1, c.sampleRate, c.expected);
    }
}

TEST (DelayVoicingFilter, ToneDoesNotReshapeTheOtherVoicings)
{
    for (int v = 2; v <= 3; ++v)
    {
        // Two fresh filters, so neither design can be skipped because of cached arguments. The
        // comparisons take the shelf from the left channel and the low-pass from the right.
        DelayVoicingFilter centre, bright;
        centre.design (v, 48000.0f, 50.0f);
        bright.design (v, 48000.0f, 100.0f);
        EXPECT_EQ (bright.outputGain, centre.outputGain);
        EXPECT_EQ (bright.stage (0, 2).b0, centre.stage (0, 2).b0);
        EXPECT_EQ (bright.stage (1, 3).a1, centre.stage (1, 3).a1);
    }
}

// Looks at all seven stages whatever stageCount is, so leftovers in stages that are not running
// count too.
bool statesAllZero (const DelayVoicingFilter& f)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < 7; ++k)
            if (! exactlyEqual (f.stage (channel, k).z1, 0.0f) || ! exactlyEqual (f.stage (channel, k).z2, 0.0f))
                return false;
    return true;
}

// Feeds each channel its own uneven pattern, so that the filters hold non-zero states afterwards.
void excite (DelayVoicingFilter& f)
{
    for (int i = 0; i < 64; ++i)
    {
        f.processSample (0, i % 7 == 0 ? 0.5f : -0.1f);
        f.processSample (1, i % 5 == 0 ? -0.5f : 0.2f);
    }
}

TEST (DelayVoicingFilter, NewVoicingOrRateClearsStatesNewToneKeepsThem)
{
    struct Case
    {
        int voicing;
        float sampleRate;
        float tone;
        bool cleared;
    };
    const Case cases[] = {
        { 1, 48000.0f, 80.0f, false }, // tone only
        { 2, 48000.0f, 50.0f, true },
        { 1, 44100.0f, 50.0f, true },
    };
    for (const auto& c : cases)
    {
        DelayVoicingFilter f;
        f.design (1, 48000.0f, 50.0f);
        excite (f);
        // Without this, a filter whose states were zero all along would pass the cleared cases.
        ASSERT_FALSE (statesAllZero (f));
        const float z1 = f.stage (1, 2).z1;

        f.design (c.voicing, c.sampleRate, c.tone);
        EXPECT_EQ (statesAllZero (f), c.cleared) << "voicing " << c.voicing << " rate " << c.sampleRate;
        if (! c.cleared)
        {
            // Exact equality shows the state was left untouched, not merely that something
            // non-zero remained.
            EXPECT_EQ (f.stage (1, 2).z1, z1);
        }
    }
}

TEST (DelayVoicingFilter, UnchangedArgumentsSkipTheDesign)
{
    DelayVoicingFilter f;
    f.design (2, 48000.0f, 30.0f);
    // A marker value planted in the coefficients: if it survives the next design() call, that call
    // computed nothing. Storage is indexed by stage and then channel, while stage() takes the
    // channel first.
    f.stages[1].b0[0] = 123.0f; // stage 1, left channel
    f.design (2, 48000.0f, 30.0f);
    EXPECT_EQ (f.stage (0, 1).b0, 123.0f);
    // The tone counts as a changed argument even for voicing 2, whose response does not depend on
    // it, so the stages are written again.
    f.design (2, 48000.0f, 31.0f);
    EXPECT_NE (f.stage (0, 1).b0, 123.0f);
}

TEST (DelayVoicingFilter, OriginalVoicingLeavesTheStagesAlone)
{
    DelayVoicingFilter f;
    f.design (3, 48000.0f, 50.0f);
    const FloatBiquad before = f.stage (1, 5);
    // Voicing 0 has no table row. The call records the voicing but keeps the stages, the stage
    // count and the output gain of voicing 3, which is row index 2.
    f.design (0, 48000.0f, 50.0f);
    EXPECT_EQ (f.cachedVoicing, 0);
    EXPECT_EQ (f.stageCount, 7);
    EXPECT_EQ (f.stage (1, 5).a2, before.a2);
    EXPECT_EQ (f.outputGain, delayVoicingTable[2].outputGain);
}

TEST (DelayVoicingFilter, LongVoicingRunsSevenStagesOthersFour)
{
    DelayVoicingFilter f;
    f.design (3, 48000.0f, 50.0f);
    EXPECT_EQ (f.stageCount, 7);
    // The extra low-pass stages repeat the coefficients of stage 3, which lets the response below
    // be raised to the fourth power.
    for (int k = 4; k < 7; ++k)
    {
        EXPECT_EQ (f.stage (0, k).b0, f.stage (0, 3).b0);
        EXPECT_EQ (f.stage (0, k).a1, f.stage (0, 3).a1);
        EXPECT_EQ (f.stage (0, k).a2, f.stage (0, 3).a2);
    }
    f.design (1, 48000.0f, 50.0f);
    EXPECT_EQ (f.stageCount, 4);

    // Seven stages: a tone an octave above the 4073 Hz corner loses four low-pass stages' worth.
    DelayVoicingFilter longer;
    longer.design (3, 48000.0f, 50.0f);
    // An analogue second-order low-pass with this Q passes about 0.24 one octave above its corner,
    // so 0.3 leaves some room.
    const double perStage = magnitude (longer.stage (0, 3), 8146.0, 48000.0);
    EXPECT_LT (perStage, 0.3);
    double peak = 0.0;
    for (int i = 0; i < 4800; ++i)
    {
        // The amplitude of 0.01 keeps the saturation curve nearly linear. At louder levels the
        // product of stage magnitudes would no longer predict the output.
        const float x = 0.01f * static_cast<float> (std::sin (2.0 * pi * 8146.0 * i / 48000.0));
        const float y = longer.processSample (0, x);
        // Skips the first 50 ms, so the start-up transient does not count towards the peak.
        if (i > 2400)
            peak = std::max (peak, std::fabs (static_cast<double> (y)));
    }
    // Stage 0 already carries the input gain, so the product includes it. There is no outputGain
    // factor in the prediction.
    const double chain = magnitude (longer.stage (0, 0), 8146.0, 48000.0)
                         * magnitude (longer.stage (0, 1), 8146.0, 48000.0)
                         * magnitude (longer.stage (0, 2), 8146.0, 48000.0) * std::pow (perStage, 4.0);
    EXPECT_NEAR (peak / 0.01, chain, 0.02 * chain);
}

TEST (DelayVoicingFilter, SaturationBoundsLoudInput)
{
    for (int v = 1; v <= 3; ++v)
    {
        DelayVoicingFilter f;
        f.design (v, 48000.0f, 50.0f);
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            // One second of a sine at amplitude 1000, far into saturation, on the right channel.
            const float x = 1000.0f * static_cast<float> (std::sin (2.0 * pi * 700.0 * i / 48000.0));
            peak = std::max (peak, std::fabs (f.processSample (1, x)));
        }
        // The curve after stage 2 never exceeds 1 / drive; the low-pass stages barely overshoot.
        EXPECT_LT (peak, 1.5f / delayVoicingTable[v - 1].drive) << "voicing " << v;
        // The lower limit catches a chain that has gone quiet. With a drive of 2, the peak would
        // have to lie between 0.25 and 0.75.
        EXPECT_GT (peak, 0.5f / delayVoicingTable[v - 1].drive) << "voicing " << v;
    }
}
} // namespace
