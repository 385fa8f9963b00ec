#include "engine/FilterModule.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int toneMode = 0;
constexpr int telephoneMode = 2;
} // namespace

void FilterModule::prepare (float sampleRate)
{
    filter.prepare (static_cast<double> (sampleRate));
    filterSmoothingPrimed = false;
    filterActiveLastBlock = false;
    lastBlockLength = 0;
}

void FilterModule::reset() noexcept
{
    filter.reset();
    filterSmoothingPrimed = false;
    legacyLowState = FloatPair {};
    legacyHighState = FloatPair {};
}

void FilterModule::updateLegacy (const ParameterSnapshot& params, float sampleRate) noexcept
{
    const float f = params.legacyFilterHz;
    const float shape = params.legacyFilterShape;
    const int mode = params.filterMode;

    // The band's half-width grows with the shape; the telephone band stays narrower.
    const float a = mode == telephoneMode ? 0.65f : 2.0f;
    const float b = mode == telephoneMode ? 1.15f : 1.5f;
    const float width = std::sqrt (a * (shape + 1.0f) + b);

    legacyLowCornerCoef = onePoleCoefficient (mode != toneMode ? f / width : f, sampleRate);
    legacyHighCornerCoef = onePoleCoefficient (std::min (f * width, 18000.0f), sampleRate);
    legacyTilt = std::clamp (shape, -1.0f, 1.0f) * 0.8f;
}

void FilterModule::primeModern (const ParameterSnapshot& params) noexcept
{
    filterParamsSmoothed[0] = static_cast<double> (params.filterHpHz);
    filterParamsSmoothed[1] = static_cast<double> (params.filterLpHz);
    filterParamsSmoothed[2] = static_cast<double> (params.filterHpRes);
    filterParamsSmoothed[3] = static_cast<double> (params.filterLpRes);
    filterSmoothingPrimed = true;
}

void FilterModule::blockStep (const ParameterSnapshot& params, bool connected, int numSamples, float sampleRate) noexcept
{
    if (! (params.filterModern && params.moduleOn[3] && connected))
    {
        filterActiveLastBlock = false;
        filterSmoothingPrimed = false;
        return;
    }

    // Coming back from inactivity starts from silence, not from stale state.
    if (! filterActiveLastBlock)
    {
        filter.reset();
        filterSmoothingPrimed = false;
    }

    if (numSamples != lastBlockLength)
    {
        lastBlockLength = numSamples;
        filterParamSmoothing = 1.0 - std::exp (-static_cast<double> (numSamples) / (static_cast<double> (sampleRate) * 0.018));
    }

    if (! filterSmoothingPrimed)
    {
        primeModern (params);
    }
    else
    {
        const double targets[4] = { static_cast<double> (params.filterHpHz), static_cast<double> (params.filterLpHz),
                                    static_cast<double> (params.filterHpRes), static_cast<double> (params.filterLpRes) };
        for (int i = 0; i < 4; ++i)
        {
            double& v = filterParamsSmoothed[i];
            v += (targets[i] - v) * filterParamSmoothing;
            if (std::abs (v - targets[i]) < 1e-5)
                v = targets[i];
        }
    }

    filter.design (params.filterHpSlope, params.filterLpSlope,
                   filterParamsSmoothed[0], filterParamsSmoothed[1], filterParamsSmoothed[2], filterParamsSmoothed[3]);
    filterActiveLastBlock = true;
}

void FilterModule::process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params) noexcept
{
    if (params.filterModern)
    {
        // On but not connected the block step did not run: design once for the targets.
        if (! filterSmoothingPrimed)
        {
            filter.reset();
            primeModern (params);
            filter.design (params.filterHpSlope, params.filterLpSlope,
                           filterParamsSmoothed[0], filterParamsSmoothed[1], filterParamsSmoothed[2], filterParamsSmoothed[3]);
        }
        filterActiveLastBlock = true;
        out[0] = static_cast<float> (filter.processSample (0, static_cast<double> (inLeft)));
        out[1] = static_cast<float> (filter.processSample (1, static_cast<double> (inRight)));
        return;
    }

    const float lowCoef = legacyLowCornerCoef;
    const float loL = legacyLowState.left += (inLeft - legacyLowState.left) * lowCoef;
    const float loR = legacyLowState.right += (inRight - legacyLowState.right) * lowCoef;

    if (params.filterMode == toneMode)
    {
        // Tilt around the corner: positive shape brightens, negative darkens.
        out[0] = (inLeft - 2.0f * loL) * legacyTilt + inLeft;
        out[1] = (inRight - 2.0f * loR) * legacyTilt + inRight;
        return;
    }

    const float highCoef = legacyHighCornerCoef;
    const float hiL = legacyHighState.left += ((inLeft - loL) - legacyHighState.left) * highCoef;
    const float hiR = legacyHighState.right += ((inRight - loR) - legacyHighState.right) * highCoef;
    const float gain = params.filterMode == telephoneMode ? 2.0f : 1.7f;
    out[0] = gain * hiL;
    out[1] = gain * hiR;
}
