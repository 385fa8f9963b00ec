/*
 * Runs whole blocks through a MireluneProcessor and checks what comes back: the samples, the
 * published meters, the routing state, the accepted tempo and the reported tail. Rig, where used,
 * holds a processor prepared at 48 kHz, fills its own buffer with a constant and sends it through
 * the normal or the bypassed call. FixedTempo plays the host's transport where a test needs a
 * tempo. Routing and tempo are set before a block and read after it, because processing is what
 * takes them over.
 */
#include "helpers/ProcessorTestSupport.h"
#include "processor/MireluneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// With hasTempo off it still returns a position, only without a BPM, which is not the same as
// having no play head.
struct FixedTempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (hasTempo)
            info.setBpm (bpm);
        return info;
    }

    bool hasTempo = true;
    double bpm = 120.0;
};

struct Rig
{
    Rig() { processor.prepareToPlay (48000.0, 512); }

    juce::AudioBuffer<float>& process (float value, int numSamples = 512, bool bypassed = false)
    {
        // The storage is reused and its contents are not kept, so the loops below must write every
        // sample.
        buffer.setSize (2, numSamples, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, value);
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        return buffer;
    }

    MireluneProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace

TEST (BlockProcessing, LeavesAOneChannelBufferAndTheMetersAlone)
{
    Rig rig;
    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    // This one marked sample would show up in inputPeak if the block were measured before being
    // turned away.
    mono.setSample (0, 3, 0.8f);
    rig.processor.processBlock (mono, rig.midi);
    EXPECT_EQ (mono.getSample (0, 3), 0.8f);
    EXPECT_EQ (rig.processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (rig.processor.outputPeak.load(), 0.0f);
}

TEST (BlockProcessing, CopiesAMonoInputToBothChannels)
{
    Rig rig;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (rig.processor.setBusesLayout (layout));
    // Rig prepared the processor for its default layout, so it is prepared again after the change.
    rig.processor.prepareToPlay (48000.0, 512);
    setPlain (rig.processor, "on2", 0.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    // Only channel 0 is filled; the 0.2 expected on channel 1 (half of 0.4) can only come from the
    // copy.
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.4f);
    rig.processor.processBlock (buffer, rig.midi);
    // Every module off: the dry half of the input on both channels.
    EXPECT_NEAR (buffer.getSample (0, 255), 0.2f, 1e-6f);
    EXPECT_NEAR (buffer.getSample (1, 255), 0.2f, 1e-6f);
}

TEST (BlockProcessing, PublishesPeaksOfFiniteSamples)
{
    Rig rig;
    rig.buffer.setSize (2, 8);
    rig.buffer.clear();
    // The peak is an absolute value, so -0.6 must read as 0.6, while the infinity and the NaN on
    // the other channel must not reach it.
    rig.buffer.setSample (0, 1, -0.6f);
    rig.buffer.setSample (1, 2, std::numeric_limits<float>::infinity());
    rig.buffer.setSample (1, 3, std::numeric_limits<float>::quiet_NaN());
    rig.processor.processBlock (rig.buffer, rig.midi);
    EXPECT_FLOAT_EQ (rig.processor.inputPeak.load(), 0.6f);
    EXPECT_TRUE (std::isfinite (rig.processor.outputPeak.load()));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (std::isfinite (rig.buffer.getSample (c, i)));
}

TEST (BlockProcessing, BypassThroughTheParameterOrTheHost)
{
    for (bool hostBypass : { false, true })
    {
        Rig rig;
        // At -12 dB the gain would turn 0.3 into about 0.075, far outside the 0.02 tolerance, so a
        // gain left in the bypassed path shows.
        setPlain (rig.processor, "input", -12.0f);
        if (! hostBypass)
            setPlain (rig.processor, "bypass", 1.0f);
        for (int block = 0; block < 20; ++block)
            rig.process (0.3f, 512, hostBypass);
        // The reverb rings out underneath, but the input comes through without its gain.
        EXPECT_NEAR (rig.buffer.getSample (0, 511), 0.3f, 0.02f) << hostBypass;
    }
}

TEST (BlockProcessing, IgnoresAnInvalidCustomRouting)
{
    Rig rig;
    setPlain (rig.processor, "patch", 5.0f);
    setPlain (rig.processor, "edge0", 2.0f); // Delay 1 -> Delay 2
    setPlain (rig.processor, "edge1", 1.0f); // Delay 2 -> Delay 1: a cycle
    rig.process (0.0f);
    EXPECT_FALSE (rig.processor.engine.maskChangePending);
    EXPECT_EQ (rig.processor.engine.currentMask, parallelCableMask());

    // 128 is the output bit, so Delay 2 no longer feeds Delay 1 and the routing becomes valid. The
    // fade may or may not be over after one block; either state passes.
    setPlain (rig.processor, "edge1", 128.0f);
    rig.process (0.0f);
    EXPECT_TRUE (rig.processor.engine.maskChangePending || rig.processor.engine.currentMask != parallelCableMask());
}

TEST (BlockProcessing, ASecondRoutingChangeReplacesTheWaitingOneWithoutRestartingTheFade)
{
    Rig rig;
    setPlain (rig.processor, "patch", 1.0f);
    rig.process (0.0f, 100);
    ASSERT_TRUE (rig.processor.engine.maskChangePending);
    const float fade = rig.processor.engine.routingFade;
    // Going back to the parallel mask, which is still the current one, does not cancel the change:
    // the fade runs on from where it stood and only pendingMask is replaced.
    setPlain (rig.processor, "patch", 0.0f);
    rig.process (0.0f, 1);
    EXPECT_TRUE (rig.processor.engine.maskChangePending);
    EXPECT_EQ (rig.processor.engine.pendingMask, parallelCableMask());
    EXPECT_LT (rig.processor.engine.routingFade, fade);
    rig.process (0.0f, 512);
    EXPECT_FALSE (rig.processor.engine.maskChangePending);
    EXPECT_EQ (rig.processor.engine.currentMask, parallelCableMask());
}

TEST (BlockProcessing, FollowsOnlyPlausibleHostTempos)
{
    Rig rig;
    FixedTempo head;
    rig.processor.setPlayHead (&head);

    head.bpm = 90.0;
    rig.process (0.0f, 16);
    EXPECT_EQ (rig.processor.hostBpm.load(), 90.0f);
    EXPECT_EQ (rig.processor.engine.bpm, 90.0f);

    for (double bad : { 500.0, std::numeric_limits<double>::quiet_NaN(), 10.0 })
    {
        head.bpm = bad;
        rig.process (0.0f, 16);
        EXPECT_EQ (rig.processor.hostBpm.load(), 90.0f);
        EXPECT_EQ (rig.processor.engine.bpm, 90.0f);
    }

    // No tempo reported: the engine is handed 120, which it accepts.
    head.hasTempo = false;
    rig.process (0.0f, 16);
    EXPECT_EQ (rig.processor.hostBpm.load(), 120.0f);
    // head is destroyed before rig, so the processor must let go of the pointer first.
    rig.processor.setPlayHead (nullptr);
}

TEST (BlockProcessing, ReportsZeroLatency)
{
    Rig rig;
    EXPECT_EQ (rig.processor.getLatencySamples(), 0);
}

TEST (BlockProcessing, ZeroSampleBlocksAreHarmless)
{
    Rig rig;
    juce::AudioBuffer<float> empty (2, 0);
    rig.processor.processBlock (empty, rig.midi);
    EXPECT_EQ (rig.processor.outputPeak.load(), 0.0f);
}

struct TailCase
{
    const char* what;
    std::vector<std::pair<const char*, float>> settings;
    double seconds;
};

TEST (BlockProcessing, ReportsTheTailOfTheLongestModule)
{
    // A reverb tail is twice the decay plus one second: 2 * 2.3 + 1 = 5.6, with the decay scaled
    // by 1.716 for the hall. At 75 % feedback a delay counts 49 repeats; 0.75 to the 49th is about
    // 7.6e-7. The delays are off by default and still count.
    const TailCase cases[] = {
        { "plate 2.3 s", {}, 5.6 },
        { "hall 2.3 s", { { "verbMode", 1.0f } }, 1.716 * 2.3 * 2 + 1 },
        { "ping-pong 1/4 at 120 BPM, feedback 75 %",
          { { "delay1Spatial", 1.0f }, { "delay1Feedback", 75.0f } },
          2 * 49 * 0.5 + 0.5 + 0.1 },
        { "stereo 1/4 at 120 BPM, feedback 75 %: repeats of time + 7 ms",
          { { "delay2Feedback", 75.0f } },
          49 * 0.507 + 0.1 },
        { "short decay never below a second",
          { { "decay", 0.3f }, { "delay1Feedback", 0.0f }, { "delay2Feedback", 0.0f } },
          1.6 },
    };

    for (const auto& c : cases)
    {
        MireluneProcessor processor;
        for (const auto& [id, value] : c.settings)
            setPlain (processor, id, value);
        EXPECT_NEAR (processor.getTailLengthSeconds(), c.seconds, 1e-3) << c.what;
    }

    MireluneProcessor stereo;
    setPlain (stereo, "decay", 0.3f);
    setPlain (stereo, "delay1Mode", 0.0f);
    setPlain (stereo, "delay1Feedback", 0.0f);
    setPlain (stereo, "delay2Feedback", 0.0f);
    EXPECT_NEAR (stereo.getTailLengthSeconds(), 1.6, 1e-6);
    // 2.0 + 0.007 + 0.1 = 2.107 s now exceeds the reverb's 2 * 0.3 + 1 = 1.6 s.
    setPlain (stereo, "delay1Ms", 2000.0f);
    EXPECT_NEAR (stereo.getTailLengthSeconds(), 2.107, 1e-5);
}

TEST (BlockProcessing, TailUsesTheLastAcceptedTempo)
{
    Rig rig;
    FixedTempo head;
    rig.processor.setPlayHead (&head);
    setPlain (rig.processor, "delay1Feedback", 0.0f);
    setPlain (rig.processor, "delay2Feedback", 0.0f);
    setPlain (rig.processor, "delay1Division", 6.0f); // 1/1: four beats
    // Keeps the reverb at 1.6 s, below the delay's four beats at 60 BPM.
    setPlain (rig.processor, "decay", 0.3f);

    head.bpm = 60.0;
    rig.process (0.0f, 16);
    EXPECT_NEAR (rig.processor.getTailLengthSeconds(), 4.0 + 0.007 + 0.1, 1e-6);
    head.bpm = 500.0;
    rig.process (0.0f, 16);
    EXPECT_NEAR (rig.processor.getTailLengthSeconds(), 4.0 + 0.007 + 0.1, 1e-6);
    rig.processor.setPlayHead (nullptr);
}
