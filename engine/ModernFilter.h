#pragma once

// One section of the modern filter: its slope and the tap cross-fade that makes slope
// changes click-free.
struct ModernFilterSection
{
    int slopeIndex = 1;                          // 0 = 12, 1 = 24, 2 = 48 dB/oct
    int activeStages = 2;                        // stages run per sample (1..4)
    double tapWeight[3] = { 0.0, 1.0, 0.0 };     // weights of the taps after 1, 2 and 4 stages
    bool crossfading = false;                    // weights gliding toward the one-hot of slopeIndex
};

// Resonant high-pass followed by a resonant low-pass, each of one, two or four RBJ
// biquad stages in double precision, with a soft knee on the output. Free of engine
// state so that the editor can design a private one to draw the response.
class ModernFilter
{
public:
    static constexpr int slopeStageCounts[3] = { 1, 2, 4 };  // stages per slope index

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
    // The active stages of one section (0 high-pass, 1 low-pass).
    double processSection (int channel, int section, double x) noexcept;

    // Output limiter: linear up to 0.65, then a tanh knee that never exceeds 0.8.
    static double softKnee (double y) noexcept;

    ModernFilterSection hp;                       // section 0
    ModernFilterSection lp;                       // section 1
    double coefficients[8][5] = {};               // b0, b1, b2, a1, a2 per stage; rows 0..3 high-pass, 4..7 low-pass
    double state[2][8][2] = {};                   // z1, z2 per channel and stage
    double sampleRate = 48000.0;
    double blendCoef = 0.0;                       // per-sample glide of the tap cross-fades
    double cachedHpHz = -1.0;                     // clamped inputs of the last designs
    double cachedLpHz = -1.0;
    double cachedHpRes = -1.0;
    double cachedLpRes = -1.0;

private:
    void designSection (int section, double cornerHz, double resonancePercent) noexcept;
    void updateSlope (int section, int slope) noexcept;
    ModernFilterSection& sectionAt (int section) noexcept { return section == 0 ? hp : lp; }
};
