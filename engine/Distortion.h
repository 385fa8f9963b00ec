#pragma once

#include "engine/FilterStates.h"
#include "processor/ParameterSnapshot.h"

// Static waveshaper with three characters ("Warm", "Crunch", "Fuzz"), a drive gain before
// the curve, a compensating gain after it and a 20 Hz DC blocker for the asymmetric curve.
class Distortion
{
public:
    void prepare (float sampleRate);
    void reset();
    // Block rate: the gains from "drive" and the character.
    void update (const ParameterSnapshot& params);
    // driveMode 0 Warm, 1 Crunch, anything else Fuzz.
    void process (float out[2], float inLeft, float inRight, int driveMode) noexcept;

    float drivePreGain = 1.0f;  // before the curve
    float drivePostGain = 1.0f; // after the curve, 1 / sqrt (drivePreGain)
    float dcBlockCoef = 0.003f; // one-pole at 20 Hz
    FloatPair dcBlockState;     // DC follower per channel
};
