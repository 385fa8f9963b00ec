#pragma once

#include "engine/DelayLine.h"
#include "engine/DelayVoicingFilter.h"
#include "engine/FilterStates.h"
#include "processor/ParameterSnapshot.h"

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
                  const ParameterSnapshot& params, float sampleRate) noexcept;

    float delayTimeTarget[2] = {4560.0f, 24000.0f}; // samples, 1 .. 18 x sampleRate
    int64_t tailLength[2] = {0, 0};                 // samples the delay rings after its input

    StereoDelayLine delayLines[2];
    DelayVoicingFilter voicing[2];
    FloatPair delayFeedbackHp[2];     // followers whose difference forms the "Original" high-pass
    FloatPair delayFeedbackLp[2];     // "Original" feedback low-pass
    float delayFeedbackLpCoef = 0.0f; // one-pole at 5200 Hz
    float delayFeedbackHpCoef = 0.0f; // one-pole at 150 Hz
};
