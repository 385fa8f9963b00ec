#pragma once

#include "engine/FilterStates.h"
#include "engine/ModernFilter.h"
#include "processor/ParameterSnapshot.h"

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
    void process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params) noexcept;

    // Modern filter and its block smoothing.
    ModernFilter filter;
    double filterParamsSmoothed[4] = {};          // high-pass Hz, low-pass Hz, high-pass %, low-pass %
    bool filterSmoothingPrimed = false;           // smoothed values hold real targets
    bool filterActiveLastBlock = false;
    int lastBlockLength = 0;                      // block length filterParamSmoothing was made for
    double filterParamSmoothing = 0.0;            // per-block glide, 18 ms time constant

    // Legacy filter.
    float legacyLowCornerCoef = 0.0f;
    float legacyHighCornerCoef = 0.0f;
    float legacyTilt = 0.0f;                      // -0.8 .. 0.8
    FloatPair legacyLowState;
    FloatPair legacyHighState;

private:
    void primeModern (const ParameterSnapshot& params) noexcept;
};
