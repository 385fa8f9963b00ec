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
    // driveMode 0 Warm, 1 Crunch, anything else Fuzz. In the header so that the engine's
    // sample loop can inline it.
    void process (float out[2], float inLeft, float inRight, int driveMode) noexcept
    {
        const float uL = inLeft * drivePreGain;
        const float uR = inRight * drivePreGain;

        float cL, cR;
        if (driveMode == 0)
        {
            cL = warm (uL);
            cR = warm (uR);
        }
        else if (driveMode == 1)
        {
            cL = crunch (uL);
            cR = crunch (uR);
        }
        else
        {
            cL = fuzz (uL);
            cR = fuzz (uR);
        }

        const float yL = drivePostGain * cL;
        const float yR = drivePostGain * cR;
        dcBlockState.left += (yL - dcBlockState.left) * dcBlockCoef;
        dcBlockState.right += (yR - dcBlockState.right) * dcBlockCoef;
        out[0] = yL - dcBlockState.left;
        out[1] = yR - dcBlockState.right;
    }

    // A run of samples; the input and output may be the same buffers.
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n, int driveMode) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float out[2];
            process (out, inL[i], inR[i], driveMode);
            outL[i] = out[0];
            outR[i] = out[1];
        }
    }

    float drivePreGain = 1.0f;  // before the curve
    float drivePostGain = 1.0f; // after the curve, 1 / sqrt (drivePreGain)
    float dcBlockCoef = 0.003f; // one-pole at 20 Hz
    FloatPair dcBlockState;     // DC follower per channel

private:
    static float warm (float u) noexcept { return u / std::sqrt (u * u + 1.0f); }

    // The squared term bends the curve unevenly, which adds even harmonics.
    static float crunch (float u) noexcept
    {
        const float m = u + 0.12f * (u * u);
        return (m / std::sqrt (m * m + 1.0f)) / (1.0f + 0.08f * std::fabs (u));
    }

    static float fuzz (float u) noexcept { return u > 0.8f ? 0.8f : (u < -0.8f ? -0.8f : u); }
};
