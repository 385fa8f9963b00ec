/*
 * Checks how readParameterSnapshot turns raw parameter values into the units held in
 * ParameterSnapshot. Each test writes parameters, takes a snapshot through snapshotOf and compares
 * fields, mostly percentages that become fractions and choices that stay indices. The delay1Modern
 * and delay2Modern flags decide which set of parameters feeds each delay. Writing a parameter can
 * set such a flag again, so the legacy tests clear it after their last write.
 */
#include "helpers/ProcessorTestSupport.h"
#include "processor/MireluneProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Returns by value, so the result stays valid after the local snapshot is gone, and later
// parameter writes do not alter it.
ParameterSnapshot snapshotOf (const MireluneProcessor& processor)
{
    ParameterSnapshot s;
    return processor.readParameterSnapshot (s);
}
} // namespace

// Up to 100 % the gain is the percentage divided by 100. Above that it rises in a straight line to
// +6 dB at 200 %, which is 10^(6/20) = 1.9952624; 150 % is halfway, 1 + 0.9952624 / 2 = 1.4976312.
TEST (ParameterSnapshot, AppliesTheLevelLaw)
{
    const struct
    {
        float percent, linear;
    } cases[] = { { 0.0f, 0.0f }, { 50.0f, 0.5f }, { 100.0f, 1.0f }, { 150.0f, 1.4976312f }, { 200.0f, 1.9952624f } };

    MireluneProcessor processor;
    for (const auto& c : cases)
    {
        setPlain (processor, "level3", c.percent);
        EXPECT_FLOAT_EQ (snapshotOf (processor).level[3], c.linear) << c.percent;
    }
}

// Takes a snapshot of an untouched processor. Mix, spread and feedback arrive as fractions, so 80
// % reads 0.8, while tonePercent keeps its percent scale.
TEST (ParameterSnapshot, ReadsDefaultsAsTheLayoutHasThem)
{
    MireluneProcessor processor;
    const auto s = snapshotOf (processor);
    EXPECT_TRUE (s.delaySettingsValid);
    EXPECT_TRUE (s.doublerTimesValid);
    EXPECT_TRUE (s.filterModern);
    EXPECT_TRUE (s.moduleOn[2]);
    EXPECT_FALSE (s.moduleOn[0]);
    EXPECT_FLOAT_EQ (s.mix, 0.5f);
    EXPECT_FLOAT_EQ (s.decaySeconds, 2.3f);
    EXPECT_FLOAT_EQ (s.predelayMs, 0.0f);
    EXPECT_FLOAT_EQ (s.reverbLpfHz, 14202.0f);
    EXPECT_FLOAT_EQ (s.spread, 0.8f);
    EXPECT_EQ (s.verbMode, 2);
    EXPECT_EQ (s.filterHpSlope, 1);
    // Reads 1 although the default of "delay1Flavor" is 0, so voicing is not simply that choice
    // index.
    EXPECT_EQ (s.delay[0].voicing, 1);
    EXPECT_EQ (s.delay[0].mode, 1);
    EXPECT_EQ (s.delay[0].division, 4);
    EXPECT_FLOAT_EQ (s.delay[0].timeMs, 250.0f);
    EXPECT_FLOAT_EQ (s.delay[1].feedback, 0.25f);
    EXPECT_FLOAT_EQ (s.delay[1].tonePercent, 50.0f);
    EXPECT_FALSE (s.returnMode);
    EXPECT_FALSE (s.bypass);
    // Also covers slots 3 and 4, which have no parameter behind them and must still read false.
    for (bool insert : s.insertOn)
        EXPECT_FALSE (insert);
}

// Exactly 0.5 counts as on and 0.49 as off.
TEST (ParameterSnapshot, ReadsBooleansAboveHalf)
{
    MireluneProcessor processor;
    processor.parameters.getParameter ("insert5")->setValueNotifyingHost (0.5f);
    processor.parameters.getParameter ("returnMode")->setValueNotifyingHost (0.49f);
    processor.parameters.getParameter ("on0")->setValueNotifyingHost (1.0f);
    const auto s = snapshotOf (processor);
    EXPECT_TRUE (s.insertOn[5]);
    EXPECT_FALSE (s.returnMode);
    EXPECT_TRUE (s.moduleOn[0]);
    EXPECT_FALSE (s.insertOn[3]);
}

// With the flag cleared, delay 1 takes its settings from the short parameters, while tone still
// comes from "delay1Tone".
TEST (ParameterSnapshot, LegacyShortDelayFollowsTheShortParameters)
{
    MireluneProcessor processor;
    processor.delay1Modern = false;
    setPlain (processor, "shortTone", 3);
    setPlain (processor, "shortNote", 0);
    setPlain (processor, "shortModifier", 2);
    setPlain (processor, "slap", 120);
    setPlain (processor, "shortFeedback", 30);
    setPlain (processor, "delay1Tone", 70);
    processor.delay1Modern = false; // the tone write above touched the family

    auto s = snapshotOf (processor);
    const auto& d = s.delay[0];
    EXPECT_EQ (d.voicing, 3);
    // "shortNote" 0 is "Slap", which selects plain time mode with the slap value, here 120 ms. The
    // other notes select sync.
    EXPECT_EQ (d.mode, 0);
    // The division is the note index plus one: 0 gives 1, and "1/16" at index 1 gives 2, its place
    // in the seven-item division list.
    EXPECT_EQ (d.division, 1);
    EXPECT_EQ (d.feel, 2);
    EXPECT_EQ (d.spatial, 1);
    EXPECT_FLOAT_EQ (d.timeMs, 120.0f);
    EXPECT_FLOAT_EQ (d.feedback, 0.3f);
    EXPECT_FLOAT_EQ (d.feed, 1.0f);
    EXPECT_FLOAT_EQ (d.tonePercent, 70.0f);

    setPlain (processor, "shortNote", 1);
    s = snapshotOf (processor);
    EXPECT_EQ (s.delay[0].mode, 1);
    EXPECT_EQ (s.delay[0].division, 2);

    // Delay 2 stays on its modern parameters.
    EXPECT_EQ (s.delay[1].voicing, 1);
}

TEST (ParameterSnapshot, LegacyLongDelayFollowsTheLongParameters)
{
    MireluneProcessor processor;
    setPlain (processor, "longTone", 2);
    setPlain (processor, "longNote", 2);
    setPlain (processor, "longModifier", 1);
    setPlain (processor, "longFeedback", 60);
    setPlain (processor, "feed", 40);
    setPlain (processor, "slap", 200);
    // Cleared after the writes, so that none of them can leave it set.
    processor.delay2Modern = false;

    const auto d = snapshotOf (processor).delay[1];
    EXPECT_EQ (d.voicing, 2);
    EXPECT_EQ (d.mode, 1);
    // "longNote" 2 is "1/2", which is item 5 of the division list, an offset of three.
    EXPECT_EQ (d.division, 5);
    EXPECT_EQ (d.feel, 1);
    EXPECT_EQ (d.spatial, 0);
    // The slap value fills timeMs for the long delay too, even though its mode is sync.
    EXPECT_FLOAT_EQ (d.timeMs, 200.0f);
    EXPECT_FLOAT_EQ (d.feedback, 0.6f);
    EXPECT_FLOAT_EQ (d.feed, 0.4f);
}

// NaN must give the default, not a range limit: decay reads 2.3 and not its minimum 0.3, and level
// 2 reads unity.
TEST (ParameterSnapshot, NonFiniteValuesReadAsDefaults)
{
    MireluneProcessor processor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const char* id : { "mix", "decay", "level2", "filterHP", "delay1Ms", "input" })
        processor.parameters.getParameter (id)->setValueNotifyingHost (nan);

    const auto s = snapshotOf (processor);
    EXPECT_FLOAT_EQ (s.mix, 0.5f);
    EXPECT_FLOAT_EQ (s.decaySeconds, 2.3f);
    EXPECT_FLOAT_EQ (s.level[2], 1.0f);
    EXPECT_FLOAT_EQ (s.filterHpHz, 20.0f);
    EXPECT_FLOAT_EQ (s.delay[0].timeMs, 250.0f);
    EXPECT_FLOAT_EQ (s.inputDb, 0.0f);
}
