#include "engine/LaneDispatch.h"
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestSupport.h"
#include "processor/MireluneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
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

    ScopedAllocationCount count;
    for (int i = 0; i < 100; ++i)
        processor.readParameterSnapshot (snapshot);
    EXPECT_EQ (count.allocations(), 0u);
}

namespace
{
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
    for (int patch : patches)
    {
        setPlain (processor, "patch", static_cast<float> (patch));
        if (patch == 5)
            setPlain (processor, "edge4", 0.0f);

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
    setLaneWidth (LaneWidth::automatic);
}
