/*
 * Turns a corner frequency into a one-pole step: 1000 Hz at 48000 gives 0.123.
 */
#include "FilterStates.h"

#include <algorithm>
#include <cmath>

float onePoleCoefficient (float cornerHz, float sampleRate) noexcept
{
    constexpr float twoPi = 6.2831853071795864769f;
    return 1.0f - std::exp (-twoPi * std::min (0.45f * sampleRate, cornerHz) / sampleRate);
}
