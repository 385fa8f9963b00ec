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
    void process (int m, float out[2], float inLeft, float inRight, double delaySamples,
                  const ParameterSnapshot& params, float sampleRate) noexcept
    {
        processBlock (m, &inLeft, &inRight, &out[0], &out[1], &delaySamples, 1, params, sampleRate);
    }

    // A run of samples of delay m with the smoothed delay time of each; the input and output
    // may be the same buffers.
    void processBlock (int m, const float* inL, const float* inR, float* outL, float* outR, const double* delaySamples,
                       int n, const ParameterSnapshot& params, float sampleRate) noexcept;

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
    struct Run;
    void runOriginal (const Run& run) noexcept;
    template <int Count>
    void runPingPong (const Run& run) noexcept;
    template <int Count>
    void runPair (const Run& run) noexcept;
};
