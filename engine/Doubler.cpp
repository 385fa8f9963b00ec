#include "Doubler.h"

#include <algorithm>

namespace
{
constexpr float twoPi = 6.2831853071795864769f;
constexpr float baseTimeGlide = 0.001f; // per sample, about 21 ms at 48 kHz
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
    const float step = rateHz * twoPi / sampleRate;
    lfoIncrement[0] = std::sin (step);
    lfoIncrement[1] = std::cos (step);
    tailLength = static_cast<int64_t> (0.1f * sampleRate);
}

void Doubler::process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params,
                       float sampleRate) noexcept
{
    const int mode = params.doubleMode;
    const float depthMs = params.spread * (mode == 0 ? 1.5f : (mode == 1 ? 5.0f : 7.0f));

    float baseLeftMs, baseRightMs;
    if (params.doublerTimesValid)
    {
        if (!doublerTimesPrimed)
        {
            doublerMsSmoothed[0] = params.doubleLeftMs;
            doublerMsSmoothed[1] = params.doubleRightMs;
            doublerTimesPrimed = true;
        }
        doublerMsSmoothed[0] += (params.doubleLeftMs - doublerMsSmoothed[0]) * baseTimeGlide;
        doublerMsSmoothed[1] += (params.doubleRightMs - doublerMsSmoothed[1]) * baseTimeGlide;
        baseLeftMs = doublerMsSmoothed[0];
        baseRightMs = doublerMsSmoothed[1];
    }
    else
    {
        baseLeftMs = mode == 0 ? 16.0f : 23.0f;
        baseRightMs = mode == 0 ? 21.0f : 28.0f;
    }

    const float left = doublerLines[0].readInterpolated ((lfoPhasor[0] * depthMs + baseLeftMs) * sampleRate * 0.001f);
    const float right = doublerLines[1].readInterpolated ((lfoPhasor[1] * depthMs + baseRightMs) * sampleRate * 0.001f);
    doublerLines[0].write (inLeft);
    doublerLines[1].write (inRight);
    out[0] = left;
    out[1] = right;
}
