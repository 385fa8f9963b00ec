#pragma once


#include "engine/DelayLine.h"
#include "engine/FilterStates.h"
#include "processor/ParameterSnapshot.h"

#include <cstdint>

// The four allpass lines of one channel's input diffuser, in stage order.
struct DiffuserChain
{
    DelayLine stages[4];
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

    // Lines.
    DelayLine reverbPredelay[2];             // left, right; the early taps read them too
    DiffuserChain reverbDiffusers[2];        // left chain, right chain
    DelayLine reverbLines[lineCount];        // the network lines
    DelayLine reverbShortLines[lineCount];   // one short allpass per line (Room, Plate)

    // Network delays and decay.
    float reverbLineDelaySamples[lineCount] = {};
    int reverbShortDelaySamples[lineCount] = {};
    float reverbLowGain[lineCount] = {};
    float reverbMidGain[lineCount] = {};
    float reverbHighGain[lineCount] = {};
    float reverbLowState[lineCount] = {};         // one-pole state at the low crossover
    float reverbHighState[lineCount] = {};        // one-pole state at the high crossover
    float reverbLowCrossoverCoef = 0.0f;
    float reverbHighCrossoverCoef = 0.0f;

    // Line modulators (Hall): phasors rotated per sample, renormalised every 4096 samples.
    float reverbModSin[lineCount] = {};
    float reverbModCos[lineCount] = {};
    float reverbModIncSin[lineCount] = {};
    float reverbModIncCos[lineCount] = {};
    float reverbModDepth = 0.0f;                  // samples
    int reverbModRenormCounter = 0;

    // Diffusion, early reflections, predelay.
    int reverbDiffuserDelay[2 * diffuserStageCount] = {};   // left stages, then right stages
    float reverbDiffuserGain = 0.0f;
    int earlyTapsLeft[earlyTapCount] = {};
    int earlyTapsRight[earlyTapCount] = {};
    int reverbPredelaySamples = 0;
    float earlyLevel = 0.0f;
    float lateLevel = 0.0f;

    // Output tone, shelf and user filters.
    FloatBiquad reverbShelf[2];
    float reverbToneLowCoef = 0.0f;               // 180 Hz
    float reverbToneMidCoef = 0.0f;               // 750 Hz
    float reverbToneHighCoef = 0.0f;              // 6500 Hz
    FloatPair reverbToneLow, reverbToneMid, reverbToneHigh;
    float reverbHpfCoef = 0.0f;
    float reverbLpfCoef = 0.0f;
    FloatPair reverbHpfState, reverbLpfState;

    // Read positions of the integer reads, clamped to their lines by update and prepare.
    int predelayRead[2] = { 1, 1 };
    int earlyReadLeft[earlyTapCount] = {};
    int earlyReadRight[earlyTapCount] = {};
    int diffuserRead[2 * diffuserStageCount] = {};
    int lineRead[lineCount] = {};                 // truncated line delays (Room, Plate)
    int shortRead[lineCount] = {};

    int environment = 2;                          // 0 Room, 1 Hall, 2 Plate, as of the last update
    int64_t tailLength = 0;                       // samples the reverb runs on after its input stops

private:
    void clampReads() noexcept;
};
