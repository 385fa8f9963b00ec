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
    // One stereo sample through the form chosen by params.filterModern.
    void process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params) noexcept
    {
        processBlock (&inLeft, &inRight, &out[0], &out[1], 1, params);
    }

    // A run of samples; the input and output may be the same buffers.
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n,
                       const ParameterSnapshot& params) noexcept;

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
