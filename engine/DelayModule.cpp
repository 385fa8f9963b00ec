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

// What one run of samples of one delay needs; the settings hold for the whole run.
struct DelayModule::Run
{
    int m;
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    const double* delaySamples;
    int n;
    int spatial; // -1 without delay settings
    float feedback;
    float stereoOffset; // extra delay of the right read in Stereo, samples
    // Each run copies these into plain locals (not a structured binding, which a lambda may not
    // capture before C++20).
    struct
    {
        float* left;
        float* right;
        int size;
        float longest; // size - 2, the longest interpolated read
    } lines;
    int write; // the lines' shared write position at the start
};

void DelayModule::processBlock (int m, const float* inL, const float* inR, float* outL, float* outR,
                                const double* delaySamples, int n, const ParameterSnapshot& params,
                                float sampleRate) noexcept
{
    const int v = m == 0 ? params.shortTone : params.longTone;
    const Run run { m,
                    inL,
                    inR,
                    outL,
                    outR,
                    delaySamples,
                    n,
                    params.delaySettingsValid ? params.delay[m].spatial : -1,
                    m == 0 ? params.shortFeedback : params.longFeedback,
                    stereoOffsetSeconds * sampleRate,
                    { delayLines[m].left.buffer.data(), delayLines[m].right.buffer.data(), lineSamples, longestRead },
                    delayLines[m].left.writeIndex };

    if (v <= 0)
        runOriginal (run);
    else if (params.delaySettingsValid ? run.spatial == 1 : v == 3)
        voicing[m].stageCount == 7 ? runPingPong<7> (run) : runPingPong<4> (run);
    else
        voicing[m].stageCount == 7 ? runPair<7> (run) : runPair<4> (run);
}

namespace
{
// The reads of one sample, both before its writes: the right one 7 ms later in Stereo. The two
// lines always have the same size and write position, so reads at one delay share a position.
struct Reads
{
    float left, right;
};

inline Reads readBoth (const float* left, const float* right, int w, double delaySamples, int spatial,
                       float stereoOffset, int size, float longest) noexcept
{
    const float d = static_cast<float> (delaySamples);
    const DelayLine::ReadPosition leftAt = DelayLine::positionBehind (w, d, size, longest);
    const DelayLine::ReadPosition rightAt =
        spatial == 0 ? DelayLine::positionBehind (w, d + stereoOffset, size, longest) : leftAt;
    return { DelayLine::readAt (left, leftAt), DelayLine::readAt (right, rightAt) };
}

inline int advance (int w, int size) noexcept { return w + 1 == size ? 0 : w + 1; }

// The voicing chain may run skewed over the run (its writes lag its reads by count - 1 samples)
// when no read of the run reaches that close: the newer sample of a read d behind is ceil (d) - 1
// behind. A NaN delay reads 1 behind and so forbids it.
bool readsStayBehind (const double* delaySamples, int n, int count) noexcept
{
    bool far = true;
    for (int i = 0; i < n; ++i)
        far = far && static_cast<float> (delaySamples[i]) >= static_cast<float> (count + 1);
    return far;
}
} // namespace

// "Original": each channel loops on itself through a high-pass and a low-pass; Delay 1's
// low-pass is set darker. Mono and Ping-Pong do not apply.
void DelayModule::runOriginal (const Run& run) noexcept
{
    float* const left = run.lines.left;
    float* const right = run.lines.right;
    const int size = run.lines.size;
    const float longest = run.lines.longest;
    int w = run.write;

    FloatPair hp = delayFeedbackHp[run.m];
    FloatPair lp = delayFeedbackLp[run.m];
    const float hpCoef = delayFeedbackHpCoef;
    const float lpCoef = run.m == 0 ? delayFeedbackLpCoef * 0.72f : delayFeedbackLpCoef;
    const float fb = run.feedback;

    for (int i = 0; i < run.n; ++i)
    {
        const Reads r = readBoth (left, right, w, run.delaySamples[i], run.spatial, run.stereoOffset, size, longest);
        hp.left += (r.left - hp.left) * hpCoef;
        hp.right += (r.right - hp.right) * hpCoef;
        const float hL = r.left - hp.left;
        const float hR = r.right - hp.right;
        lp.left += (hL - lp.left) * lpCoef;
        lp.right += (hR - lp.right) * lpCoef;

        const float writeL = run.inL[i] + fb * lp.left;
        const float writeR = run.inR[i] + fb * lp.right;
        left[w] = writeL;
        right[w] = writeR;
        w = advance (w, size);
        run.outL[i] = r.left;
        run.outR[i] = r.right;
    }

    delayLines[run.m].left.writeIndex = delayLines[run.m].right.writeIndex = w;
    delayFeedbackHp[run.m] = hp;
    delayFeedbackLp[run.m] = lp;
}

// Ping-Pong: both inputs enter on the left through the voicing; the right line just carries
// the left echo across.
template <int Count>
void DelayModule::runPingPong (const Run& run) noexcept
{
    float* const left = run.lines.left;
    float* const right = run.lines.right;
    const int size = run.lines.size;
    const float longest = run.lines.longest;
    int w = run.write;

    DelayVoicingFilter& filter = voicing[run.m];
    DelayVoicingFilter::ChannelChain<Count> chain (filter, 0);
    const float fb = run.feedback;
    const float gain = filter.outputGain;

    if (readsStayBehind (run.delaySamples, run.n, Count))
    {
        int readW = w, writeW = w;
        runSkewed<Count> (
            chain, run.n,
            [&] (int i) noexcept
            {
                const Reads r =
                    readBoth (left, right, readW, run.delaySamples[i], run.spatial, run.stereoOffset, size, longest);
                const float x = run.inL[i] + run.inR[i] + fb * r.right;
                right[readW] = r.left;
                readW = advance (readW, size);
                run.outL[i] = gain * r.left;
                run.outR[i] = gain * r.right;
                return x;
            },
            [&] (int, float y) noexcept
            {
                left[writeW] = y;
                writeW = advance (writeW, size);
            });
        w = readW;
    }
    else
    {
        for (int i = 0; i < run.n; ++i)
        {
            const Reads r =
                readBoth (left, right, w, run.delaySamples[i], run.spatial, run.stereoOffset, size, longest);
            const float writeL = chain.process (run.inL[i] + run.inR[i] + fb * r.right);
            left[w] = writeL;
            right[w] = r.left;
            w = advance (w, size);
            run.outL[i] = gain * r.left;
            run.outR[i] = gain * r.right;
        }
    }

    chain.store();
    delayLines[run.m].left.writeIndex = delayLines[run.m].right.writeIndex = w;
}

// Stereo and Mono: the two channels loop on themselves, filtered side by side; Mono first
// averages both inputs and both reads.
template <int Count>
void DelayModule::runPair (const Run& run) noexcept
{
    float* const left = run.lines.left;
    float* const right = run.lines.right;
    const int size = run.lines.size;
    const float longest = run.lines.longest;
    int w = run.write;

    DelayVoicingFilter& filter = voicing[run.m];
    DelayVoicingFilter::PairChain<Count> chain (filter);
    const float fb = run.feedback;
    const float gain = filter.outputGain;
    const bool mono = run.spatial == 2;

    // The reads of sample i and what the chain takes: Mono averages both inputs and both reads.
    const auto feed = [&] (int i, int at) noexcept
    {
        Reads r = readBoth (left, right, at, run.delaySamples[i], run.spatial, run.stereoOffset, size, longest);
        float inLeft = run.inL[i];
        float inRight = run.inR[i];
        if (mono)
        {
            const float x = (inLeft + inRight) / 2.0f;
            const float y = (r.left + r.right) / 2.0f;
            inLeft = inRight = x;
            r.left = r.right = y;
        }
        const FloatLanes x = FloatLanes::set (inLeft + fb * r.left, inRight + fb * r.right, 0.0f, 0.0f);
        run.outL[i] = gain * r.left;
        run.outR[i] = gain * r.right;
        return x;
    };
    const auto write = [&] (int at, FloatLanes y) noexcept
    {
        left[at] = y.first();
        right[at] = y.second();
    };

    if (readsStayBehind (run.delaySamples, run.n, Count))
    {
        int readW = w, writeW = w;
        runSkewed<Count> (
            chain, run.n,
            [&] (int i) noexcept
            {
                const FloatLanes x = feed (i, readW);
                readW = advance (readW, size);
                return x;
            },
            [&] (int, FloatLanes y) noexcept
            {
                write (writeW, y);
                writeW = advance (writeW, size);
            });
        w = readW;
    }
    else
    {
        for (int i = 0; i < run.n; ++i)
        {
            FloatLanes y = feed (i, w);
            for (int k = 0; k < Count; ++k)
                y = chain.stage (k, y);
            write (w, y);
            w = advance (w, size);
        }
    }

    chain.store();
    delayLines[run.m].left.writeIndex = delayLines[run.m].right.writeIndex = w;
}
