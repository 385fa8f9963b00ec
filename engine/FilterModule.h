#pragma once

#include "engine/FilterStates.h"
#include "engine/ModernFilter.h"
#include "engine/ParameterSnapshot.h"

// The Filter module: the modern resonant filter with its block-rate parameter smoothing,
// and the legacy one-pole tilt / band filter.
class FilterModule
{
public:
    // Rate for the modern filter; smoothing starts over.
    void prepare (float sampleRate);
    // Clears the signal state of both forms.
    void reset() noexcept;
    // Block-rate coefficients of the legacy filter.
    void updateLegacy (const ParameterSnapshot& params, float sampleRate) noexcept;
    // Before each block: smooths the modern filter's corners and resonances and designs it.
    // Active only when the modern form is chosen and the module is on and connected.
    void blockStep (const ParameterSnapshot& params, bool connected, int numSamples, float sampleRate) noexcept;
    // One stereo sample through the form chosen by params.filterModern (defined below so that
    // the engine's sample loop can inline it).
    void process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params) noexcept;

    // A run of samples; the input and output may be the same buffers.
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n,
                       const ParameterSnapshot& params) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float out[2];
            process (out, inL[i], inR[i], params);
            outL[i] = out[0];
            outR[i] = out[1];
        }
    }

    static constexpr int toneMode = 0;
    static constexpr int telephoneMode = 2;

    // Modern filter and its block smoothing.
    ModernFilter filter;
    double filterParamsSmoothed[4] = {}; // high-pass Hz, low-pass Hz, high-pass %, low-pass %
    bool filterSmoothingPrimed = false;  // smoothed values hold real targets
    bool filterActiveLastBlock = false;
    int lastBlockLength = 0;           // block length filterParamSmoothing was made for
    double filterParamSmoothing = 0.0; // per-block glide, 18 ms time constant

    // Legacy filter.
    float legacyLowCornerCoef = 0.0f;
    float legacyHighCornerCoef = 0.0f;
    float legacyTilt = 0.0f; // -0.8 .. 0.8
    FloatPair legacyLowState;
    FloatPair legacyHighState;
    // The inputs of the legacy coefficients: corner, shape and rate, and the mode.
    bool legacyKnown = false;
    int legacyMode = 0;
    float legacyInputs[3] = {};

private:
    void primeModern (const ParameterSnapshot& params) noexcept;
};

inline void FilterModule::process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params) noexcept
{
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
        double left = static_cast<double> (inLeft);
        double right = static_cast<double> (inRight);
        filter.processStereo (left, right);
        out[0] = static_cast<float> (left);
        out[1] = static_cast<float> (right);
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
