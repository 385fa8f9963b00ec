#include "Distortion.h"

#include <cmath>

void Distortion::prepare (float sampleRate) { dcBlockCoef = onePoleCoefficient (20.0f, sampleRate); }

void Distortion::reset() { dcBlockState = {}; }

void Distortion::update (const ParameterSnapshot& params)
{
    const float k = params.driveMode == 0 ? 5.0f : (params.driveMode == 1 ? 16.0f : 35.0f);
    float pre = params.drive * k + 1.0f;
    if (! (pre > 0.0f) || ! std::isfinite (pre)) // only a drive outside its range gets here
        pre = 1.0f;
    drivePreGain = pre;
    drivePostGain = 1.0f / std::sqrt (pre);
}
