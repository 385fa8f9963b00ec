#pragma once

#include "engine/Lanes.h"
#include "engine/SkewedChain.h"

#include <cmath>

// One section of the modern filter: its slope and the tap cross-fade that makes slope
// changes click-free.
struct ModernFilterSection
{
    int slopeIndex = 1;                      // 0 = 12, 1 = 24, 2 = 48 dB/oct
    int activeStages = 2;                    // stages run per sample (1..4)
    double tapWeight[3] = { 0.0, 1.0, 0.0 }; // weights of the taps after 1, 2 and 4 stages
    bool crossfading = false;                // weights gliding toward the one-hot of slopeIndex
};

// Resonant high-pass followed by a resonant low-pass, each of one, two or four RBJ
// biquad stages in double precision, with a soft knee on the output. Free of engine
// state so that the editor can design a private one to draw the response.
class ModernFilter
{
public:
    static constexpr int slopeStageCounts[3] = { 1, 2, 4 }; // stages per slope index

    ModernFilter();

    // Rate, cross-fade coefficient, fresh design at the defaults, cleared state.
    void prepare (double newSampleRate);
    // Clamps the inputs, recomputes the rows of a section whose corner or resonance changed,
    // and starts a tap cross-fade when a slope changed.
    void design (int hpSlope, int lpSlope, double hpHz, double lpHz, double hpRes, double lpRes) noexcept;
    // Clears the stage states and settles both sections on their slope.
    void reset() noexcept;
    // One sample of one channel; channel 0 also advances the cross-fades, so call it first.
    double processSample (int channel, double x) noexcept;
    // One sample of both channels: the same as processSample (0, left) followed by
    // processSample (1, right), with the two channels' stages run side by side.
    void processStereo (double& left, double& right) noexcept;
    // A run of samples of both channels, each as processStereo takes it (as double, back to
    // float); the input and output may be the same buffers.
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    // The active stages of one section (0 high-pass, 1 low-pass).
    double processSection (int channel, int section, double x) noexcept;

    // Output limiter: linear up to 0.65, then a tanh knee that never exceeds 0.8.
    static double softKnee (double y) noexcept
    {
        const double magnitude = std::abs (y);
        if (magnitude <= 0.65)
            return y;
        const double knee = 0.65 + 0.15 * std::tanh ((magnitude - 0.65) / 0.15);
        return y < 0.0 ? -knee : knee;
    }

    ModernFilterSection hp;         // section 0
    ModernFilterSection lp;         // section 1
    double coefficients[8][5] = {}; // b0, b1, b2, a1, a2 per stage; rows 0..3 high-pass, 4..7 low-pass
    // z1, z2 per stage, the two channels side by side so that both run as one lane pair.
    alignas (16) double state[8][2][2] = {};            // [stage][z1, z2][channel]
    alignas (16) double laneCoefficients[8][5][2] = {}; // each coefficient twice, one per lane
    double sampleRate = 48000.0;
    double blendCoef = 0.0;   // per-sample glide of the tap cross-fades
    double cachedHpHz = -1.0; // clamped inputs of the last designs
    double cachedLpHz = -1.0;
    double cachedHpRes = -1.0;
    double cachedLpRes = -1.0;

private:
    void designSection (int section, double cornerHz, double resonancePercent) noexcept;
    void advanceCrossfades() noexcept;
    // One section of both channels with a fixed stage count (1, 2 or 4).
    template <int Stages>
    DoubleLanes runSection (int section, DoubleLanes x) noexcept;
    DoubleLanes processSectionStereo (int section, DoubleLanes x) noexcept;
    void updateSlope (int section, int slope) noexcept;
    template <int HighStages, int LowStages>
    void runSkewedBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    ModernFilterSection& sectionAt (int section) noexcept { return section == 0 ? hp : lp; }
};

// The stereo sample path, here so that the engine's sample loop can inline it.

template <int Stages>
inline DoubleLanes ModernFilter::runSection (int section, DoubleLanes x) noexcept
{
    const ModernFilterSection& s = sectionAt (section);
    const DoubleLanes zero = DoubleLanes::set (0.0, 0.0);
    DoubleLanes taps[3] = { zero, zero, zero };

    for (int i = 0; i < Stages; ++i)
    {
        const double (&c)[5][2] = laneCoefficients[4 * section + i];
        double (&z)[2][2] = state[4 * section + i];
        const DoubleLanes y = DoubleLanes::load (c[0]) * x + DoubleLanes::load (z[0]);
        (DoubleLanes::load (c[1]) * x - DoubleLanes::load (c[3]) * y + DoubleLanes::load (z[1])).store (z[0]);
        (DoubleLanes::load (c[2]) * x - DoubleLanes::load (c[4]) * y).store (z[1]);
        x = y;
        if (i == 0)
            taps[0] = y;
        else if (i == 1)
            taps[1] = y;
        else if (i == 3)
            taps[2] = y;
    }

    if (s.crossfading)
    {
        const DoubleLanes w0 = DoubleLanes::set (s.tapWeight[0], s.tapWeight[0]);
        const DoubleLanes w1 = DoubleLanes::set (s.tapWeight[1], s.tapWeight[1]);
        const DoubleLanes w2 = DoubleLanes::set (s.tapWeight[2], s.tapWeight[2]);
        return w1 * taps[1] + w0 * taps[0] + w2 * taps[2];
    }
    return taps[s.slopeIndex];
}

inline DoubleLanes ModernFilter::processSectionStereo (int section, DoubleLanes x) noexcept
{
    // activeStages is always one of the slope stage counts.
    switch (sectionAt (section).activeStages)
    {
        case 1:
            return runSection<1> (section, x);
        case 2:
            return runSection<2> (section, x);
        default:
            return runSection<4> (section, x);
    }
}

inline void ModernFilter::processStereo (double& left, double& right) noexcept
{
    if (hp.crossfading || lp.crossfading)
        advanceCrossfades();

    const DoubleLanes x = DoubleLanes::set (std::isfinite (left) ? left : 0.0, std::isfinite (right) ? right : 0.0);
    const DoubleLanes y = processSectionStereo (1, processSectionStereo (0, x));
    const double yL = softKnee (y.first());
    const double yR = softKnee (y.second());
    left = std::isfinite (yL) ? yL : 0.0;
    right = std::isfinite (yR) ? yR : 0.0;
}
