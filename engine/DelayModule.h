#pragma once

#include "engine/DelayLine.h"
#include "engine/DelayVoicingFilter.h"
#include "engine/FilterStates.h"
#include "engine/ParameterSnapshot.h"

#include <cstdint>

// Delay 1 and Delay 2 (index 0 and 1): stereo feedback delays, either "Original" (a plain
// loop through a one-pole high-pass and low-pass) or voiced through a DelayVoicingFilter,
// in Stereo (right read 7 ms later), Ping-Pong or Mono.
class DelayModule
{
public:
    // Sizes the four lines for up to 18 s plus headroom and zeroes them (allocates).
    void prepare (float sampleRate);
    // Clears lines, write positions and filter states; the voicing designs stay cached.
    void reset();

    // Block-rate steps. updateVoicing writes the effective voicing (shortTone / longTone),
    // feedback (shortFeedback / longFeedback) and longFeed into the engine's copy of the
    // snapshot, which process then reads.
    void updateVoicing (ParameterSnapshot& params, float sampleRate);
    // Delay-time targets and tail lengths; run after updateVoicing and the tempo step.
    void updateTimes (const ParameterSnapshot& params, float bpm, float sampleRate);
    void updateFeedbackFilters (float sampleRate);

    static float delayTimeInSamples (const DelaySettings& settings, float bpm, float sampleRate);

    // One stereo sample of delay m (0 or 1); delaySamples is the smoothed delay time.
    // Defined below so that the engine's sample loop can inline it.
    void process (int m, float out[2], float inLeft, float inRight, double delaySamples,
                  const ParameterSnapshot& params, float sampleRate) noexcept;

    // A run of samples of delay m with the smoothed delay time of each; the input and output
    // may be the same buffers.
    void processBlock (int m, const float* inL, const float* inR, float* outL, float* outR, const double* delaySamples,
                       int n, const ParameterSnapshot& params, float sampleRate) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float out[2];
            process (m, out, inL[i], inR[i], delaySamples[i], params, sampleRate);
            outL[i] = out[0];
            outR[i] = out[1];
        }
    }

    static constexpr float stereoOffsetSeconds = 0.007f; // Stereo reads the right channel this much later

    float delayTimeTarget[2] = { 4560.0f, 24000.0f }; // samples, 1 .. 18 x sampleRate
    int64_t tailLength[2] = { 0, 0 };                 // samples the delay rings after its input

    StereoDelayLine delayLines[2];
    DelayVoicingFilter voicing[2];
    FloatPair delayFeedbackHp[2];     // followers whose difference forms the "Original" high-pass
    FloatPair delayFeedbackLp[2];     // "Original" feedback low-pass
    float delayFeedbackLpCoef = 0.0f; // one-pole at 5200 Hz
    float delayFeedbackHpCoef = 0.0f; // one-pole at 150 Hz

    // What the block-rate steps last computed from, so that unchanged inputs cost nothing.
    bool feedbackFiltersKnown = false;
    float feedbackFiltersRate = 0.0f;
    bool repeatsKnown[2] = { false, false };
    float repeatsFeedback[2] = { 0.0f, 0.0f };
    float repeats[2] = { 1.0f, 1.0f }; // echoes until the tail has fallen by 120 dB

    // All four lines have one size, and the two lines of a delay are written together, so they
    // share one write position: the sample path keeps the size at hand and advances both at once.
    int lineSamples = 0;
    float longestRead = -2.0f; // lineSamples - 2, the longest interpolated read

private:
    void writeBoth (StereoDelayLine& line, float left, float right) noexcept
    {
        const int w = line.left.writeIndex;
        line.left.buffer[static_cast<size_t> (w)] = left;
        line.right.buffer[static_cast<size_t> (w)] = right;
        const int next = w + 1 == lineSamples ? 0 : w + 1;
        line.left.writeIndex = next;
        line.right.writeIndex = next;
    }
};

inline void DelayModule::process (int m, float out[2], float inLeft, float inRight, double delaySamples,
                                  const ParameterSnapshot& params, float sampleRate) noexcept
{
    StereoDelayLine& line = delayLines[m];
    const int spatial = params.delaySettingsValid ? params.delay[m].spatial : -1;
    const int v = m == 0 ? params.shortTone : params.longTone;
    const float fb = m == 0 ? params.shortFeedback : params.longFeedback;

    // The two lines always have the same size and write position, so a read of both at the
    // same delay shares one position.
    const float d = static_cast<float> (delaySamples);
    const DelayLine::ReadPosition leftAt = line.left.readPosition (d, lineSamples, longestRead);
    const DelayLine::ReadPosition rightAt =
        spatial == 0 ? line.right.readPosition (d + stereoOffsetSeconds * sampleRate, lineSamples, longestRead)
                     : leftAt;
    float rL = line.left.readAt (leftAt);
    float rR = line.right.readAt (rightAt);

    if (v <= 0)
    {
        // "Original": each channel loops on itself through a high-pass and a low-pass;
        // Delay 1's low-pass is set darker.
        FloatPair& hp = delayFeedbackHp[m];
        FloatPair& lp = delayFeedbackLp[m];
        const float lpCoef = m == 0 ? delayFeedbackLpCoef * 0.72f : delayFeedbackLpCoef;

        hp.left += (rL - hp.left) * delayFeedbackHpCoef;
        hp.right += (rR - hp.right) * delayFeedbackHpCoef;
        const float hL = rL - hp.left;
        const float hR = rR - hp.right;
        lp.left += (hL - lp.left) * lpCoef;
        lp.right += (hR - lp.right) * lpCoef;

        writeBoth (line, inLeft + fb * lp.left, inRight + fb * lp.right);
        out[0] = rL;
        out[1] = rR;
        return;
    }

    if (spatial == 2)
    {
        const float x = (inLeft + inRight) / 2.0f;
        const float r = (rL + rR) / 2.0f;
        inLeft = inRight = x;
        rL = rR = r;
    }

    DelayVoicingFilter& chain = voicing[m];
    const bool pingPong = params.delaySettingsValid ? spatial == 1 : v == 3;
    if (pingPong)
    {
        // Both inputs enter on the left; the right line just carries the left echo across.
        writeBoth (line, chain.processSample (0, inLeft + inRight + fb * rR), rL);
    }
    else
    {
        // The two channels are independent: filter them side by side.
        float left = inLeft + fb * rL;
        float right = inRight + fb * rR;
        chain.processPair (left, right);
        writeBoth (line, left, right);
    }

    out[0] = chain.outputGain * rL;
    out[1] = chain.outputGain * rR;
}
