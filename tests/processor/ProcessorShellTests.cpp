/*
 * Checks what the processor shows to a host apart from its sound: identity, programs, bus layouts,
 * boolean parameters and the flags that mark modern parameters as in use. Most parameter writes go
 * through setNormalised, which notifies listeners as a host change would. Such a write can set
 * filterModern, delay1Modern or delay2Modern, unless restoringState is true at that moment. Tests
 * of those flags therefore clear them first, since a new processor starts with all three set.
 */
#include "processor/MireluneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Takes a position from 0 to 1, not a plain value. The id must exist, because the looked-up
// pointer is used unchecked.
void setNormalised (MireluneProcessor& processor, const char* id, float normalised)
{
    processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
}

// Builds a layout with one bus for each set in the lists. An empty list gives no bus at all, which
// differs from one bus that is disabled; the layout test covers both.
juce::AudioProcessor::BusesLayout layoutOf (std::initializer_list<juce::AudioChannelSet> inputs,
                                            std::initializer_list<juce::AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : inputs)
        layout.inputBuses.add (set);
    for (const auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}
} // namespace

TEST (ProcessorShell, StartsFresh)
{
    MireluneProcessor processor;
    EXPECT_EQ (processor.getName(), "Mirelune");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 23);
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
    EXPECT_TRUE (processor.delay1Modern.load());
    EXPECT_TRUE (processor.delay2Modern.load());
    EXPECT_TRUE (processor.filterModern.load());
    EXPECT_FALSE (processor.restoringState.load());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    // The layout does have a "bypass" parameter, but it is not handed to the host as the dedicated
    // bypass control.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    // Modules 3 and 4 have no insert parameter, so their pointers stay null and code that walks
    // insertRaw must check before reading.
    EXPECT_EQ (processor.insertRaw[3], nullptr);
    EXPECT_EQ (processor.insertRaw[4], nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

// There are 23 programs, so valid indices are 0 to 22. An index just outside either end gives an
// empty name, and a rename leaves the name as it was.
TEST (ProcessorShell, NamesTheProgramsAndIgnoresRenames)
{
    MireluneProcessor processor;
    EXPECT_EQ (processor.getProgramName (0), "Mirel Plate");
    EXPECT_EQ (processor.getProgramName (22), "Fuzz Drive");
    EXPECT_EQ (processor.getProgramName (23), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
    processor.changeProgramName (3, "Renamed");
    EXPECT_EQ (processor.getProgramName (3), "Wide Support");
}

// One bus arrangement, the answer expected for it, and a label that is printed on failure.
struct LayoutCase
{
    const char* what;
    juce::AudioProcessor::BusesLayout layout;
    bool supported;
};

// The output must be stereo and the input mono or stereo. Missing and disabled inputs are both
// refused, so the processor cannot be loaded without an input.
TEST (ProcessorShell, SupportsMonoOrStereoInWithStereoOut)
{
    using Set = juce::AudioChannelSet;
    const LayoutCase cases[] = {
        { "stereo/stereo", layoutOf ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono/stereo", layoutOf ({ Set::mono() }, { Set::stereo() }), true },
        { "stereo/mono", layoutOf ({ Set::stereo() }, { Set::mono() }), false },
        { "mono/mono", layoutOf ({ Set::mono() }, { Set::mono() }), false },
        { "no input", layoutOf ({}, { Set::stereo() }), false },
        { "disabled input", layoutOf ({ Set::disabled() }, { Set::stereo() }), false },
        { "5.1 input", layoutOf ({ Set::create5point1() }, { Set::stereo() }), false },
        { "no output", layoutOf ({ Set::stereo() }, {}), false },
    };

    MireluneProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.supported) << c.what;
}

TEST (ProcessorShell, StableBoolReadsExactlyZeroOrOne)
{
    MireluneProcessor processor;
    auto* parameter = processor.parameters.getParameter ("bypass");
    const struct
    {
        float stored, normalised, plain;
    } cases[] = { { 0.5f, 1.0f, 1.0f },
                  { 0.49999f, 0.0f, 0.0f },
                  { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f },
                  { 0.75f, 1.0f, 1.0f },
                  { 1.0f, 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        parameter->setValueNotifyingHost (c.stored);
        EXPECT_EQ (parameter->getValue(), c.normalised) << c.stored;
        EXPECT_EQ (processor.parameters.getRawParameterValue ("bypass")->load(), c.plain) << c.stored;
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter)->get(), c.plain > 0.5f);
    }
}

// A parameter id and the state expected of each flag after that parameter alone is written.
struct FlagCase
{
    const char* id;
    bool filter, delay1, delay2;
};

// Writing a modern filter or delay parameter sets the flag of its own family and no other.
// "filterMode" belongs to the legacy filter and sets none, while "delay2Legacy" counts as a modern
// delay 2 parameter despite its name.
TEST (ProcessorShell, TouchingModernParametersSetsTheirFlags)
{
    const FlagCase cases[] = {
        { "filterHPSlope", true, false, false }, { "filterLP", true, false, false },
        { "delay2Legacy", false, false, true },  { "delay1Tone", false, true, false },
        { "delay1Flavor", false, true, false },  { "delay2Ms", false, false, true },
        { "filterMode", false, false, false },   { "mix", false, false, false },
        { "slap", false, false, false },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case keeps a flag set by one case from showing up in the next.
        MireluneProcessor processor;
        processor.filterModern = processor.delay1Modern = processor.delay2Modern = false;
        // 0.9 differs from the default of each parameter listed, so the write is a real change
        // even after choices and switches snap to a step.
        setNormalised (processor, c.id, 0.9f);
        EXPECT_EQ (processor.filterModern.load(), c.filter) << c.id;
        EXPECT_EQ (processor.delay1Modern.load(), c.delay1) << c.id;
        EXPECT_EQ (processor.delay2Modern.load(), c.delay2) << c.id;
    }
}

// While restoringState is true, parameter writes must leave the flags alone; otherwise loading old
// settings would mark them as modern.
TEST (ProcessorShell, IgnoresChangesWhileRestoring)
{
    MireluneProcessor processor;
    processor.filterModern = processor.delay1Modern = false;
    processor.restoringState = true;
    setNormalised (processor, "filterHP", 0.7f);
    setNormalised (processor, "delay1Ms", 0.7f);
    EXPECT_FALSE (processor.filterModern.load());
    EXPECT_FALSE (processor.delay1Modern.load());

    processor.restoringState = false;
    // A new write is needed once restoring ends, and 0.2 differs from the 0.7 written before, so
    // it counts as a change.
    setNormalised (processor, "filterHP", 0.2f);
    EXPECT_TRUE (processor.filterModern.load());
}
