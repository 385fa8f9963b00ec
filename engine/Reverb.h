#pragma once

#include "engine/FilterStates.h"
#include "engine/ParameterSnapshot.h"

#include <cstdint>
#include <vector>

// A line of the reverb: its place and length inside the reverb's shared sample buffer.
struct ReverbLine
{
    int offset = 0; // index of the line's first sample in the buffer
    int length = 0; // samples

    int size() const noexcept { return length; }
};

// The four allpass lines of one channel's input diffuser, in stage order.
struct DiffuserChain
{
    ReverbLine stages[4];
};

// Stereo algorithmic reverb: predelay with early-reflection taps, input diffusion,
// a sixteen-line feedback delay network with a three-band decay per line, output tone,
// high shelf and the user high-pass / low-pass. Plain record: the engine owns it by value,
// only prepare allocates.
class Reverb
{
public:
    static constexpr int lineCount = 16;
    static constexpr int earlyTapCount = 12;
    static constexpr int diffuserStageCount = 4;

    // Sizes and zeroes every line for the rate and sets up the modulators.
    void prepare (float sampleRate);
    // Clears the signal state; the modulators keep their phases.
    void reset() noexcept;
    // Block-rate step: clamps verbMode and writes the environment fields into params,
    // then every coefficient, delay, gain, tap and the tail length.
    void update (ParameterSnapshot& params, float sampleRate) noexcept;
    // One stereo sample.
    void process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params) noexcept;
    // A run of samples, on the wide path where the CPU has it; the input and output may be
    // the same buffers.
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n,
                       const ParameterSnapshot& params) noexcept;

    // Lines. Every line lives in one buffer and is stored twice over, the second copy right
    // behind the first, so a read at any delay is one load without a wrap (and the two
    // samples of an interpolated read sit side by side), and successive samples of a line
    // are adjacent, so that a run of them is read and written a group of lanes at a time.
    // The lines of a group that share a length and are written together (the two predelay
    // lines, the eight diffuser lines, the sixteen short lines) share a write index.
    std::vector<float> samples;
    ReverbLine reverbPredelay[2];           // left, right; the early taps read them too
    DiffuserChain reverbDiffusers[2];       // left chain, right chain
    ReverbLine reverbLines[lineCount];      // the network lines
    ReverbLine reverbShortLines[lineCount]; // one short allpass per line (Room, Plate)

    // Network delays and decay.
    float reverbLineDelaySamples[lineCount] = {};
    int reverbShortDelaySamples[lineCount] = {};
    float reverbLowGain[lineCount] = {};
    float reverbMidGain[lineCount] = {};
    float reverbHighGain[lineCount] = {};
    float reverbLowState[lineCount] = {};  // one-pole state at the low crossover
    float reverbHighState[lineCount] = {}; // one-pole state at the high crossover
    float reverbLowCrossoverCoef = 0.0f;
    float reverbHighCrossoverCoef = 0.0f;

    // Line modulators (Hall): phasors rotated per sample, renormalised every 4096 samples.
    float reverbModSin[lineCount] = {};
    float reverbModCos[lineCount] = {};
    float reverbModIncSin[lineCount] = {};
    float reverbModIncCos[lineCount] = {};
    float reverbModDepth = 0.0f; // samples
    int reverbModRenormCounter = 0;

    // Diffusion, early reflections, predelay.
    int reverbDiffuserDelay[2 * diffuserStageCount] = {}; // left stages, then right stages
    float reverbDiffuserGain = 0.0f;
    int earlyTapsLeft[earlyTapCount] = {};
    int earlyTapsRight[earlyTapCount] = {};
    int reverbPredelaySamples = 0;
    float earlyLevel = 0.0f;
    float lateLevel = 0.0f;

    // Output tone, shelf and user filters.
    FloatBiquad reverbShelf[2];
    float reverbToneLowCoef = 0.0f;  // 180 Hz
    float reverbToneMidCoef = 0.0f;  // 750 Hz
    float reverbToneHighCoef = 0.0f; // 6500 Hz
    FloatPair reverbToneLow, reverbToneMid, reverbToneHigh;
    float reverbHpfCoef = 0.0f;
    float reverbLpfCoef = 0.0f;
    FloatPair reverbHpfState, reverbLpfState;

    // Write indices: one per interleaved group; the network lines keep buffer indices of
    // both copies, with their starts and lengths side by side for the lane loops.
    int predelayWrite = 0;
    int diffuserWrite = 0;
    int shortWrite = 0;
    int lineWrite[lineCount] = {};
    int lineCopy[lineCount] = {}; // lineWrite plus the line's length: the second copy, the reads' base
    int lineStart[lineCount] = {};
    int lineLength[lineCount] = {};

    // Integer read delays, clamped to their lines by update and prepare.
    int predelayRead[2] = { 1, 1 };
    int earlyReadLeft[earlyTapCount] = {};
    int earlyReadRight[earlyTapCount] = {};
    int diffuserRead[2 * diffuserStageCount] = {};
    int lineRead[lineCount] = {};   // truncated line delays (Room, Plate)
    int lineReadAt[lineCount] = {}; // their buffer indices: lineCopy less lineRead (Room, Plate)
    int shortRead[lineCount] = {};
    float lineReadLimit[lineCount] = {}; // upper clamp of the interpolated reads (Hall)

    // The same reads of the doubled lines as buffer indices less the group's write index.
    int predelayReadAt[2] = {};
    int earlyReadAtLeft[earlyTapCount] = {}; // after the write
    int earlyReadAtRight[earlyTapCount] = {};
    int diffuserReadAt[2 * diffuserStageCount] = {};
    int shortReadAt[lineCount] = {};

    // How many successive samples of a line may be worked on at once: as many as no read among
    // them needs a sample written among them (and, where the writes go first, no read's slot
    // is overwritten among them).
    int predelayGroupLimit = 1;                          // the writes of a group go first
    int diffuserGroupLimit[2 * diffuserStageCount] = {}; // reads first
    int shortGroupLimit[lineCount] = {};                 // reads first
    int networkRunLimit = 1;                             // samples whose network reads all come before their writes

    int environment = 2;    // 0 Room, 1 Hall, 2 Plate, as of the last update
    int64_t tailLength = 0; // samples the reverb runs on after its input stops

private:
    void clampReads() noexcept;

    // The inputs of the last update's coefficients; prepare forgets them.
    struct UpdateInputs
    {
        bool known;
        int environment;
        float decay, predelay, hpf, lpf, sampleRate;
    };
    UpdateInputs updatedFor { false, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
};
