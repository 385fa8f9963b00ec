#pragma once

#include "engine/DelayLine.h"
#include "engine/ParameterSnapshot.h"

#include <cmath>
#include <cstdint>

// Two short delay lines, one per channel, whose read positions swing around their base
// times with a shared slow LFO (left on the sine, right on the cosine). Wet output only.
class Doubler
{
public:
    // Sizes both lines for 80 ms plus headroom and zeroes them (allocates).
    void prepare (float sampleRate);
    // Clears the lines and restarts the base times; the LFO keeps turning.
    void reset();
    // Block rate: LFO step and tail length.
    void update (const ParameterSnapshot& params, float sampleRate);

    // One LFO step: a rotation of the phasor, renormalised every 4096 samples.
    void advanceLfo() noexcept { rotate (lfoPhasor[0], lfoPhasor[1], lfoRenormCounter, lfoIncrement); }

    // The same step on a phasor and counter that a caller keeps in locals over a run.
    static void rotate (float& s, float& c, int& counter, const float (&increment)[2]) noexcept
    {
        float sNext = increment[0] * c + increment[1] * s;
        float cNext = c * increment[1] - increment[0] * s;
        if (counter == 4095)
        {
            counter = 0;
            const float scale = 1.0f / std::sqrt (sNext * sNext + cNext * cNext);
            sNext *= scale;
            cNext *= scale;
        }
        else
        {
            ++counter;
        }
        s = sNext;
        c = cNext;
    }

    // The frame skipped the doubler (tail ran out): the next run jumps to the parameter times.
    void markIdle() noexcept { doublerTimesPrimed = false; }

    // One stereo sample at the LFO's present phase.
    void process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params, float sampleRate) noexcept
    {
        processBlock (&inLeft, &inRight, &out[0], &out[1], &lfoPhasor[0], &lfoPhasor[1], 1, params, sampleRate);
    }

    // A run of samples with the LFO phasor of each sample given; the input and output may be
    // the same buffers.
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, const float* lfoSin,
                       const float* lfoCos, int n, const ParameterSnapshot& params, float sampleRate) noexcept;

    static constexpr float baseTimeGlide = 0.001f; // per sample, about 21 ms at 48 kHz

    int64_t tailLength = 0; // samples, 0.1 s

    DelayLine doublerLines[2];                     // left, right
    float lfoPhasor[2] = { 0.0f, 1.0f };           // sine, cosine of the LFO phase
    float lfoIncrement[2] = { 0.0f, 1.0f };        // sine, cosine of the per-sample step
    int lfoRenormCounter = 0;                      // samples since the last renormalisation
    bool doublerTimesPrimed = false;               // false: next sample jumps to the parameters
    float doublerMsSmoothed[2] = { 16.0f, 21.0f }; // base times, ms
    // What the LFO step and the tail were last made for.
    bool lfoKnown = false;
    float lfoRateHz = 0.0f;
    float lfoSampleRate = 0.0f;
};
