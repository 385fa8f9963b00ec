/*
 * Compares the reverb engine with figures worked out independently from base line lengths,
 * environment scales and sample rates. Most tests build a rig that sizes the engine, clears it and
 * derives its coefficients, then either read the engine's fields directly or push samples through
 * it one at a time. The parameter snapshot is shared state: the update step writes clamped and
 * derived values back into it, and processing reads the same object. The later tests cover
 * long-run behaviour and what survives a reset, an environment change or a new sample rate.
 */
#include "engine/ExactCompare.h"
#include "engine/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>

namespace
{
// The three values serve both as verbMode and as the index into the per-environment tables below,
// so the tables must keep this order.
constexpr int room = 0;
constexpr int hall = 1;
constexpr int plate = 2;

// Keeps the engine together with the one snapshot that update fills in and process reads, so a
// test cannot run the engine with settings it was not updated for.
struct ReverbRig
{
    Reverb reverb;
    ParameterSnapshot params;

    ReverbRig (float sampleRate, int environment, float decaySeconds = 2.3f, float predelayMs = 0.0f)
    {
        // The settings must be in place before update, which derives gains and delays from them.
        // An out-of-range environment may be passed: update replaces it in params with the clamped
        // one.
        params.verbMode = environment;
        params.decaySeconds = decaySeconds;
        params.predelayMs = predelayMs;
        reverb.prepare (sampleRate);
        reverb.reset();
        reverb.update (params, sampleRate);
    }

    void run (float inLeft, float inRight, float out[2]) { reverb.process (out, inLeft, inRight, params); }

    // Index of the first sample whose output is not exactly zero after a one-sample impulse.
    int firstOutput (float impulseLeft, float impulseRight, int maxSamples, float* firstValue = nullptr)
    {
        // The impulse goes in at n = 0, so the returned index is the delay in samples. This holds
        // only for a rig with silent lines, since leftover signal would be found first. If nothing
        // sounds within maxSamples, the result is -1 and firstValue stays untouched.
        for (int n = 0; n < maxSamples; ++n)
        {
            float out[2];
            run (n == 0 ? impulseLeft : 0.0f, n == 0 ? impulseRight : 0.0f, out);
            if (! exactlyEqual (out[0], 0.0f) || ! exactlyEqual (out[1], 0.0f))
            {
                if (firstValue != nullptr)
                {
                    firstValue[0] = out[0];
                    firstValue[1] = out[1];
                }
                return n;
            }
        }
        return -1;
    }
};

// Evaluates the transfer function at z = e^(jw), with w in radians per sample: 0 is DC and pi is
// half the sample rate. The feedback terms are added in the denominator, so a1 and a2 must carry
// the sign of the form 1 + a1 z^-1 + a2 z^-2.
std::complex<double> biquadResponse (const FloatBiquad& s, double w)
{
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (double (s.b0) + double (s.b1) * z1 + double (s.b2) * z2) / (1.0 + double (s.a1) * z1 + double (s.a2) * z2);
}

// Base lengths in samples at 48 kHz, before the environment's size is applied. The Hall's last
// line is 6749 x 1.25 = 8436.25 samples, and the fraction is kept.
constexpr double lineLengths48k[16] = { 953,  1361, 1699, 1999, 2377, 2683, 3083, 3469,
                                        3889, 4253, 4651, 5059, 5471, 5881, 6301, 6749 };
// Unlike the main lines, these are not scaled by the environment's size, only by the rate, and are
// then rounded to whole samples: 113 becomes 103.8 and so 104 at 44.1 kHz.
constexpr double shortLengths48k[16] = {
    113, 157, 199, 241, 283, 331, 373, 419, 461, 503, 547, 587, 631, 659, 691, 719
};
constexpr double sizes[3] = { 0.416, 1.25, 0.65 };
constexpr double lowScales[3] = { 1.12, 1.716, 0.924 };
constexpr double highScales[3] = { 0.71392, 0.792, 0.64 };
} // namespace

TEST (Reverb, LineSizesFollowTheRate)
{
    struct Case
    {
        float sampleRate;
        int predelay, shortLine, firstLine, lastLine, diffuser;
    };
    const Case cases[] = { { 48000.0f, 16852, 724, 1310, 9135, 2884 }, { 44100.0f, 15483, 665, 1206, 8394, 2650 } };

    for (const auto& c : cases)
    {
        // Only prepare is called here, so the sizes depend on the rate alone and must have room
        // for the largest environment.
        Reverb r;
        r.prepare (c.sampleRate);
        SCOPED_TRACE (c.sampleRate);
        EXPECT_EQ (r.reverbPredelay[0].size(), c.predelay);
        EXPECT_EQ (r.reverbPredelay[1].size(), c.predelay);
        for (const auto& line : r.reverbShortLines)
            EXPECT_EQ (line.size(), c.shortLine);
        EXPECT_EQ (r.reverbLines[0].size(), c.firstLine);
        EXPECT_EQ (r.reverbLines[15].size(), c.lastLine);
        for (const auto& chain : r.reverbDiffusers)
            for (const auto& line : chain.stages)
                EXPECT_EQ (line.size(), c.diffuser);
    }
}

TEST (Reverb, FirstEarlyTapsAt48k)
{
    // Hall: the network's shortest line is longer than the first taps, so the early taps come first.
    ReverbRig left (48000.0f, hall);
    EXPECT_EQ (left.reverb.earlyTapsLeft[0], 481);
    EXPECT_EQ (left.reverb.earlyTapsRight[0], 311);

    // A tap of t positions returns the input of t - 1 samples ago; the other side gets the 0.28 cross-feed.
    const double gain = double (left.reverb.reverbLpfCoef) * (1.0 - double (left.reverb.reverbHpfCoef)) * 0.45 * 0.33;
    float first[2];
    // Tap position 481 gives index 480, well before the Hall's shortest line at 953 x 1.25 = 1191
    // samples.
    EXPECT_EQ (left.firstOutput (1.0f, 0.0f, 2000, first), 480);
    EXPECT_NEAR (first[0], gain, 1e-6);
    EXPECT_NEAR (first[1], gain * 0.28, 1e-6);

    // A new rig is needed because the first one still holds its impulse in the lines.
    ReverbRig right (48000.0f, hall);
    EXPECT_EQ (right.firstOutput (0.0f, 1.0f, 2000, first), 310);
    EXPECT_NEAR (first[1], gain, 1e-6);
    EXPECT_NEAR (first[0], gain * 0.28, 1e-6);
}

TEST (Reverb, PredelayBelowThresholdIsSkipped)
{
    // Room: the first output is line 0 (trunc (953 x size) samples at 48 kHz), fed by the predelayed
    // left input; the left early taps come later, the right ones read a silent line.
    struct Case
    {
        float sampleRate;
        float predelayMs;
        int firstOutput;
    };
    // The threshold is in milliseconds, not samples: 0.02 ms at 48 kHz is 0.96 samples and would
    // round to 1, yet it is skipped and the output stays at 396. Above it the predelay simply
    // adds: 10 ms is 480 samples, and 396 + 480 = 876.
    const Case cases[] = {
        { 48000.0f, 0.0f, 396 },   { 48000.0f, 0.02f, 396 },
        { 48000.0f, 0.021f, 397 }, // nearest (1.008) = 1 sample
        { 48000.0f, 10.0f, 876 },  { 8000.0f, 0.0f, 66 },
        { 8000.0f, 0.021f, 67 }, // rounds to 0 samples, read at the minimum of 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.sampleRate << " Hz, " << c.predelayMs << " ms");
        ReverbRig rig (c.sampleRate, room, 2.3f, c.predelayMs);
        EXPECT_EQ (rig.firstOutput (1.0f, 0.0f, 4000), c.firstOutput);
    }
}

TEST (Reverb, DecayGainsLoseSixtyDecibelsPerDecayTime)
{
    for (int env : { room, hall, plate })
        for (float sr : { 44100.0f, 48000.0f, 96000.0f })
            for (float decay : { 0.3f, 2.3f, 8.0f })
            {
                SCOPED_TRACE (::testing::Message() << "env " << env << ", " << sr << " Hz, " << decay << " s");
                ReverbRig rig (sr, env, decay);
                for (int i = 0; i < 16; ++i)
                {
                    const double line = lineLengths48k[i] * sr / 48000.0 * sizes[env];
                    const double loop = line + (env == hall ? 0.0 : std::round (shortLengths48k[i] * sr / 48000.0));
                    // A signal passes the loop seconds x sr / loop times within the decay time,
                    // and that many gains multiply to 10^-3, which is -60 dB. With 509.448 samples
                    // and 2.3 s the gain is about 0.9686.
                    const auto gainFor = [&] (double seconds) { return std::pow (10.0, -3.0 * loop / (seconds * sr)); };
                    EXPECT_NEAR (rig.reverb.reverbLineDelaySamples[i], line, 1e-3);
                    EXPECT_NEAR (rig.reverb.reverbMidGain[i], gainFor (decay), 2e-5);
                    // The low and high bands use the same formula with the decay time scaled per
                    // environment, so a scale above 1 makes a band ring longer than the middle.
                    EXPECT_NEAR (rig.reverb.reverbLowGain[i], gainFor (decay * lowScales[env]), 2e-5);
                    EXPECT_NEAR (rig.reverb.reverbHighGain[i], gainFor (decay * highScales[env]), 2e-5);
                }
            }
}

TEST (Reverb, TailLengthAndEnvironmentFields)
{
    struct Case
    {
        int verbMode, environment;
        double lowScale, highScale, lowHz, highHz;
    };
    const Case cases[] = {
        { 0, room, 1.12, 0.71392, 160.746, 2823.71 },  { 1, hall, 1.716, 0.792, 283.5, 2640.0 },
        { 2, plate, 0.924, 0.64, 150.255, 4452.0 },    { 7, plate, 0.924, 0.64, 150.255, 4452.0 }, // clamped
        { -3, room, 1.12, 0.71392, 160.746, 2823.71 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.verbMode);
        ReverbRig rig (48000.0f, c.verbMode, 2.3f);
        // The clamped mode is written back into the snapshot, so 7 reads as 2 and -3 as 0 after
        // update.
        EXPECT_EQ (rig.params.verbMode, c.environment);
        EXPECT_FLOAT_EQ (rig.params.reverbLowDecayScale, float (c.lowScale));
        EXPECT_FLOAT_EQ (rig.params.reverbHighDecayScale, float (c.highScale));
        EXPECT_FLOAT_EQ (rig.params.reverbLowCrossoverHz, float (c.lowHz));
        EXPECT_FLOAT_EQ (rig.params.reverbHighCrossoverHz, float (c.highHz));

        // (max (low scale, 1) x decay x 2 + 1) x rate: Hall about 8.89 s, Plate 5.6 s.
        const double expected = std::floor ((std::max (c.lowScale, 1.0) * 2.3 * 2.0 + 1.0) * 48000.0);
        // A low scale below 1 does not shorten the tail. Room gives 1.12 x 2.3 x 2 + 1 = 6.152 s,
        // or 295296 samples; the tolerance of one sample covers float rounding before the
        // truncation.
        EXPECT_NEAR (double (rig.reverb.tailLength), expected, 1.0);
    }

    ReverbRig hallRig (48000.0f, hall, 2.3f);
    EXPECT_NEAR (double (hallRig.reverb.tailLength) / 48000.0, 8.8936, 1e-4);
    ReverbRig plateRig (48000.0f, plate, 2.3f);
    EXPECT_NEAR (double (plateRig.reverb.tailLength), 268800.0, 1.0);
}

TEST (Reverb, HallLongestModulatedReadFitsItsLine)
{
    for (float sr : { 8000.0f, 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (sr);
        ReverbRig rig (sr, hall);
        const auto& r = rig.reverb;
        // At 48 kHz the furthest read is 8436.25 + 3.5 = 8439.75, against a limit of 9133.
        EXPECT_LE (r.reverbLineDelaySamples[15] + r.reverbModDepth, float (r.reverbLines[15].size() - 2));
        // The other extreme: the shortest line at the modulator's low point must still be read at
        // least one sample back.
        EXPECT_GE (r.reverbLineDelaySamples[0] - r.reverbModDepth, 1.0f);
    }
    ReverbRig rig (48000.0f, hall);
    EXPECT_FLOAT_EQ (rig.reverb.reverbLineDelaySamples[15], 8436.25f);
    EXPECT_FLOAT_EQ (rig.reverb.reverbModDepth, 3.5f);
    EXPECT_EQ (rig.reverb.reverbLines[15].size(), 9135);
}

TEST (Reverb, HighShelfGainsAndStability)
{
    // The shelf's corner is limited to 0.45 x sampleRate; at 8 kHz this moves the Hall's 4500 Hz corner
    // to 3600 Hz, leaving every other case as given.
    const double shelfDb[3] = { 2.74086, -12.0, -11.75 };
    const double shelfHz[3] = { 3266.3, 4500.0, 3384.0 };
    constexpr double pi = 3.14159265358979323846;

    for (int env : { room, hall, plate })
        for (float sr : { 8000.0f, 44100.0f, 48000.0f, 96000.0f })
        {
            SCOPED_TRACE (::testing::Message() << "env " << env << ", " << sr << " Hz");
            ReverbRig rig (sr, env);
            const FloatBiquad& s = rig.reverb.reverbShelf[0];
            const double corner = std::min (shelfHz[env], 0.45 * sr);

            // A high shelf leaves DC untouched, reaches its full gain at half the sample rate and
            // has half of it, in dB, at the corner. For the Hall at 48 kHz that is 0 dB, -12 dB
            // and -6 dB at 4500 Hz.
            EXPECT_NEAR (std::abs (biquadResponse (s, 0.0)), 1.0, 1e-4);
            EXPECT_NEAR (20.0 * std::log10 (std::abs (biquadResponse (s, pi))), shelfDb[env], 1e-3);
            EXPECT_NEAR (20.0 * std::log10 (std::abs (biquadResponse (s, 2.0 * pi * corner / sr))), shelfDb[env] / 2.0,
                         1e-3);

            // Poles inside the unit circle (stability triangle).
            EXPECT_LT (std::abs (s.a2), 1.0f);
            EXPECT_LT (std::abs (s.a1), 1.0f + s.a2);
        }
}

TEST (Reverb, LongDecayStaysFiniteAndBounded)
{
    // Decay 8 s, half of the run white noise at full scale, then an impulse every half second.
    // 60 s at 44.1 and 48 kHz; 8 kHz (where the shelf corner limit matters) and 96 kHz run 30 s,
    // which is still more than three decay times of the longest band.
    struct Case
    {
        float sampleRate;
        int seconds;
    };
    const Case cases[] = { { 8000.0f, 30 }, { 44100.0f, 60 }, { 48000.0f, 60 }, { 96000.0f, 30 } };

    for (int env : { room, hall, plate })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << "env " << env << ", " << c.sampleRate << " Hz");
            ReverbRig rig (c.sampleRate, env, 8.0f, 20.0f);
            // The fixed seed makes each case start from the same random sequence, so a failure can
            // be repeated.
            std::minstd_rand rng (1234);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

            const int64_t total = int64_t (c.sampleRate) * c.seconds;
            const int64_t noiseEnd = total / 2;
            const int64_t impulseSpacing = int64_t (c.sampleRate) / 2;
            float peak = 0.0f;
            bool finite = true;
            for (int64_t n = 0; n < total; ++n)
            {
                float inL, inR;
                if (n < noiseEnd)
                {
                    inL = noise (rng);
                    inR = noise (rng);
                }
                else
                {
                    inL = inR = ((n - noiseEnd) % impulseSpacing == 0) ? 1.0f : 0.0f;
                }
                float out[2];
                rig.run (inL, inR, out);
                // Tracked apart from the peak because std::max (peak, x) keeps peak when x is NaN,
                // so a NaN would never show in the peak.
                finite = finite && std::isfinite (out[0]) && std::isfinite (out[1]);
                peak = std::max (peak, std::max (std::abs (out[0]), std::abs (out[1])));
            }
            EXPECT_TRUE (finite);
            EXPECT_LT (peak, 20.0f);
            // The lower bound keeps the test from passing on an engine that outputs silence.
            EXPECT_GT (peak, 0.05f);
        }
}

TEST (Reverb, ModulatorsRotateAndKeepUnitLength)
{
    constexpr float sr = 48000.0f;
    ReverbRig rig (sr, hall);
    const auto& r = rig.reverb;
    float out[2];

    // The counter advances once per sample and wraps on the 4096th call, when the phasors are
    // brought back to unit length.
    for (int n = 0; n < 4095; ++n)
        rig.run (0.0f, 0.0f, out);
    EXPECT_EQ (r.reverbModRenormCounter, 4095);
    rig.run (0.0f, 0.0f, out);
    EXPECT_EQ (r.reverbModRenormCounter, 0);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR (double (r.reverbModSin[k]) * r.reverbModSin[k] + double (r.reverbModCos[k]) * r.reverbModCos[k],
                     1.0, 2e-7);

    // A minute: the phasors follow j x 2.3999631 + 2 pi (0.071 + 0.0137 j) t and stay on the unit circle.
    constexpr int64_t total = int64_t (sr) * 60;
    // Measured just before each renormalisation, where the drift of 4095 rotations is largest.
    double worstLength = 0.0;
    // Starts at 4096 because that many samples have already run, so the phase below is taken after
    // exactly 60 s.
    for (int64_t n = 4096; n < total; ++n)
    {
        rig.run (0.0f, 0.0f, out);
        if (r.reverbModRenormCounter == 4095)
            for (int k = 0; k < 16; ++k)
                worstLength = std::max (
                    worstLength, std::abs (std::hypot (double (r.reverbModSin[k]), double (r.reverbModCos[k])) - 1.0));
    }
    EXPECT_LT (worstLength, 5e-5);

    constexpr double pi = 3.14159265358979323846;
    for (int k = 0; k < 16; ++k)
    {
        // For k = 15 the rate is 0.071 + 0.2055 = 0.2765 Hz, or 16.59 turns in the minute.
        const double phase = k * 2.3999631 + 2.0 * pi * (0.071 + 0.0137 * k) * double (total) / sr;
        // The tolerance is wider than for the length, since renormalising corrects the radius but
        // not the angle, whose rounding error builds up.
        EXPECT_NEAR (r.reverbModSin[k], std::sin (phase), 2e-3) << k;
        EXPECT_NEAR (r.reverbModCos[k], std::cos (phase), 2e-3) << k;
    }
}

TEST (Reverb, OnlyHallMovesTheModulators)
{
    for (int env : { room, plate })
    {
        ReverbRig rig (48000.0f, env);
        const float before = rig.reverb.reverbModSin[5];
        float out[2];
        // 5000 is not a multiple of 4096, so a counter that did run would end at 904 and not look
        // untouched at 0.
        for (int n = 0; n < 5000; ++n)
            rig.run (0.1f, -0.1f, out);
        EXPECT_EQ (rig.reverb.reverbModSin[5], before);
        EXPECT_EQ (rig.reverb.reverbModRenormCounter, 0);
    }
}

TEST (Reverb, ResetClearsSignalButNotModulators)
{
    ReverbRig rig (48000.0f, hall);
    float out[2];
    // After 20000 samples the counter stands at 20000 - 4 x 4096 = 3616, so the check below can
    // tell a kept counter from a cleared one.
    for (int n = 0; n < 20000; ++n)
        rig.run (n % 100 == 0 ? 1.0f : 0.0f, 0.3f, out);

    const float modSin = rig.reverb.reverbModSin[3];
    const int counter = rig.reverb.reverbModRenormCounter;
    rig.reverb.reset();
    EXPECT_EQ (rig.reverb.reverbModSin[3], modSin);
    EXPECT_EQ (rig.reverb.reverbModRenormCounter, counter);

    // With every state cleared, silence in gives exact silence out.
    for (int n = 0; n < 20000; ++n)
    {
        // The run is longer than the largest buffer, the predelay with 16852 samples, so a
        // leftover anywhere in the lines has time to come round.
        rig.run (0.0f, 0.0f, out);
        ASSERT_EQ (out[0], 0.0f) << n;
        ASSERT_EQ (out[1], 0.0f) << n;
    }
}

TEST (Reverb, EnvironmentChangeKeepsTheNetworkRunning)
{
    // A switch takes effect at the next update without clearing the lines: the tail carries on.
    ReverbRig rig (48000.0f, room, 4.0f);
    float out[2];
    // A tenth of a second of input followed by 0.9 s of silence, so only the tail is left when the
    // environment changes.
    for (int n = 0; n < 48000; ++n)
        rig.run (n < 4800 ? 0.5f : 0.0f, 0.0f, out);

    rig.params.verbMode = plate;
    // Neither prepare nor reset is called, as reset would clear the signal whose energy is
    // measured next.
    rig.reverb.update (rig.params, 48000.0f);
    float energy = 0.0f;
    for (int n = 0; n < 4800; ++n)
    {
        rig.run (0.0f, 0.0f, out);
        energy += out[0] * out[0] + out[1] * out[1];
    }
    EXPECT_GT (energy, 1e-3f);
}

TEST (Reverb, PrepareAtALowerRateKeepsReadsInsideTheLines)
{
    // The delays of the last update were made for 96 kHz; the lines are now sized for 8 kHz.
    ReverbRig rig (96000.0f, room, 8.0f, 150.0f);
    // No update follows, so the read positions have to be brought within the new sizes by prepare
    // itself. The old predelay alone was 150 ms x 96 kHz = 14400 samples, far more than a line
    // sized for 8 kHz needs.
    rig.reverb.prepare (8000.0f);
    const auto& r = rig.reverb;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_LE (r.lineRead[i], r.reverbLines[i].size() - 1);
        EXPECT_LE (r.shortRead[i], r.reverbShortLines[i].size() - 1);
    }
    for (int j = 0; j < 12; ++j)
        EXPECT_LE (r.earlyReadRight[j], r.reverbPredelay[1].size() - 1);
    EXPECT_LE (r.predelayRead[0], r.reverbPredelay[0].size() - 1);

    // Processing with the stale settings must also work, since audio may run between prepare and
    // the next update.
    float out[2];
    for (int n = 0; n < 2000; ++n)
    {
        rig.run (n == 0 ? 1.0f : 0.0f, 0.0f, out);
        ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));
    }
}
