/*
 * Pins down the parameters that MireluneProcessor exposes: their order, ids, names, ranges,
 * defaults and choice lists, and how values turn into text and back. A hand-written table holds
 * one Expected row per parameter, and the first test walks that table and compares each row with
 * the live parameter at the same index. Later tests check the curve built by makeFloatRange, the
 * text conversions, and that the default cable masks agree with parallelCableMask. Each test that
 * needs a processor builds its own, so no parameter state passes between tests.
 */
#include "processor/MireluneProcessor.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// One value for each JUCE parameter class that the layout may use; kindOf maps a live parameter
// onto it.
enum class Kind
{
    floating,
    choice,
    integer,
    boolean
};

// One row of the table. Limits and defaults are in plain units, not normalised ones. For a choice
// they are item indices, so the maximum is the number of choices minus one: "patch" has seven
// items and runs from 0 to 6.
struct Expected
{
    // Position in the processor's parameter list. The test looks parameters up by this number, so
    // inserting a row means renumbering each later one.
    int index;
    std::string id;
    Kind kind;
    std::string name;
    float minimum, maximum, defaultValue;
    // Stays empty for other kinds than choice. The default initialiser lets those rows leave it
    // out.
    std::vector<const char*> choices = {};
};

// The full table, in creation order.
std::vector<Expected> expectedParameters()
{
    std::vector<Expected> e;
    // Position here is the module number used as the id suffix, so "on2" and "amount2" belong to
    // the reverb.
    const char* modules[] = { "Delay 1", "Delay 2", "Reverb", "Filter", "Distortion", "Doubling" };

    // The two parameters of a module sit side by side: i = 2 gives "on2" at index 4 and "amount2"
    // at index 5. The loop fills indices 0 to 11.
    for (int i = 0; i < 6; ++i)
    {
        // Module 2, the reverb, is the one module that is on by default.
        e.push_back ({ 2 * i, "on" + std::to_string (i), Kind::boolean,
                       std::string (modules[i]) + " On", 0, 1, i == 2 ? 1.0f : 0.0f });
        e.push_back ({ 2 * i + 1, "amount" + std::to_string (i), Kind::floating,
                       std::string (modules[i]) + (i < 2 ? " Mix %" : " Amount %"), 0, 100, 100 });
    }
    const std::vector<const char*> modifiers { "Straight", "Dotted", "Triplet" };
    const std::vector<const char*> tones { "Original", "Mirel Slap", "Mirel Medium", "Mirel Long" };
    e.push_back ({ 12, "shortNote", Kind::choice, "Short timing", 0, 2, 0, { "Slap", "1/16", "1/8" } });
    e.push_back ({ 13, "shortModifier", Kind::choice, "Short modifier", 0, 2, 0, modifiers });
    e.push_back ({ 14, "slap", Kind::floating, "Slap ms", 40, 250, 95 });
    e.push_back ({ 15, "shortFeedback", Kind::floating, "Short feedback %", 0, 45, 8 });
    // The default is an index into the choices, so 1 means "1/4".
    e.push_back ({ 16, "longNote", Kind::choice, "Long timing", 0, 2, 1, { "1/8", "1/4", "1/2" } });
    e.push_back ({ 17, "longModifier", Kind::choice, "Long modifier", 0, 2, 0, modifiers });
    e.push_back ({ 18, "longFeedback", Kind::floating, "Long feedback %", 0, 75, 25 });
    e.push_back ({ 19, "feed", Kind::floating, "Long feed % (automate for throws)", 0, 100, 100 });
    e.push_back (
        { 20, "verbMode", Kind::choice, "Reverb environment", 0, 2, 2, { "Mirel Room", "Mirel Hall", "Mirel Plate" } });
    // The name says ms, but the stored range is in seconds, 0.3 to 8. Only the text shown and
    // typed is in milliseconds, so 2.3 appears as "2300".
    e.push_back ({ 21, "decay", Kind::floating, "Decay ms", 0.3f, 8, 2.3f });
    e.push_back ({ 22, "predelay", Kind::floating, "Pre-delay ms", 0, 150, 0 });
    e.push_back ({ 23, "hpf", Kind::floating, "Reverb HPF Hz", 40, 600, 64 });
    e.push_back ({ 24, "lpf", Kind::floating, "Reverb LPF Hz", 2000, 18000, 14202 });
    e.push_back (
        { 25, "filterMode", Kind::choice, "Legacy filter character", 0, 2, 0, { "Tone", "Band-pass", "Telephone" } });
    e.push_back ({ 26, "frequency", Kind::floating, "Legacy filter frequency Hz", 200, 8000, 1000 });
    e.push_back ({ 27, "shape", Kind::floating, "Legacy filter shape", -100, 100, 0 });
    e.push_back ({ 28, "driveMode", Kind::choice, "Distortion character", 0, 2, 0, { "Warm", "Crunch", "Fuzz" } });
    e.push_back ({ 29, "drive", Kind::floating, "Distortion drive %", 0, 100, 25 });
    e.push_back ({ 30, "doubleMode", Kind::choice, "Doubling character", 0, 2, 0, { "Tight", "Wide", "Chorus" } });
    e.push_back ({ 31, "spread", Kind::floating, "Doubling spread %", 0, 100, 80 });
    e.push_back ({ 32,
                   "patch",
                   Kind::choice,
                   "Patch",
                   0,
                   6,
                   0,
                   { "Parallel", "Distortion > Reverb", "Filter > Doubling", "Delay > Reverb + Filter",
                     "All six serial", "Custom cables", "Reverb > Distortion" } });
    // Kept as floats because defaultValue is a float, and a run-time int would be a narrowing
    // error inside the braces. The values must match parallelCableMask, which the last test in
    // this group checks.
    const float edges[] = { 128, 128, 128, 16, 39, 128, 8 };
    for (int k = 0; k < 7; ++k)
        e.push_back ({ 33 + k, "edge" + std::to_string (k), Kind::integer,
                       "Cable mask " + std::to_string (k), 0, 255, edges[k] });
    e.push_back ({ 40, "input", Kind::floating, "Input dB", -24, 12, 0 });
    e.push_back ({ 41, "output", Kind::floating, "Output dB", -24, 12, 0 });
    e.push_back ({ 42, "mix", Kind::floating, "Mix %", 0, 100, 50 });
    e.push_back ({ 43, "duck", Kind::floating, "Duck %", 0, 100, 0 });
    e.push_back ({ 44, "recovery", Kind::floating, "Duck recovery ms", 80, 1000, 250 });
    e.push_back ({ 45, "returnMode", Kind::boolean, "Return (wet only)", 0, 1, 0 });
    e.push_back ({ 46, "bypass", Kind::boolean, "Bypass", 0, 1, 0 });
    e.push_back ({ 47, "shortTone", Kind::choice, "Short tone", 0, 3, 0, tones });
    e.push_back ({ 48, "longTone", Kind::choice, "Long tone", 0, 3, 0, tones });
    for (int n = 1; n <= 2; ++n)
    {
        // Each delay takes nine consecutive indices: 49 to 57 for n = 1 and 58 to 66 for n = 2.
        // Adding a delay parameter changes the 9 here and shifts each index from 67 on.
        const int base = 49 + 9 * (n - 1);
        const auto id = [&] (const char* suffix) { return "delay" + std::to_string (n) + suffix; };
        const auto name = [&] (const char* suffix) { return "Delay " + std::to_string (n) + " " + suffix; };
        e.push_back (
            { base, id ("Flavor"), Kind::choice, name ("legacy character"), 0, 2, 0, { "Tape", "Bright", "Dark" } });
        // Index 1, "Sync", is the default, so the default time of 250 ms below is stored but is
        // not the selected timing mode.
        e.push_back ({ base + 1, id ("Mode"), Kind::choice, name ("timing mode"), 0, 1, 1, { "Time", "Sync" } });
        // Default 4 selects "1/4". The snapshot carries this same index, so reordering the items
        // would change what a stored division means.
        e.push_back ({ base + 2,
                       id ("Division"),
                       Kind::choice,
                       name ("division"),
                       0,
                       6,
                       4,
                       { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" } });
        e.push_back ({ base + 3, id ("Feel"), Kind::choice, name ("feel"), 0, 2, 0, modifiers });
        e.push_back ({ base + 4,
                       id ("Spatial"),
                       Kind::choice,
                       name ("stereo mode"),
                       0,
                       2,
                       0,
                       { "Stereo", "Ping-Pong", "Mono" } });
        e.push_back ({ base + 5, id ("Ms"), Kind::floating, name ("time ms"), 1, 4000, 250 });
        e.push_back ({ base + 6, id ("Feedback"), Kind::floating, name ("feedback %"), 0, 75, 25 });
        e.push_back ({ base + 7, id ("Feed"), Kind::floating, name ("feed %"), 0, 100, 100 });
        // The number comes at the end of this name, so the name helper, which puts it after
        // "Delay", does not fit.
        e.push_back (
            { base + 8, id ("Legacy"), Kind::boolean, "Legacy original delay " + std::to_string (n), 0, 1, 0 });
    }
    e.push_back ({ 67, "delay1Tone", Kind::floating, "Delay 1 Tone %", 0, 100, 50 });
    e.push_back ({ 68, "delay2Tone", Kind::floating, "Delay 2 Tone %", 0, 100, 50 });
    e.push_back ({ 69, "filterHP", Kind::floating, "Filter HP Hz", 20, 17850, 20 });
    e.push_back ({ 70, "filterLP", Kind::floating, "Filter LP Hz", 23, 20000, 20000 });
    e.push_back ({ 71, "filterHPRes", Kind::floating, "Filter HP resonance %", 0, 100, 0 });
    e.push_back ({ 72, "filterLPRes", Kind::floating, "Filter LP resonance %", 0, 100, 0 });
    const std::vector<const char*> slopes { "12 dB/oct", "24 dB/oct", "48 dB/oct" };
    e.push_back ({ 73, "filterHPSlope", Kind::choice, "Filter HP slope", 0, 2, 1, slopes });
    e.push_back ({ 74, "filterLPSlope", Kind::choice, "Filter LP slope", 0, 2, 1, slopes });
    e.push_back ({ 75, "doubleLeftMs", Kind::floating, "Doubler left voice ms", 10, 50, 16 });
    e.push_back ({ 76, "doubleRightMs", Kind::floating, "Doubler right voice ms", 10, 50, 21 });
    // These names carry the module number instead of the module's name. The 100 default is unity
    // gain, and 200 is about +6 dB.
    for (int i = 0; i < 6; ++i)
        e.push_back ({ 77 + i, "level" + std::to_string (i), Kind::floating,
                       "Module " + std::to_string (i) + " Level % (100 unity, 200 +6dB)", 0, 200, 100 });
    int insertIndex = 83;
    // Modules 3 and 4, filter and distortion, have no insert switch. Suffix and index therefore
    // drift apart: "insert2" is at 85 and "insert5" at 86, the last index.
    for (int i : { 0, 1, 2, 5 })
        e.push_back ({ insertIndex++, "insert" + std::to_string (i), Kind::boolean,
                       std::string (modules[i]) + " Insert (dry/wet + bypass)", 0, 1, 0 });
    return e;
}

// Finds the kind by trying the bool, choice and int classes in turn. Whatever matches none of
// them, including null, counts as floating, so the caller must rule out null first.
Kind kindOf (juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
        return Kind::boolean;
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
        return Kind::choice;
    if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr)
        return Kind::integer;
    return Kind::floating;
}
} // namespace

// Compares each table row with the live parameter. The two size checks use ASSERT because the loop
// indexes the list with numbers from the table, and 87 entries cover indices 0 to 86.
TEST (ParameterLayout, HasEveryParameterInCreationOrder)
{
    MireluneProcessor processor;
    const auto& list = processor.getParameters();
    const auto expected = expectedParameters();
    ASSERT_EQ (list.size(), 87);
    ASSERT_EQ (expected.size(), 87u);

    for (const auto& e : expected)
    {
        // Adds the id to each failure message inside the loop, which otherwise would not tell
        // which row failed.
        SCOPED_TRACE (e.id);
        const juce::String id (e.id);
        // The list holds base class pointers; the id and the range need the ranged type. The
        // ASSERT below ends the test before a failed cast is dereferenced.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[e.index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), id);
        // 200 is the length limit passed to getName, longer than any name in the table, so no name
        // is cut.
        EXPECT_EQ (p->getName (200), juce::String (e.name));
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (kindOf (p), e.kind);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getVersionHint(), 1);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.minimum);
        EXPECT_FLOAT_EQ (range.end, e.maximum);
        // The default is kept normalised, from 0 to 1, so it goes through the range before it is
        // compared. The raw value in the next check is already in plain units.
        EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), e.defaultValue, 1e-4f);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (id)->load(), e.defaultValue, 1e-4f);

        if (e.kind == Kind::floating)
        {
            // Decay steps by 0.001 because it is in seconds, which makes one step a millisecond.
            // The other float parameters move in whole units.
            EXPECT_FLOAT_EQ (range.interval, id == "decay" ? 0.001f : 1.0f);
        }

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            // A differing count ends the test here, so the loop below cannot index past the
            // shorter list.
            ASSERT_EQ (choice->choices.size(), static_cast<int> (e.choices.size()));
            for (size_t c = 0; c < e.choices.size(); ++c)
                EXPECT_EQ (choice->choices[static_cast<int> (c)], e.choices[c]);
        }
    }

    EXPECT_EQ (processor.parameters.getParameter ("insert3"), nullptr);
    EXPECT_EQ (processor.parameters.getParameter ("insert4"), nullptr);
}

// Checks the skewed range for delay times. The position is the fraction of the range raised to the
// skew, so for 300 ms to sit at the middle the skew must be log(0.5) / log(299 / 3999), about
// 0.26728.
TEST (ParameterLayout, DelayTimeIsSkewedAround300Ms)
{
    const auto range = makeFloatRange ("delay1Ms", 1.0f, 4000.0f);
    EXPECT_NEAR (range.skew, 0.267278f, 1e-5f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 300.0f, 0.01f);
    EXPECT_NEAR (range.convertTo0to1 (250.0f), 0.4761f, 1e-4f);
    // 0.25 is 0.5 squared, so the fraction of the range is squared as well: (299 / 3999) squared
    // times 3999, plus 1, gives about 23.4 ms.
    EXPECT_NEAR (range.convertFrom0to1 (0.25f), 23.4f, 0.1f);
    EXPECT_NEAR (range.convertFrom0to1 (0.75f), 1364.0f, 1.0f);
    EXPECT_FLOAT_EQ (makeFloatRange ("delay2Ms", 1.0f, 4000.0f).skew, range.skew);
    // The skew depends on the id passed in: both delay times get the same curve, while "slap"
    // stays linear.
    EXPECT_FLOAT_EQ (makeFloatRange ("slap", 40.0f, 250.0f).skew, 1.0f);
}

// Text typed for a parameter and the plain value it must give after parsing and limiting.
struct TextCase
{
    const char* id;
    const char* text;
    float plain;
};

TEST (ParameterLayout, ConvertsTextBothWays)
{
    MireluneProcessor processor;
    auto* decay = processor.parameters.getParameter ("decay");
    EXPECT_EQ (decay->getText (decay->getValue(), 10), "2300");
    // The last argument selects display in milliseconds: with true 0.301 is shown as 301, with
    // false the number is printed unscaled.
    EXPECT_EQ (parameterValueToText (0.301f, 10, true), "301");
    EXPECT_EQ (parameterValueToText (-24.0f, 10, false), "-24");

    // Decay text is read as milliseconds and then limited, so "10000" is 10 s and ends at 8. Text
    // that is no finite number counts as 0 before limiting: "abc" gives 0 for input but 40, the
    // minimum, for slap. "inf" gives 0 for mix, not the maximum.
    const TextCase cases[] = {
        { "decay", "450", 0.45f },     { "decay", "10000", 8.0f },  { "decay", "0.3", 0.3f },
        { "slap", "abc", 40.0f },      { "input", "abc", 0.0f },    { "input", "nan", 0.0f },
        { "mix", "inf", 0.0f },        { "slap", "-inf", 40.0f },   { "mix", "37", 37.0f },
        { "delay1Ms", "300", 300.0f }, { "decay", "2301", 2.301f },
    };
    for (const auto& c : cases)
    {
        auto* p = processor.parameters.getParameter (c.id);
        // getValueForText returns a normalised value, so it is converted back to compare plain
        // units.
        const float plain = p->convertFrom0to1 (p->getValueForText (c.text));
        EXPECT_NEAR (plain, c.plain, 1e-4f) << c.id << " <- " << c.text;
        EXPECT_TRUE (std::isfinite (plain));
    }
}

// Choosing "Custom cables" before editing any mask should start from the parallel routing. Since
// the defaults and parallelCableMask are kept separately, a change to one needs the same change to
// the other.
TEST (ParameterLayout, CustomCablesDefaultToTheParallelRouting)
{
    MireluneProcessor processor;
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (static_cast<int> (processor.edgeRaw[k]->load()), parallelCableMask()[k]);
}
