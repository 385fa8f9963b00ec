/*
 * Turns a parameter snapshot into filter coefficients once per block and runs stereo samples
 * through one of two filters, a smoothed resonant one or a pair of one-poles. updateLegacy and
 * blockStep leave their results in members that processBlock reads, so they belong ahead of the
 * block's audio. filterSmoothingPrimed ties the modern path together: while it is false, the next
 * step snaps to the targets instead of gliding.
 */
#include "engine/FilterModule.h"

#include "engine/ExactCompare.h"

#include <algorithm>
#include <cmath>

void FilterModule::prepare (float sampleRate)
{
    filter.prepare (static_cast<double> (sampleRate));
    filterSmoothingPrimed = false;
    filterActiveLastBlock = false;
    // No real block has length 0, so the next blockStep recomputes the glide for the new rate.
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
    // Comparing bits lets an unchanged NaN count as unchanged too; legacyKnown forces the first
    // computation.
    if (legacyKnown && legacyMode == mode && sameBits (legacyInputs[0], f) && sameBits (legacyInputs[1], shape)
        && sameBits (legacyInputs[2], sampleRate))
        return;
    legacyKnown = true;
    legacyMode = mode;
    legacyInputs[0] = f;
    legacyInputs[1] = shape;
    legacyInputs[2] = sampleRate;

    // The band's half-width grows with the shape; the telephone band stays narrower.
    const float a = mode == telephoneMode ? 0.65f : 2.0f;
    const float b = mode == telephoneMode ? 1.15f : 1.5f;
    // At shape 0 and f 1000 the band mode gives width sqrt (3.5), about 1.87, and corners near 535
    // and 1871 Hz; telephone gives 1.34, so 745 and 1342 Hz.
    const float width = std::sqrt (a * (shape + 1.0f) + b);

    // Tone mode splits the signal at f itself; the other modes place f between two corners.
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

void FilterModule::blockStep (const ParameterSnapshot& params, bool connected, int numSamples,
                              float sampleRate) noexcept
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
        // The share of the remaining distance covered in one block: 512 samples at 48000 Hz give 1
        // - exp (-0.593), about 0.45.
        filterParamSmoothing =
            1.0 - std::exp (-static_cast<double> (numSamples) / (static_cast<double> (sampleRate) * 0.018));
    }

    if (! filterSmoothingPrimed)
    {
        primeModern (params);
    }
    else
    {
        const double targets[4] = { static_cast<double> (params.filterHpHz), static_cast<double> (params.filterLpHz),
                                    static_cast<double> (params.filterHpRes),
                                    static_cast<double> (params.filterLpRes) };
        for (int i = 0; i < 4; ++i)
        {
            double& v = filterParamsSmoothed[i];
            v += (targets[i] - v) * filterParamSmoothing;
            // The glide alone only creeps closer, so a tiny remainder is dropped to land on the
            // exact target.
            if (std::abs (v - targets[i]) < 1e-5)
                v = targets[i];
        }
    }

    filter.design (params.filterHpSlope, params.filterLpSlope, filterParamsSmoothed[0], filterParamsSmoothed[1],
                   filterParamsSmoothed[2], filterParamsSmoothed[3]);
    filterActiveLastBlock = true;
}

void FilterModule::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n,
                                 const ParameterSnapshot& params) noexcept
{
    if (n <= 0)
        return;

    if (params.filterModern)
    {
        // On but not connected the block step did not run: design once for the targets.
        if (! filterSmoothingPrimed)
        {
            filter.reset();
            primeModern (params);
            filter.design (params.filterHpSlope, params.filterLpSlope, filterParamsSmoothed[0], filterParamsSmoothed[1],
                           filterParamsSmoothed[2], filterParamsSmoothed[3]);
        }
        filterActiveLastBlock = true;
        filter.processBlock (inL, inR, outL, outR, n);
        return;
    }

    const float lowCoef = legacyLowCornerCoef;
    // Work on copies: an output write might alias the float members, which would force reloads for
    // each sample.
    FloatPair low = legacyLowState;
    if (params.filterMode == toneMode)
    {
        // Tilt around the corner: positive shape brightens, negative darkens.
        const float tilt = legacyTilt;
        for (int i = 0; i < n; ++i)
        {
            // Both inputs are read before either output is written, which is what allows
            // processing in place.
            const float xL = inL[i];
            const float xR = inR[i];
            low.left += (xL - low.left) * lowCoef;
            low.right += (xR - low.right) * lowCoef;
            // Lows come out scaled by 1 - tilt and highs by 1 + tilt: a tilt of 0.8 gives 0.2 and
            // 1.8.
            outL[i] = (xL - 2.0f * low.left) * tilt + xL;
            outR[i] = (xR - 2.0f * low.right) * tilt + xR;
        }
        legacyLowState = low;
        return;
    }

    const float highCoef = legacyHighCornerCoef;
    const float gain = params.filterMode == telephoneMode ? 2.0f : 1.7f;
    FloatPair high = legacyHighState;
    for (int i = 0; i < n; ++i)
    {
        const float xL = inL[i];
        const float xR = inR[i];
        low.left += (xL - low.left) * lowCoef;
        low.right += (xR - low.right) * lowCoef;
        // Input minus its low-pass is a high-pass; smoothing that at the upper corner leaves the
        // band between.
        high.left += ((xL - low.left) - high.left) * highCoef;
        high.right += ((xR - low.right) - high.right) * highCoef;
        outL[i] = gain * high.left;
        outR[i] = gain * high.right;
    }
    legacyLowState = low;
    legacyHighState = high;
}
