/*
 * Produces two delayed copies of the input whose delay times sway with an LFO. update prepares the
 * rotation step, but the phase itself is advanced outside processBlock, which takes a sine and
 * cosine for every sample. The lines must be sized by prepare first. Write positions and smoothed
 * base times are held in locals over a run and stored at its end.
 */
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
    // A negative or NaN rate falls to the minimum of 4, and the cap keeps the cast within int. At
    // 48 kHz the request is 3844 samples.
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
    // Skips the sine and cosine while the inputs are unchanged; lfoKnown forces the first pass. A
    // new rate replaces only the step, so the LFO changes speed without a jump in phase.
    if (lfoKnown && sameBits (lfoRateHz, rateHz) && sameBits (lfoSampleRate, sampleRate))
        return;
    lfoKnown = true;
    lfoRateHz = rateHz;
    lfoSampleRate = sampleRate;
    const float step = rateHz * twoPi / sampleRate;
    lfoIncrement[0] = std::sin (step);
    lfoIncrement[1] = std::cos (step);
    // Longer than the 80 ms lines, so the tail outlasts their longest read.
    tailLength = static_cast<int64_t> (0.1f * sampleRate);
}

void Doubler::processBlock (const float* inL, const float* inR, float* outL, float* outR, const float* lfoSin,
                            const float* lfoCos, int n, const ParameterSnapshot& params, float sampleRate) noexcept
{
    if (n <= 0)
        return;

    const int mode = params.doubleMode;
    // Peak swing in ms to either side of the base time: a spread of 1 in mode 1 sweeps 5 ms each
    // way.
    const float depthMs = params.spread * (mode == 0 ? 1.5f : (mode == 1 ? 5.0f : 7.0f));
    const bool gliding = params.doublerTimesValid;
    const float targetLeft = params.doubleLeftMs, targetRight = params.doubleRightMs;
    // Without parameter times (only the construction defaults) the base times are fixed.
    float baseLeft = mode == 0 ? 16.0f : 23.0f;
    float baseRight = mode == 0 ? 21.0f : 28.0f;
    // After a reset or an idle stretch the old base times are stale; gliding from them would be
    // heard as a pitch bend.
    if (gliding && ! doublerTimesPrimed)
    {
        doublerMsSmoothed[0] = targetLeft;
        doublerMsSmoothed[1] = targetRight;
        doublerTimesPrimed = true;
    }
    float smoothedLeft = doublerMsSmoothed[0], smoothedRight = doublerMsSmoothed[1];

    float* const left = doublerLines[0].buffer.data();
    float* const right = doublerLines[1].buffer.data();
    const int sizeLeft = doublerLines[0].size(), sizeRight = doublerLines[1].size();
    const float longestLeft = static_cast<float> (sizeLeft - 2), longestRight = static_cast<float> (sizeRight - 2);
    int writeLeft = doublerLines[0].writeIndex, writeRight = doublerLines[1].writeIndex;

    for (int i = 0; i < n; ++i)
    {
        if (gliding)
        {
            // Covers a thousandth of the remaining distance per sample, so a move from 16 to 20 ms
            // starts with a step of 0.004 ms.
            smoothedLeft += (targetLeft - smoothedLeft) * baseTimeGlide;
            smoothedRight += (targetRight - smoothedRight) * baseTimeGlide;
            baseLeft = smoothedLeft;
            baseRight = smoothedRight;
        }

        // Both reads before the writes; the left voice follows the sine, the right the cosine.
        const float l = DelayLine::readAt (
            left, DelayLine::positionBehind (writeLeft, (lfoSin[i] * depthMs + baseLeft) * sampleRate * 0.001f,
                                             sizeLeft, longestLeft));
        // Milliseconds become samples here: a cosine of 0.5, depth 7 and base 28 make 31.5 ms, or
        // 1512 samples at 48 kHz.
        const float r = DelayLine::readAt (
            right, DelayLine::positionBehind (writeRight, (lfoCos[i] * depthMs + baseRight) * sampleRate * 0.001f,
                                              sizeRight, longestRight));
        // The inputs go into the lines before the outputs are stored; with shared buffers the
        // other order would record the wet signal.
        left[writeLeft] = inL[i];
        right[writeRight] = inR[i];
        writeLeft = writeLeft + 1 == sizeLeft ? 0 : writeLeft + 1;
        writeRight = writeRight + 1 == sizeRight ? 0 : writeRight + 1;
        outL[i] = l;
        outR[i] = r;
    }

    // Without parameter times these are written back unchanged.
    doublerMsSmoothed[0] = smoothedLeft;
    doublerMsSmoothed[1] = smoothedRight;
    doublerLines[0].writeIndex = writeLeft;
    doublerLines[1].writeIndex = writeRight;
}
