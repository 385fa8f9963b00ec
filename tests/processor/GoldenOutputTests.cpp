// The exact output of a table of configurations, as checksums of the float bits. Any change to
// the engine's speed must leave every one of them as it is: the sound may not move by one bit.
#include "engine/LaneDispatch.h"
#include "helpers/ProcessorTestSupport.h"
#include "processor/MireluneProcessor.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// render changes bpm between two blocks. The processor holds a pointer to this object, so the new
// tempo is there the next time it asks for the position.
struct HostTempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

    double bpm = 120.0;
};

using Setup = std::function<void (MireluneProcessor&)>;

// A change made between two blocks, before the block that starts at or after the sample.
struct Change
{
    // Counted from the start of the input. A list of changes must be in ascending order, because
    // render walks it once and waits at the first one that is not yet due.
    int atSample;
    Setup apply;
};

// One configuration and the checksum expected of it. An empty setup means the default state. With
// changes or a tempo change the checksum belongs to the block sizes too, since both take effect
// only at the start of a block.
struct GoldenCase
{
    const char* name;
    double sampleRate;
    std::vector<int> blockSizes; // repeated until the input is used up
    Setup setup;
    std::vector<Change> changes;
    uint64_t checksum;
    double tempoChangeAt = -1.0; // seconds; the host tempo goes from 120 to 93 BPM there
};

// No entry is larger than the 512 samples render prepares for. One round covers 983 samples, an
// odd number, so the block borders fall on different offsets from round to round.
const std::vector<int> uneven = { 1, 7, 64, 13, 512, 3, 100, 31, 250, 2 };

// Noise bursts with silences between them, long enough for the doubler and the short delays to
// run out of tail and start again; a few non-finite samples in the second burst.
std::vector<float> makeInput (double sampleRate, int channel)
{
    const int length = static_cast<int> (0.5 * sampleRate);
    std::vector<float> samples (static_cast<size_t> (length), 0.0f);
    // Each channel has its own fixed seed, 977 and 8896, so left and right differ but every run
    // gets the same noise.
    uint32_t seed = 977u + static_cast<uint32_t> (channel) * 7919u;
    for (int i = 0; i < length; ++i)
    {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
        // platform. The step is taken during silences too, so a sample's noise depends only on its
        // index and channel.
        seed = seed * 1664525u + 1013904223u;
        const double t = i / sampleRate;
        const bool burst = t < 0.12 || (t >= 0.27 && t < 0.33) || (t >= 0.45 && t < 0.47);
        // The upper 24 bits fit a float exactly; divided by 2^24 and shifted they run from -0.5 to
        // just below 0.5. The next line scales the first burst to about +-0.3 and the later ones
        // to +-0.7.
        const float noise = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        samples[static_cast<size_t> (i)] = burst ? noise * (t < 0.12 ? 0.6f : 1.4f) : 0.0f;
    }
    // 0.3 s lies inside the second burst: at 48 kHz the NaN lands on sample 14400 and the infinity
    // on 14403, in both channels.
    const int nonFinite = static_cast<int> (0.3 * sampleRate);
    samples[static_cast<size_t> (nonFinite)] = std::numeric_limits<float>::quiet_NaN();
    samples[static_cast<size_t> (nonFinite + 3)] = std::numeric_limits<float>::infinity();
    return samples;
}

// FNV-1a over the bits of every output sample, left and right interleaved.
uint64_t render (const GoldenCase& c)
{
    MireluneProcessor processor;
    HostTempo tempo;
    processor.setPlayHead (&tempo);
    // An empty std::function throws when called, and the default-state cases pass nullptr.
    if (c.setup)
        c.setup (processor);
    // The setup comes first, so that preparing already sees the case's values; later changes
    // arrive while the audio runs.
    processor.prepareToPlay (c.sampleRate, 512);

    const auto left = makeInput (c.sampleRate, 0);
    const auto right = makeInput (c.sampleRate, 1);
    const int length = static_cast<int> (left.size());

    uint64_t hash = 14695981039346656037ull;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    size_t nextChange = 0;
    int position = 0;
    for (size_t b = 0; position < length; ++b)
    {
        // A loop, since more than one change can be due at the same block: both changes of the
        // gains case at sample 10000 wait for the block starting at 10240 and are applied
        // together.
        while (nextChange < c.changes.size() && c.changes[nextChange].atSample <= position)
            c.changes[nextChange++].apply (processor);
        // Checked at block starts only; 0.2 s at 48 kHz is sample 9600, a block start with blocks
        // of 32. Setting 93 again on later blocks changes nothing.
        if (c.tempoChangeAt >= 0.0 && position >= static_cast<int> (c.tempoChangeAt * c.sampleRate))
            tempo.bpm = 93.0;

        // The last block is cut to what is left: 46 blocks of 512 cover 23552 of 24000 samples, so
        // the last one has 448.
        const int n = std::min (c.blockSizes[b % c.blockSizes.size()], length - position);
        buffer.setSize (2, n, false, false, true);
        std::memcpy (buffer.getWritePointer (0), left.data() + position, sizeof (float) * static_cast<size_t> (n));
        std::memcpy (buffer.getWritePointer (1), right.data() + position, sizeof (float) * static_cast<size_t> (n));
        processor.processBlock (buffer, midi);

        // Hashing sample by sample, left then right, keeps the result independent of how the
        // stream was cut into blocks. That lets the four default-state cases with different block
        // sizes share one checksum.
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                uint32_t bits;
                const float sample = buffer.getSample (ch, i);
                // The bits are hashed, not the value: 0.0 and -0.0 give different checksums though
                // they compare equal.
                std::memcpy (&bits, &sample, sizeof (bits));
                // Shifts take the bytes from the lowest up, so the byte order of the machine does
                // not matter.
                for (int k = 0; k < 4; ++k)
                {
                    hash ^= (bits >> (8 * k)) & 0xffu;
                    hash *= 1099511628211ull;
                }
            }
        position += n;
    }
    // tempo is destroyed before processor, so the pointer is withdrawn here.
    processor.setPlayHead (nullptr);
    return hash;
}

// Switches on all six modules, on0 to on5, so that whatever a patch connects is also running.
void allOn (MireluneProcessor& p)
{
    for (int i = 0; i < 6; ++i)
        setPlain (p, "on" + juce::String (i), 1.0f);
}

Setup patch (int value)
{
    return [value] (MireluneProcessor& p)
    {
        allOn (p);
        setPlain (p, "patch", static_cast<float> (value));
    };
}

// The module switches are left alone: by default only the reverb is on, so these cases contain the
// reverb and the dry signal.
Setup environment (int mode, float predelayMs)
{
    return [mode, predelayMs] (MireluneProcessor& p)
    {
        setPlain (p, "verbMode", static_cast<float> (mode));
        setPlain (p, "predelay", predelayMs);
        setPlain (p, "decay", 1.2f);
    };
}

// Both delays on the legacy parameters with one voicing, the reverb off.
Setup voicing (int v)
{
    return [v] (MireluneProcessor& p)
    {
        allOn (p);
        setPlain (p, "on2", 0.0f);
        p.delay1Modern = false;
        p.delay2Modern = false;
        setPlain (p, "shortTone", static_cast<float> (v));
        setPlain (p, "longTone", static_cast<float> (v));
        setPlain (p, "shortNote", 0);
        setPlain (p, "slap", 60);
        setPlain (p, "shortFeedback", 40);
        setPlain (p, "longFeedback", 60);
        setPlain (p, "longNote", 0);
        setPlain (p, "longModifier", 2);
    };
}

// The modern delays in one stereo mode, in parallel with the reverb off.
Setup spatial (int mode)
{
    return [mode] (MireluneProcessor& p)
    {
        setPlain (p, "on0", 1.0f);
        setPlain (p, "on1", 1.0f);
        setPlain (p, "on2", 0.0f);
        for (const char* d : { "delay1", "delay2" })
        {
            const juce::String prefix (d);
            setPlain (p, prefix + "Spatial", static_cast<float> (mode));
            setPlain (p, prefix + "Feedback", 70);
        }
        // Delay 1 runs on a fixed time in milliseconds and Delay 2 on a note division, so the
        // tempo change case moves Delay 2 while Delay 1 keeps its 37 ms.
        setPlain (p, "delay1Mode", 0);
        setPlain (p, "delay1Ms", 37);
        setPlain (p, "delay1Tone", 20);
        setPlain (p, "delay2Division", 2);
        setPlain (p, "delay2Feel", 1);
        setPlain (p, "delay2Tone", 85);
        setPlain (p, "delay2Feed", 70);
    };
}

Setup filterSlope (int slope)
{
    return [slope] (MireluneProcessor& p)
    {
        setPlain (p, "patch", 2);
        setPlain (p, "on3", 1.0f);
        setPlain (p, "on5", 1.0f);
        setPlain (p, "filterHPSlope", static_cast<float> (slope));
        // The low-pass gets the opposite slope, so three settings cover 12/48, 24/24 and 48/12 dB.
        setPlain (p, "filterLPSlope", static_cast<float> (2 - slope));
        setPlain (p, "filterHP", 300);
        setPlain (p, "filterLP", 3000);
        setPlain (p, "filterHPRes", 80);
        setPlain (p, "filterLPRes", 40);
        setPlain (p, "amount3", 80);
        p.filterModern = true;
    };
}

Setup legacyFilter (int mode)
{
    return [mode] (MireluneProcessor& p)
    {
        setPlain (p, "patch", 2);
        setPlain (p, "on3", 1.0f);
        setPlain (p, "on5", 1.0f);
        // With the flag off the filter is set by filterMode, frequency and shape; filterSlope
        // above turns it on and uses the corner, resonance and slope values.
        p.filterModern = false;
        setPlain (p, "filterMode", static_cast<float> (mode));
        setPlain (p, "frequency", 1500);
        setPlain (p, "shape", mode == 0 ? 60.0f : -40.0f);
    };
}

Setup drive (int mode)
{
    return [mode] (MireluneProcessor& p)
    {
        // Patch 1 puts the distortion in front of the reverb, which is on by default, so the
        // reverb is part of these checksums.
        setPlain (p, "patch", 1);
        setPlain (p, "on4", 1.0f);
        setPlain (p, "driveMode", static_cast<float> (mode));
        setPlain (p, "drive", 70);
        setPlain (p, "amount4", 90);
        setPlain (p, "level4", 140);
    };
}

Setup doubling (int mode)
{
    return [mode] (MireluneProcessor& p)
    {
        setPlain (p, "on2", 0.0f);
        setPlain (p, "on5", 1.0f);
        setPlain (p, "doubleMode", static_cast<float> (mode));
        setPlain (p, "spread", 100);
        setPlain (p, "doubleLeftMs", 12);
        setPlain (p, "doubleRightMs", 44);
    };
}

// Keeps the pointer, not a copy of the text, so id must outlive the returned function; the table
// passes string literals.
Setup set (const char* id, float value)
{
    return [id, value] (MireluneProcessor& p) { setPlain (p, id, value); };
}

const std::vector<GoldenCase>& goldenCases()
{
    // Built on first use and shared by both tests. Leaving out the last field of a row keeps
    // tempoChangeAt at -1, no tempo change. Rows that differ only in block size and have no
    // changes must carry the same checksum, as the two heaviest rows at 48 kHz do.
    static const std::vector<GoldenCase> cases = {
        { "default state", 48000.0, { 512 }, nullptr, {}, 0xceb34f2b53146e65 },
        { "default state, block 1", 48000.0, { 1 }, nullptr, {}, 0xceb34f2b53146e65 },
        { "default state, block 32", 48000.0, { 32 }, nullptr, {}, 0xceb34f2b53146e65 },
        { "default state, uneven blocks", 48000.0, uneven, nullptr, {}, 0xceb34f2b53146e65 },
        { "parallel, all on", 48000.0, { 32 }, patch (0), {}, 0x536a698bc9d3a392 },
        { "distortion > reverb", 48000.0, { 32 }, patch (1), {}, 0xc05f0363347e935d },
        { "filter > doubling", 48000.0, { 32 }, patch (2), {}, 0xcf755b869c53b776 },
        { "delay > reverb + filter", 48000.0, { 32 }, patch (3), {}, 0x4dcc736e2194f77 },
        { "all six serial", 48000.0, { 32 }, patch (4), {}, 0xe07c5660c34b3479 },
        { "reverb > distortion", 48000.0, { 32 }, patch (6), {}, 0xef3c2d246eaf659f },
        { "custom cables",
          48000.0,
          { 32 },
          [] (MireluneProcessor& p)
          {
              allOn (p);
              setPlain (p, "patch", 5);
              // Input to the filter and Delay 2; filter to distortion and the reverb; everything
              // but the distortion to the output.
              const int edges[7] = { 128, 128 | 4, 128, 4 | 16 | 128, 1, 128, 8 | 2 };
              // Each value is a set of destinations: bit n for module n, 128 for the output, and
              // edge6 holds the input's. For the filter, 4 | 16 | 128 = 148 means reverb,
              // distortion and output; the 1 in edge4 sends the distortion to Delay 1 only.
              for (int k = 0; k < 7; ++k)
                  setPlain (p, "edge" + juce::String (k), static_cast<float> (edges[k]));
          },
          {},
          0x4c1a11e23a50447a },
        { "room", 48000.0, { 512 }, environment (0, 12.0f), {}, 0x298d21e00cf60ee5 },
        { "hall", 48000.0, { 512 }, environment (1, 40.0f), {}, 0xe9cfc2f7c1774f6 },
        { "plate", 48000.0, { 512 }, environment (2, 0.0f), {}, 0xc24881a3bac03ead },
        { "plate, short predelay", 48000.0, { 32 }, environment (2, 1.0f), {}, 0xefba38b88b716513 },
        { "room at 44.1 kHz", 44100.0, uneven, environment (0, 150.0f), {}, 0xe479830f1bfbb1a0 },
        { "hall at 96 kHz", 96000.0, { 32 }, environment (1, 5.0f), {}, 0x75a818b032fbe77f },
        { "environment change mid-stream",
          48000.0,
          { 512 },
          environment (0, 3.0f),
          { { 12000, set ("verbMode", 1) }, { 18000, set ("verbMode", 2) } },
          0xc9c23d05029ec237 },
        { "voicing 0", 48000.0, { 32 }, voicing (0), {}, 0x789b42d5f0ea6d5b },
        { "voicing 1", 48000.0, { 32 }, voicing (1), {}, 0xb7aa1170380a8768 },
        { "voicing 2", 48000.0, { 32 }, voicing (2), {}, 0xeb52ad7c7c7f1d4c },
        { "voicing 3", 48000.0, uneven, voicing (3), {}, 0x753b625e1668374a },
        { "voicing 3 at 44.1 kHz", 44100.0, { 512 }, voicing (3), {}, 0x9232bc74027937d3 },
        { "stereo delays", 48000.0, { 32 }, spatial (0), {}, 0xbcfb6cfc8cec6131 },
        { "ping-pong delays", 48000.0, { 512 }, spatial (1), {}, 0xb5c93c6c47051014 },
        { "mono delays", 48000.0, uneven, spatial (2), {}, 0x8130f9e8a7bd008 },
        { "delay time glide", 48000.0, { 32 }, spatial (0), { { 6000, set ("delay1Ms", 300) } }, 0x91fb46d2326e5b58 },
        { "filter 12/48 dB", 48000.0, { 32 }, filterSlope (0), {}, 0xfb8685e863936c38 },
        { "filter 24/24 dB", 48000.0, { 512 }, filterSlope (1), {}, 0xe19f5d89d872932a },
        { "filter 48/12 dB", 48000.0, { 1 }, filterSlope (2), {}, 0xeeb446de6acef4f },
        { "filter slope and corner changes",
          48000.0,
          uneven,
          filterSlope (0),
          { { 4000, set ("filterHPSlope", 2) },
            { 9000, set ("filterLP", 900) },
            { 15000, set ("filterHPSlope", 0) },
            { 17000, set ("on3", 0.0f) },
            { 19000, set ("on3", 1.0f) } },
          0xf1ccc3a6a5d2ae1c },
        { "filter on, not connected",
          48000.0,
          { 32 },
          [] (MireluneProcessor& p)
          {
              // Calls the returned setup at once; the next line then replaces its patch 2 with
              // patch 1, distortion > reverb. The filter stays on with no cable to it.
              filterSlope (2) (p);
              setPlain (p, "patch", 1);
          },
          {},
          0x4fc5ea3647088ffe },
        { "legacy tone filter", 48000.0, { 32 }, legacyFilter (0), {}, 0x48395e7b9aa7a564 },
        { "legacy band-pass", 48000.0, { 32 }, legacyFilter (1), {}, 0xe6c1491dfeadeedf },
        { "legacy telephone", 48000.0, { 32 }, legacyFilter (2), {}, 0xff8a145771707840 },
        { "warm", 48000.0, { 32 }, drive (0), {}, 0x59a5ca003afca432 },
        { "crunch", 48000.0, { 32 }, drive (1), {}, 0x20b4a5a5dac4f526 },
        { "fuzz", 48000.0, { 32 }, drive (2), {}, 0xce0b4bae2d813a89 },
        { "tight doubling", 48000.0, { 32 }, doubling (0), {}, 0x3ed6dd4da40ac638 },
        { "wide doubling", 48000.0, { 512 }, doubling (1), {}, 0x6c4e8a972fa29803 },
        { "chorus doubling",
          48000.0,
          uneven,
          doubling (2),
          { { 8000, set ("doubleLeftMs", 30) } },
          0x96d22b1c398d5625 },
        { "inserts",
          48000.0,
          uneven,
          [] (MireluneProcessor& p)
          {
              patch (4) (p);
              // Modules 0, 1, 2 and 5 become inserts in the serial patch. While audio runs, on1
              // goes off and later on again, and insert2 is dropped in between.
              for (int i : { 0, 1, 2, 5 })
                  setPlain (p, "insert" + juce::String (i), 1.0f);
              setPlain (p, "amount0", 40);
              setPlain (p, "amount2", 60);
              setPlain (p, "level1", 180);
          },
          { { 9000, set ("on1", 0.0f) }, { 14000, set ("insert2", 0.0f) }, { 16000, set ("on1", 1.0f) } },
          0x84e185e03f8ab930 },
        { "return mode",
          48000.0,
          { 32 },
          [] (MireluneProcessor& p)
          {
              // The changes below switch bypass on while return mode is active, then end return
              // mode while still bypassed.
              patch (0) (p);
              setPlain (p, "returnMode", 1.0f);
          },
          { { 15000, set ("bypass", 1.0f) }, { 20000, set ("returnMode", 0.0f) } },
          0xbdc4cbe76d6c3b73 },
        { "bypass",
          48000.0,
          uneven,
          patch (0),
          { { 7000, set ("bypass", 1.0f) }, { 16000, set ("bypass", 0.0f) } },
          0xd64dcfc1ffa82ba2 },
        { "ducking",
          48000.0,
          { 32 },
          [] (MireluneProcessor& p)
          {
              patch (0) (p);
              setPlain (p, "duck", 80);
              setPlain (p, "recovery", 120);
          },
          {},
          0x66ce36a4468125d3 },
        { "gains and mix",
          48000.0,
          { 512 },
          [] (MireluneProcessor& p)
          {
              patch (3) (p);
              setPlain (p, "input", 6);
              setPlain (p, "output", -4);
              setPlain (p, "mix", 70);
          },
          { { 10000, set ("mix", 20) }, { 10000, set ("output", 3) } },
          0x800c9fb6a0d9d665 },
        { "routing change mid-stream",
          48000.0,
          uneven,
          patch (0),
          { { 5000, set ("patch", 4) }, { 12000, set ("patch", 1) }, { 12100, set ("patch", 6) } },
          0x33ce90335edf0a2e },
        { "routing change, block 1", 48000.0, { 1 }, patch (2), { { 3000, set ("patch", 3) } }, 0x6e6aefc542eb0cf2 },
        { "tempo change", 48000.0, { 32 }, spatial (1), {}, 0xb558b664ebbc87cb, 0.2 },
        { "heaviest", 48000.0, { 512 }, configureHeaviest, {}, 0x465a2b9e8bfe5ab3 },
        { "heaviest, block 32", 48000.0, { 32 }, configureHeaviest, {}, 0x465a2b9e8bfe5ab3 },
        { "heaviest at 44.1 kHz", 44100.0, uneven, configureHeaviest, {}, 0x6059bb54c8a0a1bc, 0.1 },
        { "heaviest at 96 kHz", 96000.0, { 512 }, configureHeaviest, {}, 0x894ce3f740d006a1 },
    };
    return cases;
}

void expectEveryChecksum()
{
    for (const auto& c : goldenCases())
    {
        const uint64_t actual = render (c);
        // An expectation, not an assertion, so one run reports every case that moved, each with
        // its actual checksum in hex for comparison with the table.
        EXPECT_EQ (actual, c.checksum) << c.name << ": 0x" << std::hex << actual;
    }
}
} // namespace

TEST (GoldenOutput, PortablePathKeepsEveryExactOutput)
{
    // The width is chosen before any processor is created and stays set beyond the test, so it
    // must go back to automatic at the end. A failed checksum does not return early, so that line
    // is reached.
    setLaneWidth (LaneWidth::portable);
    expectEveryChecksum();
    setLaneWidth (LaneWidth::automatic);
}

TEST (GoldenOutput, WidePathKeepsEveryExactOutput)
{
    // The skip returns from the test here, before the width is touched. Where the test runs, the
    // wide path must match the same table as the portable one, bit for bit.
    if (! cpuHasWideLanes())
        GTEST_SKIP() << "this CPU has no AVX2";
    setLaneWidth (LaneWidth::wide);
    expectEveryChecksum();
    setLaneWidth (LaneWidth::automatic);
}
