#include "Doubler.h"

#include "engine/ExactCompare.h"

#include <algorithm>

namespace
{
constexpr float twoPi = 6.2831853071795864769f;
} // namespace

void Doubler::prepare (float sampleRate)
{
    const float samples = sampleRate * 0.08f;
    const int length = 4 + (samples >= 0.0f ? static_cast<int> (std::min (samples, 1.0e8f)) : 0);
    for (auto& line : doublerLines)
        line.prepare (length);
}

void Doubler::reset()
{
    for (auto& line : doublerLines)
        line.clear();
    doublerTimesPrimed = false;
}

void Doubler::update (const ParameterSnapshot& params, float sampleRate)
{
    const float rateHz = params.doubleMode == 2 ? 0.65f : 0.17f;
    if (lfoKnown && sameBits (lfoRateHz, rateHz) && sameBits (lfoSampleRate, sampleRate))
        return;
    lfoKnown = true;
    lfoRateHz = rateHz;
    lfoSampleRate = sampleRate;
    const float step = rateHz * twoPi / sampleRate;
    lfoIncrement[0] = std::sin (step);
    lfoIncrement[1] = std::cos (step);
    tailLength = static_cast<int64_t> (0.1f * sampleRate);
}
