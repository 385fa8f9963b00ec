#pragma once

#include "engine/FilterStates.h"
#include "engine/ParameterSnapshot.h"

#include <cmath>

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
    void process (float out[2], float inLeft, float inRight, int driveMode) noexcept
    {
        processBlock (&inLeft, &inRight, &out[0], &out[1], 1, driveMode);
    }

    // A run of samples; the input and output may be the same buffers. The curve takes four
    // samples at a time (each lane exactly as one sample alone), the DC blocker then runs
    // through them in order.
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n, int driveMode) noexcept;

    float drivePreGain = 1.0f;  // before the curve
    float drivePostGain = 1.0f; // after the curve, 1 / sqrt (drivePreGain)
    float dcBlockCoef = 0.003f; // one-pole at 20 Hz
    FloatPair dcBlockState;     // DC follower per channel

private:
    template <typename Lanes>
    static Lanes curve (Lanes u, int driveMode) noexcept;
};
