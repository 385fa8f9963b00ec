/*
 * Checks that reading the parameters and processing audio allocate nothing once a processor is
 * built and prepared. One helper takes a single processor through a list of patches with bypassed
 * blocks mixed in; the other runs noise through processors that the caller sets up. Both open a
 * new count for each block, after the noise is written, so only the processing call is measured.
 * The lane width is set outside the processor, so it is chosen before one is built and put back to
 * automatic afterwards.
 */
#include "engine/LaneDispatch.h"
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestSupport.h"
#include "processor/MireluneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// nextFloat gives 0 up to but not including 1, so the samples lie from -0.5 to just under 0.5.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}
} // namespace

TEST (RealtimeSafety, ReadingTheSnapshotAllocatesNothing)
{
    MireluneProcessor processor;
    processor.delay1Modern = false;
    ParameterSnapshot snapshot;

    // Opened after the processor and the snapshot exist, so that what their construction allocates
    // is not counted.
    ScopedAllocationCount count;
    for (int i = 0; i < 100; ++i)
        processor.readParameterSnapshot (snapshot);
    EXPECT_EQ (count.allocations(), 0u);
}

namespace
{
// Runs under whatever lane width the caller has set. The ASSERT macros return from this helper
// only, so the calling test goes on after a failure.
void processEveryRoutingWithoutAllocating()
{
    MireluneProcessor processor;
    for (int i = 0; i < 6; ++i)
        setPlain (processor, "on" + juce::String (i), 1.0f);
    setPlain (processor, "duck", 50.0f);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);

    // Parameter changes happen between blocks, as host automation would.
    const int patches[] = { 0, 1, 2, 3, 4, 6, 5 };
    // Patch 5 comes last because edge4 is set to 0 with it and not set back; the patches before it
    // run without that change.
    for (int patch : patches)
    {
        setPlain (processor, "patch", static_cast<float> (patch));
        if (patch == 5)
            setPlain (processor, "edge4", 0.0f);

        // Blocks 3 and 7 are bypassed, so each patch covers going into bypass and, at block 4,
        // coming out again. The next patch then starts straight after a bypassed block.
        for (int block = 0; block < 8; ++block)
        {
            fillNoise (buffer, random);
            ScopedAllocationCount count;
            if (block % 4 == 3)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            ASSERT_EQ (count.allocations(), 0u) << "patch " << patch << " block " << block;
        }
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
}
} // namespace

TEST (RealtimeSafety, ProcessingEveryRoutingAllocatesNothing) { processEveryRoutingWithoutAllocating(); }

TEST (RealtimeSafety, ThePortablePathAllocatesNothing)
{
    setLaneWidth (LaneWidth::portable);
    processEveryRoutingWithoutAllocating();
    // Reached even when an ASSERT in the helper fails, so later tests do not inherit the portable
    // width.
    setLaneWidth (LaneWidth::automatic);
}

namespace
{
// Blocks of noise through one setup, counting allocations; 512 and 32 samples, both lane widths.
void processWithoutAllocating (const char* name, const std::function<void (MireluneProcessor&)>& setup)
{
    for (const auto width : { LaneWidth::automatic, LaneWidth::portable })
    {
        setLaneWidth (width);
        MireluneProcessor processor;
        // The setup runs before prepareToPlay, so whatever preparation allocates for these
        // settings falls outside the counts.
        setup (processor);
        processor.prepareToPlay (48000.0, 512);

        juce::MidiBuffer midi;
        juce::Random random (11);
        // The same processor goes from 512 samples, the size it was prepared for, to shorter
        // blocks of 32 without being prepared again.
        for (const int size : { 512, 32 })
        {
            juce::AudioBuffer<float> buffer (2, size);
            for (int block = 0; block < 12; ++block)
            {
                fillNoise (buffer, random);
                ScopedAllocationCount count;
                processor.processBlock (buffer, midi);
                ASSERT_EQ (count.allocations(), 0u) << name << " block " << block << " of " << size;
            }
        }
    }
    setLaneWidth (LaneWidth::automatic);
}
} // namespace

// Every form a module takes over a block: idle sends left out, each delay voicing and spatial
// mode, the modern filter's chain and its tap fades, the legacy filter, every drive curve.
TEST (RealtimeSafety, EveryModuleFormAllocatesNothing)
{
    processWithoutAllocating ("default state", [] (MireluneProcessor&) {});
    processWithoutAllocating ("heaviest", [] (MireluneProcessor& p) { configureHeaviest (p); });
    // Both delays on, in their modern or legacy form, with one setting of each at a value.
    const auto delays = [] (bool modern, const char* first, const char* second, int value)
    {
        // Captures by copy, because the returned function outlives this call's arguments. The two
        // names are string literals, so the copied pointers stay valid.
        return [=] (MireluneProcessor& p)
        {
            p.delay1Modern = modern;
            p.delay2Modern = modern;
            setPlain (p, "on0", 1.0f);
            setPlain (p, "on1", 1.0f);
            setPlain (p, first, static_cast<float> (value));
            setPlain (p, second, static_cast<float> (value));
        };
    };
    for (int spatial = 0; spatial < 3; ++spatial)
        processWithoutAllocating ("modern delays", delays (true, "delay1Spatial", "delay2Spatial", spatial));
    for (int tone = 0; tone < 4; ++tone)
        processWithoutAllocating ("legacy delays", delays (false, "shortTone", "longTone", tone));
    // The slopes run in opposite directions: mode 0 gives 0 and 2, mode 1 gives 1 and 1, mode 2
    // gives 2 and 0.
    for (int mode = 0; mode < 3; ++mode)
        processWithoutAllocating ("filter and drive",
                                  [mode] (MireluneProcessor& p)
                                  {
                                      setPlain (p, "on3", 1.0f);
                                      setPlain (p, "on4", 1.0f);
                                      setPlain (p, "on5", 1.0f);
                                      setPlain (p, "driveMode", static_cast<float> (mode));
                                      setPlain (p, "filterMode", static_cast<float> (mode));
                                      setPlain (p, "filterHPSlope", static_cast<float> (mode));
                                      setPlain (p, "filterLPSlope", static_cast<float> (2 - mode));
                                      // Modern for modes 0 and 2, legacy for mode 1. Written last,
                                      // so that no parameter change above can have the final say
                                      // on the flag.
                                      p.filterModern = mode != 1;
                                  });
}
