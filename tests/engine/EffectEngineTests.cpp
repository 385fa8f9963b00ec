/*
 * Drives the effect engine with blocks of audio and checks both the output samples and the
 * smoothed values inside it. Most tests take a quiet snapshot, in which no module is on, and build
 * a PreparedEngine from it, which hands over a routing, the parameters and a sample rate. They
 * mostly render a constant input, so the expected output can be worked out by hand from the gains.
 * Later changes reach the engine in two ways: a snapshot through update, or a new mask through
 * pendingMask together with maskChangePending.
 */
#include "engine/EffectEngine.h"
#include "helpers/CableMaskHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// A snapshot as the block routine fills it, with every module off.
ParameterSnapshot quietSnapshot()
{
    // Fields not set here keep the defaults of the struct, and tests rely on them: the dry-path
    // test expects 0.25 from an input of 0.5, which needs a default mix of 0.5 and input and
    // output gains that cancel.
    ParameterSnapshot s;
    s.delaySettingsValid = true;
    s.doublerTimesValid = true;
    for (auto& on : s.moduleOn)
        on = false;
    return s;
}

struct PreparedEngine
{
    explicit PreparedEngine (const ParameterSnapshot& s, double rate = 48000.0, CableMask mask = parallelCableMask())
    {
        // The mask and the parameters go in before prepareToPlay, so the engine starts settled on
        // them: tests find routingFade at 1 and mixSmoothed at its target straight after
        // construction. With the order reversed, the first rendered samples could contain a glide
        // or a routing fade.
        engine.pendingMask = mask;
        engine.maskChangePending = true;
        engine.update (&s, 120.0f);
        engine.prepareToPlay (rate);
    }

    // Renders n samples of a constant input and returns the left channel.
    std::vector<float> render (int n, float value = 0.5f)
    {
        std::vector<float> left (static_cast<size_t> (n), value), right (static_cast<size_t> (n), value);
        engine.render (left.data(), right.data(), n);
        return left;
    }

    EffectEngine engine;
};

} // namespace

TEST (EffectEngine, SizesEveryLineForTheRate)
{
    // Five of the sizes equal a fixed time multiplied by the rate, rounded down, plus 4. For the
    // delay, 18.1 x 48000 + 4 = 868804 and 18.1 x 44100 + 4 = 798214; for the short line, 0.015 x
    // 44100 = 661.5 gives 661 + 4 = 665. A change to a maximum time or to the extra samples has to
    // be carried into both rows.
    const struct
    {
        double rate;
        int delay, doubler, predelay, shortLine, firstLine, lastLine, diffuser;
    } cases[] = { { 48000.0, 868804, 3844, 16852, 724, 1310, 9135, 2884 },
                  { 44100.0, 798214, 3532, 15483, 665, 1206, 8394, 2650 } };

    for (const auto& c : cases)
    {
        EffectEngine engine;
        engine.prepareToPlay (c.rate);
        EXPECT_EQ (engine.delays.delayLines[0].left.size(), c.delay);
        EXPECT_EQ (engine.delays.delayLines[1].right.size(), c.delay);
        EXPECT_EQ (engine.doubler.doublerLines[0].size(), c.doubler);
        EXPECT_EQ (engine.reverb.reverbPredelay[1].size(), c.predelay);
        EXPECT_EQ (engine.reverb.reverbShortLines[0].size(), c.shortLine);
        EXPECT_EQ (engine.reverb.reverbLines[0].size(), c.firstLine);
        EXPECT_EQ (engine.reverb.reverbLines[15].size(), c.lastLine);
        EXPECT_EQ (engine.reverb.reverbDiffusers[1].stages[3].size(), c.diffuser);
    }
}

TEST (EffectEngine, PassesAudioUntilPrepared)
{
    EffectEngine engine;
    float left[3] = { 0.25f, -0.5f, 1.0f }, right[3] = { 0.1f, 0.2f, 0.3f };
    engine.render (left, right, 3);
    EXPECT_EQ (left[1], -0.5f);
    EXPECT_EQ (right[2], 0.3f);
}

TEST (EffectEngine, UnusableRatesKeepThePreviousPreparation)
{
    EffectEngine engine;
    // Even when the very first rate is unusable the engine ends up prepared, at 48000 Hz.
    engine.prepareToPlay (0.0);
    EXPECT_FLOAT_EQ (engine.sampleRate, 48000.0f);
    EXPECT_TRUE (engine.isPrepared());

    engine.prepareToPlay (44100.0);
    // Infinity is greater than zero, so a plain sign test would let it through. The doubler size
    // of 3532 belongs to 44100 Hz and shows that the lines, and not just the stored rate, were
    // left alone.
    for (double bad : { -1.0, 0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        engine.prepareToPlay (bad);
        EXPECT_FLOAT_EQ (engine.sampleRate, 44100.0f);
        EXPECT_EQ (engine.doubler.doublerLines[0].size(), 3532);
    }
}

TEST (EffectEngine, RoutingFadeReachesZeroOnTheDocumentedSample)
{
    // The fade lasts about 5 ms each way. At 44100 Hz that is 220.5 samples, so zero is reached on
    // sample 221; at 48000 Hz the fade must still be above zero after 240 samples and reach it on
    // the 241st.
    const struct
    {
        double rate;
        int samples;
    } cases[] = { { 48000.0, 241 }, { 44100.0, 221 } };

    for (const auto& c : cases)
    {
        PreparedEngine p (quietSnapshot(), c.rate);
        ASSERT_EQ (p.engine.routingFade, 1.0f);
        p.engine.pendingMask = serialCableMask();
        p.engine.maskChangePending = true;

        // Stopping one sample short and then rendering a single sample pins the exact position of
        // the switch. The old mask stays in force until the fade is at zero, where the change is
        // inaudible; only then does currentMask take the new value and the pending flag clear. The
        // way back up takes the same number of samples.
        p.render (c.samples - 1);
        EXPECT_GT (p.engine.routingFade, 0.0f);
        EXPECT_TRUE (p.engine.maskChangePending);
        p.render (1);
        EXPECT_EQ (p.engine.routingFade, 0.0f);
        EXPECT_FALSE (p.engine.maskChangePending);
        EXPECT_EQ (p.engine.currentMask, serialCableMask());

        p.render (c.samples - 1);
        EXPECT_LT (p.engine.routingFade, 1.0f);
        p.render (1);
        EXPECT_EQ (p.engine.routingFade, 1.0f);
    }
}

TEST (EffectEngine, RoutingFadeLeavesTheDryPathAlone)
{
    auto s = quietSnapshot();
    PreparedEngine p (s);
    // The fade down and up takes 2 x 241 = 482 samples, so the 600 rendered below cover all of it.
    // If the fade scaled the dry signal too, the output would dip to 0 near the middle.
    p.engine.pendingMask = CableMask {};
    p.engine.maskChangePending = true;
    // Every module is off, so only the dry path sounds: 0.5 x (1 - 0.5) all the way through the fade.
    for (float y : p.render (600, 0.5f))
        EXPECT_FLOAT_EQ (y, 0.25f);
}

TEST (EffectEngine, EmptyRoutingGivesTheDryFormula)
{
    auto s = quietSnapshot();
    s.mix = 0.3f;
    s.inputDb = -6.0f;
    s.outputDb = 6.0f;
    for (auto& on : s.moduleOn)
        on = true;
    PreparedEngine p (s, 48000.0, CableMask {});
    // The factors are the input gain, 10^(-6/20) = 0.501, the dry share 1 - 0.3, the sample value
    // and the output gain, 10^(6/20) = 1.995. The two gains cancel, which leaves 0.35. The modules
    // are on, but no cable reaches them, so they add nothing.
    const float expected = std::pow (10.0f, -0.3f) * 0.7f * 0.5f * std::pow (10.0f, 0.3f);
    for (float y : p.render (100, 0.5f))
        EXPECT_NEAR (y, expected, 1e-6f);
}

struct SendCase
{
    const char* what;
    bool insert, on;
    float amount, level;
};

TEST (EffectEngine, SendModuleMixesByInsertAndOnFlags)
{
    // Input -> Doubling -> Output with spread 0, fully wet: the doubler is a fixed 16/21 ms delay.
    const SendCase cases[] = { { "insert on, module off: unity", true, false, 0.6f, 1.5f },
                               { "insert on, module on", true, true, 0.25f, 1.2f },
                               { "insert off: send", false, true, 0.5f, 0.8f } };
    for (const auto& c : cases)
    {
        auto s = quietSnapshot();
        s.mix = 1.0f;
        s.spread = 0.0f;
        s.insertOn[doublingModule] = c.insert;
        s.moduleOn[doublingModule] = c.on;
        s.amount[doublingModule] = c.amount;
        s.level[doublingModule] = c.level;
        PreparedEngine p (s, 48000.0, maskOf ({ 0, 0, 0, 0, 0, 128, 32, 0 }));

        // Before the first echo arrives (768 samples) only the dry part sounds.
        const auto out = p.render (700, 0.5f);
        float dry = 0.0f;
        // An insert carries the dry signal itself, so switching the module off must give unity and
        // ignore both level and amount. Switched on, the second case gives 1.2 x (1 - 0.25) = 0.9.
        // A send leaves the dry share at 0.
        if (c.insert)
            dry = c.on ? c.level * (1.0f - c.amount) : 1.0f;
        EXPECT_NEAR (out.back(), dry * 0.5f, 1e-5f) << c.what;

        // These samples end at 1100, past the longer delay of 21 ms x 48000 = 1008 samples, so the
        // delayed constant has arrived. The second case now adds 1.2 x 0.25 = 0.3 to 0.9, which
        // gives 1.2 x 0.5 = 0.6.
        const auto later = p.render (400, 0.5f);
        const float wet = c.on ? c.level * c.amount : 0.0f;
        EXPECT_NEAR (later.back(), (dry + wet) * 0.5f, 1e-4f) << c.what;
    }
}

TEST (EffectEngine, InactiveInlineNodeSendsNothingToTheOutput)
{
    auto s = quietSnapshot();
    // Fully wet removes the dry path, so any sound left would have to come through the filter
    // node.
    s.mix = 1.0f;
    // Input -> Filter -> Output with the filter off: passed through but not active.
    PreparedEngine p (s, 48000.0, maskOf ({ 0, 0, 0, 128, 0, 0, 8, 0 }));
    for (float y : p.render (200))
        EXPECT_EQ (y, 0.0f);
}

TEST (EffectEngine, BypassCrossFadesToTheUntouchedInput)
{
    auto s = quietSnapshot();
    s.inputDb = -12.0f;
    s.outputDb = 6.0f;
    PreparedEngine p (s);
    s.bypass = true;
    p.engine.update (&s, 120.0f);
    // One second lets the glide finish. Without bypass the gains of -12 and +6 dB and the half mix
    // would give about 0.125, so 0.5 can only be the raw input.
    const auto out = p.render (48000, 0.5f);
    EXPECT_NEAR (out.back(), 0.5f, 1e-5f);
    EXPECT_NEAR (p.engine.bypassSmoothed, 1.0f, 1e-4f);
}

TEST (EffectEngine, ReturnModeIsWetOnlyAndSilentWhenBypassed)
{
    auto s = quietSnapshot();
    s.returnMode = true;
    PreparedEngine p (s);
    for (float y : p.render (100, 0.5f))
        EXPECT_EQ (y, 0.0f); // no module on: no wet signal, and no dry in return mode

    // Bypass normally fades to the input, but in return mode that would add the dry signal a
    // second time beside the channel it was sent from, so the result has to be silence.
    s.bypass = true;
    p.engine.update (&s, 120.0f);
    const auto out = p.render (4800, 0.5f);
    EXPECT_EQ (out.back(), 0.0f);
}

TEST (EffectEngine, DuckerReducesTheWetSignalBy18dB)
{
    auto s = quietSnapshot();
    s.duck = 1.0f;
    PreparedEngine p (s);
    p.render (48000 * 2, 0.9f);
    EXPECT_NEAR (p.engine.duckGainSmoothed, std::pow (10.0f, -18.0f / 20.0f), 1e-4f);

    // The input stays loud here, so the gain climbs back only because the duck amount is 0. The
    // reduced gain checked above is 10^(-18/20), about 0.126.
    s.duck = 0.0f;
    p.engine.update (&s, 120.0f);
    p.render (48000, 0.9f);
    EXPECT_NEAR (p.engine.duckGainSmoothed, 1.0f, 1e-4f);
}

TEST (EffectEngine, AcceptsOnlyPlausibleTempos)
{
    auto s = quietSnapshot();
    PreparedEngine p (s);
    // The rows share one engine and depend on their order: a rejected tempo must leave the value
    // accepted before it. NaN, 500 and 19.9 therefore expect 90, and infinity expects 400. Both
    // limits, 20 and 400, are accepted themselves.
    const struct
    {
        float tempo, expected;
    } cases[] = { { 90.0f, 90.0f },
                  { std::numeric_limits<float>::quiet_NaN(), 90.0f },
                  { 500.0f, 90.0f },
                  { 19.9f, 90.0f },
                  { 20.0f, 20.0f },
                  { 400.0f, 400.0f },
                  { std::numeric_limits<float>::infinity(), 400.0f } };
    for (const auto& c : cases)
    {
        p.engine.update (&s, c.tempo);
        EXPECT_EQ (p.engine.bpm, c.expected) << c.tempo;
    }
}

TEST (EffectEngine, LimitsLevelsAndTreatsNonFiniteAsUnity)
{
    auto s = quietSnapshot();
    PreparedEngine p (s);
    // Infinity has to become 1 and not the upper limit, so clamping alone would fail here. The
    // limit, 1.9952623, is 10^(6/20), or +6 dB.
    s.level[0] = std::numeric_limits<float>::quiet_NaN();
    s.level[1] = 1.9952624f;
    s.level[2] = -1.0f;
    s.level[3] = std::numeric_limits<float>::infinity();
    p.engine.update (&s, 120.0f);
    EXPECT_EQ (p.engine.params.level[0], 1.0f);
    EXPECT_EQ (p.engine.params.level[1], 1.9952623f);
    EXPECT_EQ (p.engine.params.level[2], 0.0f);
    EXPECT_EQ (p.engine.params.level[3], 1.0f);
}

TEST (EffectEngine, ZeroLengthBlockChangesNothing)
{
    PreparedEngine p (quietSnapshot());
    float left = 0.7f, right = -0.7f;
    p.engine.render (&left, &right, 0);
    EXPECT_EQ (left, 0.7f);
    EXPECT_EQ (right, -0.7f);
}

TEST (EffectEngine, ReplacesNonFiniteInputWithSilence)
{
    auto s = quietSnapshot();
    for (auto& on : s.moduleOn)
        on = true;
    PreparedEngine p (s);
    // A NaN that got into the state of a recursive filter would stay there and spoil the samples
    // after it, so the outputs are compared with exact zero over the whole block.
    std::vector<float> left (512, std::numeric_limits<float>::quiet_NaN()),
        right (512, std::numeric_limits<float>::infinity());
    p.engine.render (left.data(), right.data(), 512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], 0.0f);
        EXPECT_EQ (right[i], 0.0f);
    }
}

TEST (EffectEngine, PrepareSnapsGainsButBypassGlides)
{
    auto s = quietSnapshot();
    s.bypass = true;
    s.mix = 0.8f;
    PreparedEngine p (s);
    EXPECT_EQ (p.engine.mixSmoothed, 0.8f);
    // Bypass is already requested, yet it starts from 0, so playback begins with the processed
    // sound and fades to the input.
    EXPECT_EQ (p.engine.bypassSmoothed, 0.0f);
    EXPECT_EQ (p.engine.duckGainSmoothed, 1.0f);
}

TEST (EffectEngine, EveryFixedRoutingWithAllModulesOnSoundsAndStaysFinite)
{
    for (int patch : { 0, 1, 2, 3, 4, 6 })
    {
        auto s = quietSnapshot();
        for (auto& on : s.moduleOn)
            on = true;
        s.filterModern = true;
        s.mix = 1.0f;
        PreparedEngine p (s, 48000.0, patchToCableMask (patch));

        double energy = 0.0;
        uint32_t seed = 1;
        // "All six serial" runs two half-second delays in a row, so listen for over a second.
        for (int block = 0; block < 500; ++block)
        {
            std::vector<float> left (256), right (256);
            for (size_t i = 0; i < left.size(); ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                // The top 24 bits of the seed divided by 2^24 give a value from 0 to just under 1,
                // which is then centred on zero. The noise lasts 20 x 256 = 5120 samples, about
                // 107 ms, and the remaining blocks feed silence so that the delays and the reverb
                // ring out. The seed restarts for each patch, so they all get the same input.
                left[i] = right[i] = block < 20 ? static_cast<float> (seed >> 8) / 16777216.0f - 0.5f : 0.0f;
            }
            p.engine.update (&s, 120.0f);
            p.engine.render (left.data(), right.data(), 256);
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "patch " << patch;
                energy += static_cast<double> (left[i]) * left[i];
            }
        }
        EXPECT_GT (energy, 0.01) << "patch " << patch;
    }
}
