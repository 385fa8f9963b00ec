/*
 * Checks the factory programs from the outside: the value every parameter ends at, and the exact
 * stream of notifications a host receives on the way. expectedEndStates lists each program as
 * differences from the defaults, built by layering small maps. Where a missed reset must show, a
 * test first moves the processor away from its defaults, then selects a program and reads the
 * plain values back or goes through what HostRecorder collected. The recorder is attached just
 * before the calls under test and removed straight after, so that only their events are counted.
 */
#include "helpers/ProcessorTestSupport.h"
#include "processor/FactoryPrograms.h"
#include "processor/MireluneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
using Values = std::map<std::string, float>;

// Records what the host would see, in order.
struct HostRecorder : juce::AudioProcessorListener
{
    // Only change events carry a normalised value; the gesture events leave it at 0. A display
    // event belongs to no parameter and has index -1, so it must never be used to look a parameter
    // up.
    struct Event
    {
        enum Kind
        {
            change,
            gestureBegin,
            gestureEnd,
            display
        } kind;
        int index;
        float normalised;
    };
    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ Event::change, index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override
    {
        events.push_back ({ Event::display, -1, 0.0f });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::gestureBegin, index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::gestureEnd, index, 0.0f });
    }
};

// Moves many parameters and the flags away from their defaults so that the reset must show.
void disturb (MireluneProcessor& processor)
{
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        auto& parameter = parameterAt (processor, i);
        // returnMode is left out because a program keeps it, and the expected lists assume it is
        // at its default, off. The others get 0.43 added and wrapped, which keeps them within 0 to
        // 1 and away from the default: 0.2 becomes 0.63, 0.8 becomes 0.23.
        if (parameter.paramID != "returnMode")
            parameter.setValueNotifyingHost (std::fmod (parameter.getDefaultValue() + 0.43f, 1.0f));
    }
    processor.delay1Modern = false;
    processor.delay2Modern = false;
    processor.filterModern = false;
    processor.currentProgram = 2;
}

// Returns base with the entries of more added or put in place of its own. base is a copy, so the
// shared constants stay as they are; in nested calls the outermost list wins. Program 8, for
// example, starts from d0 with delay1Feedback 8 and ends with 15.
Values with (Values base, const Values& more)
{
    for (const auto& [id, value] : more)
        base[id] = value;
    return base;
}

// The modern delay values derived from the legacy defaults, where they differ from their own defaults.
const Values derivedFromDefaults = {
    { "delay1Mode", 0 }, { "delay1Ms", 95 }, { "delay1Division", 1 }, { "delay1Feedback", 8 }, { "delay2Ms", 95 }
};
// The hall and room rows are whole sets of reverb values. They replace what a program wrote
// before, as the decay writes 2.3, 2.5, 4.4 of program 5 show further down.
const Values hall = { { "verbMode", 1 }, { "decay", 4.4f }, { "predelay", 4 }, { "hpf", 160 }, { "lpf", 6100 } };
const Values room = { { "verbMode", 0 }, { "decay", 0.82f }, { "predelay", 55 }, { "hpf", 67 }, { "lpf", 7824 } };
// Custom cables (patch 5) with one module in the path: bit n of an edge value is module n, 128 is
// the output, and edge6 belongs to the input. Here edge6 = 8 feeds module 3, the filter, and edge3
// = 128 sends it out; all other cables are cleared.
const Values filterCables = { { "edge0", 0 }, { "edge1", 0 }, { "edge2", 0 }, { "edge3", 128 },
                              { "edge4", 0 }, { "edge5", 0 }, { "edge6", 8 }, { "patch", 5 } };
// The same path through module 4: edge6 = 16 leads into the distortion and edge4 = 128 to the
// output.
const Values distortionCables = { { "edge0", 0 },   { "edge1", 0 }, { "edge2", 0 },  { "edge3", 0 },
                                  { "edge4", 128 }, { "edge5", 0 }, { "edge6", 16 }, { "patch", 5 } };
const Values wideDoubler = { { "doubleLeftMs", 23 }, { "doubleRightMs", 28 } };

// Every parameter that differs from its default after each program ("returnMode" off).
std::vector<Values> expectedEndStates()
{
    // d0 is also the base of programs that change a legacy delay value; the derived one is then
    // listed as well, like longFeedback 38 and delay2Feedback 38 in program 2.
    const auto d0 = derivedFromDefaults;
    const Values fullWet = with (filterCables, { { "on2", 0 }, { "on3", 1 }, { "mix", 100 } });
    const Values distortedReverb =
        with (hall, { { "patch", 6 }, { "on4", 1 }, { "driveMode", 2 }, { "input", 6 }, { "output", -6 } });
    // Slap 77 and short feedback 26 show up again in the derived values: 77 as the time of both
    // delays, 26 as the feedback of Delay 1. They stand in place of the 95 and 8 of d0, so this
    // map is complete without it.
    const Values tapeDerived = { { "slap", 77 },          { "shortFeedback", 26 },
                                 { "delay1Mode", 0 },     { "delay1Ms", 77 },
                                 { "delay1Division", 1 }, { "delay1Feedback", 26 },
                                 { "delay2Ms", 77 },      { "on2", 0 } };
    const Values driveAlone = with (distortionCables, { { "on2", 0 }, { "on4", 1 }, { "drive", 100 } });

    // The position in the vector is the program number. A parameter missing from a list is
    // expected at its default, so a list must name every difference, including those that follow
    // from another value: longTone 3 appears again as delay2Flavor 2, longModifier 1 as delay2Feel
    // 1.
    return {
        /* 0 */ d0,
        /* 1 */
        { { "on2", 0 },
          { "on0", 1 },
          { "slap", 115 },
          { "shortFeedback", 18 },
          { "delay1Mode", 0 },
          { "delay1Ms", 115 },
          { "delay1Division", 1 },
          { "delay1Feedback", 18 },
          { "delay2Ms", 115 } },
        /* 2 */
        with (d0, { { "on1", 1 },
                    { "amount1", 90 },
                    { "longFeedback", 38 },
                    { "amount2", 55 },
                    { "duck", 15 },
                    { "delay2Feedback", 38 } }),
        /* 3 */ with (with (d0, wideDoubler), { { "on2", 0 }, { "on5", 1 }, { "doubleMode", 1 }, { "output", -3 } }),
        /* 4 */ with (d0, hall),
        /* 5 */ with (with (d0, distortedReverb), { { "drive", 85 } }),
        /* 6 */
        with (with (d0, wideDoubler), { { "patch", 2 },
                                        { "on2", 0 },
                                        { "on3", 1 },
                                        { "on5", 1 },
                                        { "doubleMode", 1 },
                                        { "filterMode", 1 },
                                        { "frequency", 1300 },
                                        { "shape", -65 },
                                        { "filterHP", 500 },
                                        { "filterLP", 3000 } }),
        /* 7 */
        with (with (d0, hall), { { "patch", 3 },
                                 { "on1", 1 },
                                 { "on3", 1 },
                                 { "longModifier", 1 },
                                 { "longFeedback", 50 },
                                 { "filterMode", 2 },
                                 { "frequency", 1100 },
                                 { "shape", -80 },
                                 { "delay2Feel", 1 },
                                 { "delay2Feedback", 50 },
                                 { "filterHP", 850 },
                                 { "filterLP", 2600 },
                                 { "filterHPRes", 10 },
                                 { "filterLPRes", 18 } }),
        /* 8 */
        with (d0, { { "patch", 4 },
                    { "on0", 1 },
                    { "on1", 1 },
                    { "on3", 1 },
                    { "on4", 1 },
                    { "on5", 1 },
                    { "shortFeedback", 15 },
                    { "longFeedback", 35 },
                    { "amount4", 65 },
                    { "drive", 75 },
                    { "driveMode", 1 },
                    { "delay1Feedback", 15 },
                    { "delay2Feedback", 35 } }),
        /* 9 */
        with (with (d0, wideDoubler),
              { { "on2", 0 }, { "on5", 1 }, { "spread", 65 }, { "doubleMode", 2 }, { "output", -3 } }),
        /* 10 */ with (d0, room),
        /* 11 */
        with (with (d0, fullWet), { { "filterMode", 2 },
                                    { "frequency", 1200 },
                                    { "shape", -100 },
                                    { "filterHP", 850 },
                                    { "filterLP", 2600 },
                                    { "filterHPRes", 10 },
                                    { "filterLPRes", 18 } }),
        /* 12 */
        with (with (d0, fullWet),
              { { "frequency", 2000 }, { "shape", -100 }, { "filterHP", 90 }, { "filterLP", 2200 } }),
        /* 13 */
        with (with (d0, fullWet), { { "frequency", 2000 },
                                    { "shape", 100 },
                                    { "filterHP", 500 },
                                    { "filterLP", 18000 },
                                    { "filterHPRes", 10 },
                                    { "filterHPSlope", 0 },
                                    { "filterLPSlope", 0 } }),
        /* 14 */
        with (with (d0, room),
              { { "patch", 1 }, { "on4", 1 }, { "driveMode", 1 }, { "drive", 100 }, { "input", 9 }, { "output", -9 } }),
        /* 15 */ with (with (d0, distortedReverb), { { "drive", 100 } }),
        /* 16 */
        with (tapeDerived, { { "on0", 1 },
                             { "shortTone", 1 },
                             { "longTone", 3 },
                             { "longFeedback", 39 },
                             { "delay2Flavor", 2 },
                             { "delay2Feedback", 39 },
                             { "delay2Spatial", 1 } }),
        /* 17 */
        with (tapeDerived, { { "on1", 1 },
                             { "longTone", 2 },
                             { "longNote", 0 },
                             { "delay2Flavor", 1 },
                             { "delay2Division", 3 },
                             { "delay2Tone", 85 } }),
        /* 18 */
        with (tapeDerived, { { "on1", 1 },
                             { "longTone", 3 },
                             { "longFeedback", 39 },
                             { "delay2Flavor", 2 },
                             { "delay2Feedback", 39 },
                             { "delay2Spatial", 1 },
                             { "delay2Tone", 20 } }),
        /* 19 */ with (d0, { { "on2", 0 }, { "on5", 1 }, { "output", -3 } }),
        /* 20 */ with (d0, driveAlone),
        /* 21 */ with (with (d0, driveAlone), { { "driveMode", 1 } }),
        /* 22 */ with (with (d0, driveAlone), { { "driveMode", 2 } }),
    };
}
} // namespace

TEST (FactoryPrograms, EveryProgramEndsAtItsValues)
{
    const auto expected = expectedEndStates();
    // An assertion, because the loop below indexes the list by program number and would run past
    // its end if a program were added without a row.
    ASSERT_EQ (static_cast<int> (expected.size()), factoryProgramCount);

    for (int program = 0; program < factoryProgramCount; ++program)
    {
        MireluneProcessor processor;
        disturb (processor);
        processor.setCurrentProgram (program);

        for (int i = 0; i < processor.getParameters().size(); ++i)
        {
            const auto id = parameterIdAt (processor, i);
            const auto found = expected[static_cast<size_t> (program)].find (id.toStdString());
            // Parameters the list does not name must be back at their default, which also catches
            // a reset that missed one of the values moved by disturb.
            const float value =
                found != expected[static_cast<size_t> (program)].end() ? found->second : plainDefault (processor, id);
            EXPECT_FLOAT_EQ (plainValue (processor, id), value) << "program " << program << ": " << id;
        }
        EXPECT_EQ (processor.getCurrentProgram(), program);
        EXPECT_TRUE (processor.delay1Modern.load()) << program;
        EXPECT_TRUE (processor.delay2Modern.load()) << program;
        EXPECT_TRUE (processor.filterModern.load()) << program;

        // A state written next carries the index.
        const auto xml = juce::parseXML (blockText (writeState (processor)));
        ASSERT_NE (xml, nullptr);
        // The fallback -1 is no program number, so a missing attribute fails as well.
        EXPECT_EQ (xml->getIntAttribute ("program", -1), program);
    }
}

TEST (FactoryPrograms, IndicesOutsideTheListChangeAndNotifyNothing)
{
    // 23 is the first number past the last program; numbers below zero must be turned away too.
    for (int index : { 23, -1, 1000, -1000 })
    {
        MireluneProcessor processor;
        disturb (processor);
        // Taken after disturb, so that a reset by mistake would differ from the snapshot.
        const auto before = takeSnapshot (processor);
        HostRecorder recorder;
        processor.addListener (&recorder);
        processor.setCurrentProgram (index);
        processor.removeListener (&recorder);

        EXPECT_TRUE (recorder.events.empty()) << index;
        EXPECT_TRUE (takeSnapshot (processor) == before) << index;
        EXPECT_EQ (processor.getProgramName (index), "") << index;
    }
}

TEST (FactoryPrograms, ReturnModeSurvivesEveryProgram)
{
    // Off shows that no program switches it on; on shows that the reset to the default is undone
    // again.
    for (bool on : { false, true })
        for (int program = 0; program < factoryProgramCount; ++program)
        {
            MireluneProcessor processor;
            setPlain (processor, "returnMode", on ? 1.0f : 0.0f);
            processor.setCurrentProgram (program);
            EXPECT_FLOAT_EQ (plainValue (processor, "returnMode"), on ? 1.0f : 0.0f) << program;
        }
}

TEST (FactoryPrograms, ResetWithoutGesturesThenOneGesturePerWrite)
{
    MireluneProcessor processor;
    disturb (processor);
    HostRecorder recorder;
    processor.addListener (&recorder);
    processor.setCurrentProgram (7);
    processor.removeListener (&recorder);

    const auto& events = recorder.events;
    const int count = processor.getParameters().size();
    // One begin / change / end triple and the display update make four events after the reset, the
    // least that the checks below need.
    ASSERT_GT (static_cast<int> (events.size()), count + 3);

    // The reset: every parameter in host order, set to its own default, no gesture.
    for (int i = 0; i < count; ++i)
    {
        // returnMode is reset here like the rest and gets its value back with the first write
        // after the reset.
        EXPECT_EQ (events[static_cast<size_t> (i)].kind, HostRecorder::Event::change) << i;
        EXPECT_EQ (events[static_cast<size_t> (i)].index, i);
        EXPECT_FLOAT_EQ (events[static_cast<size_t> (i)].normalised, parameterAt (processor, i).getDefaultValue()) << i;
    }

    // Then only complete begin / change / end triples, and the display update last.
    size_t e = static_cast<size_t> (count);
    int writes = 0;
    // Stops when fewer than three events are left. With complete triples that leaves exactly one,
    // the display update; a stray event shifts the triples or the remainder and fails a check.
    for (; e + 2 < events.size(); e += 3, ++writes)
    {
        EXPECT_EQ (events[e].kind, HostRecorder::Event::gestureBegin) << e;
        EXPECT_EQ (events[e + 1].kind, HostRecorder::Event::change) << e;
        EXPECT_EQ (events[e + 2].kind, HostRecorder::Event::gestureEnd) << e;
        EXPECT_EQ (events[e].index, events[e + 1].index);
        EXPECT_EQ (events[e].index, events[e + 2].index);
    }
    ASSERT_EQ (e + 1, events.size());
    EXPECT_EQ (events.back().kind, HostRecorder::Event::display);

    // The writes in order: kept return mode, common part, program part, derived delays, tail part,
    // doubler times, filter preset.
    std::vector<std::string> written;
    // The middle event of each triple is the change. The last step lands one past the display
    // event, whose index -1 therefore never reaches parameterIdAt.
    for (size_t w = static_cast<size_t> (count) + 1; w < events.size(); w += 3)
        written.push_back (parameterIdAt (processor, events[w].index).toStdString());

    // Repeated names are part of the rule: verbMode and decay are written by the common part, the
    // program part and the tail part, and amount2 by the first two. The list grows to 23 + 16 + 13
    // = 52 writes, so 156 events lie between the reset and the display update.
    std::vector<std::string> expected = { "returnMode",   "on0",     "on2",      "amount2", "mix",
                                          "verbMode",     "decay",   "predelay", "hpf",     "lpf",
                                          "patch",        "on1",     "on3",      "amount1", "longModifier",
                                          "longFeedback", "amount2", "verbMode", "decay",   "filterMode",
                                          "frequency",    "shape",   "amount3" };
    // All eight values of Delay 1 come before those of Delay 2, and a value is written even where
    // it stays at its default.
    for (const char* n : { "1", "2" })
        for (const char* suffix : { "Flavor", "Mode", "Ms", "Division", "Feel", "Feedback", "Feed", "Spatial" })
            expected.push_back (std::string ("delay") + n + suffix);
    for (const char* id : { "verbMode", "decay", "predelay", "hpf", "lpf", "doubleLeftMs", "doubleRightMs", "filterHP",
                            "filterLP", "filterHPRes", "filterLPRes", "filterHPSlope", "filterLPSlope" })
        expected.push_back (id);

    EXPECT_EQ (writes, static_cast<int> (expected.size()));
    EXPECT_EQ (written, expected);
}

TEST (FactoryPrograms, OverwrittenParametersAreNotifiedTwice)
{
    struct Case
    {
        int program;
        const char* id;
        std::vector<float> plainWrites; // after the reset, in order
    };
    // Three values are the common part, the program's own part and the tail part, in that order,
    // and the last one stays: program 15 goes 2.3, 3.4, 4.4. A preset value such as filterHP in
    // program 12 is written once. Program 0 writes verbMode 2 twice, so a write that changes
    // nothing is still notified.
    const Case cases[] = {
        { 5, "decay", { 2.3f, 2.5f, 4.4f } },
        { 5, "lpf", { 14202, 12000, 6100 } },
        { 15, "decay", { 2.3f, 3.4f, 4.4f } },
        { 14, "decay", { 2.3f, 0.8f, 0.82f } },
        { 14, "predelay", { 0, 4, 55 } },
        { 7, "decay", { 2.3f, 2.8f, 4.4f } },
        { 12, "filterHP", { 90 } },
        { 0, "verbMode", { 2, 2 } },
    };

    for (const auto& c : cases)
    {
        MireluneProcessor processor;
        HostRecorder recorder;
        processor.addListener (&recorder);
        processor.setCurrentProgram (c.program);
        processor.removeListener (&recorder);

        // getParameter returns null for an unknown id, so the table must name existing parameters.
        auto& parameter = *processor.parameters.getParameter (c.id);
        std::vector<float> seen;
        const auto count = static_cast<size_t> (processor.getParameters().size());
        // The first count events are the reset, one for each parameter, and are skipped.
        for (size_t e = count; e < recorder.events.size(); ++e)
            if (recorder.events[e].kind == HostRecorder::Event::change
                && recorder.events[e].index == parameter.getParameterIndex())
                seen.push_back (parameter.convertFrom0to1 (recorder.events[e].normalised));

        ASSERT_EQ (seen.size(), c.plainWrites.size()) << c.program << " " << c.id;
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR (seen[i], c.plainWrites[i], 1.0e-4f) << c.program << " " << c.id << " write " << i;
    }
}

TEST (FactoryPrograms, FilterPresetsWriteTheirRowAndSwitchToTheModernFilter)
{
    // Written out again instead of being read from filterPresetTable, so that a change to that
    // table is noticed. The columns follow the order of ids.
    const float rows[4][6] = {
        { 90, 2200, 0, 0, 1, 1 }, { 500, 18000, 10, 0, 0, 0 }, { 500, 3000, 0, 0, 1, 1 }, { 850, 2600, 10, 18, 1, 1 }
    };
    const char* ids[6] = { "filterHP", "filterLP", "filterHPRes", "filterLPRes", "filterHPSlope", "filterLPSlope" };

    for (int row = 1; row <= 4; ++row)
    {
        MireluneProcessor processor;
        processor.filterModern = false;
        processor.applyFilterPreset (row);
        EXPECT_TRUE (processor.filterModern.load());
        for (int column = 0; column < 6; ++column)
        {
            EXPECT_FLOAT_EQ (plainValue (processor, ids[column]), rows[row - 1][column]) << row << " " << ids[column];
            EXPECT_FLOAT_EQ (filterPresetTable[row - 1][column], rows[row - 1][column]);
        }
    }

    MireluneProcessor processor;
    // 0 and 5 lie just outside the presets 1 to 4: neither may write a value or switch
    // filterModern.
    processor.filterModern = false;
    processor.applyFilterPreset (0);
    processor.applyFilterPreset (5);
    EXPECT_FALSE (processor.filterModern.load());
    EXPECT_FLOAT_EQ (plainValue (processor, "filterHP"), 20.0f);
}

TEST (FactoryPrograms, SetPlainParameterSnapsAndIgnoresUnknownIds)
{
    MireluneProcessor processor;
    HostRecorder recorder;
    processor.addListener (&recorder);
    // 12.6 goes to the nearest whole step, 13, and 9.0 is limited to 8.
    processor.setPlainParameter ("mix", 12.6f);
    processor.setPlainParameter ("decay", 9.0f);
    processor.setPlainParameter ("nonsense", 1.0f);
    processor.removeListener (&recorder);

    EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 13.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "decay"), 8.0f);
    // Two known ids give begin, change and end each, 2 * 3 = 6; the unknown id adds nothing.
    EXPECT_EQ (recorder.events.size(), 6u);
}
