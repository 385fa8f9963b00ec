#include "DelayModule.h"

#include "engine/ExactCompare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float tailPaddingSeconds = 0.1f;
constexpr float maxDelaySeconds = 18.0f;

// Kept well below the int64 range so that a countdown reloaded from it never overflows.
constexpr int64_t endlessTail = std::numeric_limits<int64_t>::max() / 4;

int lineLength (float sampleRate, float seconds) noexcept
{
    const float samples = sampleRate * seconds;
    if (! (samples >= 0.0f))
        return 4;
    return 4 + static_cast<int> (std::min (samples, 1.0e9f));
}

float feelFactor (int feel) noexcept { return feel == 1 ? 1.5f : (feel == 2 ? 0.6666667f : 1.0f); }

// NaN counts as no feedback.
float clampModernFeedback (float feedback) noexcept { return feedback > 0.0f ? std::min (feedback, 0.75f) : 0.0f; }

float clampTarget (float samples, float sampleRate) noexcept
{
    const float longest = maxDelaySeconds * sampleRate;
    if (! (samples >= 1.0f))
        return 1.0f;
    return samples > longest ? longest : samples;
}

// Echoes until the repeats have fallen by 120 dB.
float repeatsFor (float feedback) noexcept
{
    if (! (feedback > 0.0f))
        return 1.0f;
    return std::ceil (std::log (1.0e-6f) / std::log (feedback));
}

int64_t toSamples (float samples) noexcept
{
    // A loop gain of 1 or more never dies away (or gives a negative count): keep it running.
    if (! (samples >= 0.0f) || samples >= 9.0e18f)
        return endlessTail;
    return static_cast<int64_t> (samples);
}

int64_t tailFor (float repeats, float period, float delaySamples, bool pingPong, float sampleRate) noexcept
{
    const float padding = tailPaddingSeconds * sampleRate;
    if (pingPong)
    {
        const int64_t cycles = toSamples (padding + repeats * 2.0f * delaySamples);
        return cycles >= endlessTail ? endlessTail : static_cast<int64_t> (delaySamples) + cycles;
    }
    return toSamples (repeats * period + padding);
}
} // namespace

void DelayModule::prepare (float sampleRate)
{
    const int length = lineLength (sampleRate, 18.1f);
    lineSamples = length;
    longestRead = static_cast<float> (length - 2);
    for (auto& line : delayLines)
    {
        line.left.prepare (length);
        line.right.prepare (length);
    }
}

void DelayModule::reset()
{
    for (auto& line : delayLines)
    {
        line.left.clear();
        line.right.clear();
    }
    for (auto& v : voicing)
        v.clearState();
    for (int m = 0; m < 2; ++m)
    {
        delayFeedbackHp[m] = {};
        delayFeedbackLp[m] = {};
    }
}

void DelayModule::updateVoicing (ParameterSnapshot& params, float sampleRate)
{
    if (params.delaySettingsValid)
    {
        params.shortTone = params.delay[0].voicing;
        params.longTone = params.delay[1].voicing;
        params.shortFeedback = clampModernFeedback (params.delay[0].feedback);
        params.longFeedback = clampModernFeedback (params.delay[1].feedback);
        params.longFeed = params.delay[1].feed;
    }

    params.shortTone = std::clamp (params.shortTone, 0, 3);
    params.longTone = std::clamp (params.longTone, 0, 3);

    const bool valid = params.delaySettingsValid;
    voicing[0].design (params.shortTone, sampleRate, valid ? params.delay[0].tonePercent : 50.0f);
    voicing[1].design (params.longTone, sampleRate, valid ? params.delay[1].tonePercent : 50.0f);
}

float DelayModule::delayTimeInSamples (const DelaySettings& settings, float bpm, float sampleRate)
{
    static constexpr float beatsPerDivision[7] = { 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };

    float seconds;
    if (settings.mode != 0)
        seconds = beatsPerDivision[std::clamp (settings.division, 0, 6)] * (60.0f / bpm);
    else
        seconds = settings.timeMs * 0.001f;

    return feelFactor (settings.feel) * seconds * sampleRate;
}

void DelayModule::updateTimes (const ParameterSnapshot& params, float bpm, float sampleRate)
{
    const bool valid = params.delaySettingsValid;

    float target[2];
    if (valid)
    {
        target[0] = delayTimeInSamples (params.delay[0], bpm, sampleRate);
        target[1] = delayTimeInSamples (params.delay[1], bpm, sampleRate);
    }
    else
    {
        const float beatSeconds = 60.0f / bpm;
        const float shortFeel = feelFactor (params.shortModifier);
        if (params.shortNote == 0)
            target[0] = shortFeel * params.slapMs * 0.001f * sampleRate;
        else
            target[0] = shortFeel * beatSeconds * (params.shortNote == 1 ? 0.25f : 0.5f) * sampleRate;

        const float longBeats = params.longNote == 0 ? 0.5f : (params.longNote == 1 ? 1.0f : 2.0f);
        target[1] = feelFactor (params.longModifier) * beatSeconds * longBeats * sampleRate;
    }

    const float stereoOffset = stereoOffsetSeconds * sampleRate;
    for (int m = 0; m < 2; ++m)
    {
        const float t = clampTarget (target[m], sampleRate);
        delayTimeTarget[m] = t;

        const float fb = m == 0 ? params.shortFeedback : params.longFeedback;
        const int v = m == 0 ? params.shortTone : params.longTone;
        const int spatial = params.delay[m].spatial;

        const bool pingPong = valid ? spatial == 1 : v == 3;
        // The right line of a Stereo delay recirculates the 7 ms read offset on every repeat.
        const bool stereo = valid ? spatial == 0 : ! pingPong;
        const float period = stereo ? t + stereoOffset : t;

        if (! repeatsKnown[m] || ! sameBits (repeatsFeedback[m], fb))
        {
            repeatsKnown[m] = true;
            repeatsFeedback[m] = fb;
            repeats[m] = repeatsFor (fb);
        }
        tailLength[m] = tailFor (repeats[m], period, t, pingPong, sampleRate);
    }
}

void DelayModule::updateFeedbackFilters (float sampleRate)
{
    if (feedbackFiltersKnown && sameBits (feedbackFiltersRate, sampleRate))
        return;
    feedbackFiltersKnown = true;
    feedbackFiltersRate = sampleRate;
    delayFeedbackLpCoef = onePoleCoefficient (5200.0f, sampleRate);
    delayFeedbackHpCoef = onePoleCoefficient (150.0f, sampleRate);
}
