#include "Distortion.h"

#include <cmath>

namespace
{
float warm (float u) noexcept { return u / std::sqrt (u * u + 1.0f); }

// The squared term bends the curve unevenly, which adds even harmonics.
float crunch (float u) noexcept
{
    const float m = u + 0.12f * (u * u);
    return (m / std::sqrt (m * m + 1.0f)) / (1.0f + 0.08f * std::fabs (u));
}

float fuzz (float u) noexcept { return u > 0.8f ? 0.8f : (u < -0.8f ? -0.8f : u); }
} // namespace

void Distortion::prepare (float sampleRate) { dcBlockCoef = onePoleCoefficient (20.0f, sampleRate); }

void Distortion::reset() { dcBlockState = {}; }

void Distortion::update (const ParameterSnapshot& params)
{
    const float k = params.driveMode == 0 ? 5.0f : (params.driveMode == 1 ? 16.0f : 35.0f);
    float pre = params.drive * k + 1.0f;
    if (!(pre > 0.0f) || !std::isfinite (pre)) // only a drive outside its range gets here
        pre = 1.0f;
    drivePreGain = pre;
    drivePostGain = 1.0f / std::sqrt (pre);
}

void Distortion::process (float out[2], float inLeft, float inRight, int driveMode) noexcept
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
