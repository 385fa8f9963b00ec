#include "engine/Reverb.h"

#include "engine/LaneDispatch.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831853071795864769f;

constexpr float reverbLineLengths[Reverb::lineCount] = { 953.0f,  1361.0f, 1699.0f, 1999.0f, 2377.0f, 2683.0f,
                                                         3083.0f, 3469.0f, 3889.0f, 4253.0f, 4651.0f, 5059.0f,
                                                         5471.0f, 5881.0f, 6301.0f, 6749.0f };
constexpr float reverbShortLengths[Reverb::lineCount] = { 113.0f, 157.0f, 199.0f, 241.0f, 283.0f, 331.0f,
                                                          373.0f, 419.0f, 461.0f, 503.0f, 547.0f, 587.0f,
                                                          631.0f, 659.0f, 691.0f, 719.0f };
constexpr float reverbDiffuserMs[2 * Reverb::diffuserStageCount] = {
    3.7f, 8.3f, 13.7f, 22.3f, 4.9f, 9.7f, 17.3f, 27.7f
};

constexpr float earlyTapMsLeft[Reverb::earlyTapCount] = { 4.824f,     7.848f,     11.304f,    15.192001f,
                                                          19.944002f, 24.696001f, 30.312f,    36.648003f,
                                                          44.136f,    53.208004f, 63.576004f, 74.232f };
constexpr float earlyTapMsRight[Reverb::earlyTapCount] = { 5.9760003f, 9.864f,     13.896f, 17.784f,
                                                           22.392002f, 28.008001f, 34.056f, 41.112f,
                                                           49.176003f, 58.824f,    69.624f, 80.856f };
alignas (16) constexpr float earlyReflectionGains[Reverb::earlyTapCount] = { 0.33f,  0.28f,  -0.24f, 0.22f,
                                                                             0.19f,  -0.17f, 0.15f,  0.13f,
                                                                             -0.11f, 0.095f, 0.08f,  -0.065f };

// Output taps of the network: line k adds with a minus sign to the left sum when bit 0
// of k is set, to the right sum when bit 1 is set.
alignas (16) constexpr float lateTapLeft[Reverb::lineCount] = { 0.25f, -0.25f, 0.25f, -0.25f, 0.25f, -0.25f,
                                                                0.25f, -0.25f, 0.25f, -0.25f, 0.25f, -0.25f,
                                                                0.25f, -0.25f, 0.25f, -0.25f };
alignas (16) constexpr float lateTapRight[Reverb::lineCount] = { 0.25f,  0.25f,  -0.25f, -0.25f, 0.25f,  0.25f,
                                                                 -0.25f, -0.25f, 0.25f,  0.25f,  -0.25f, -0.25f,
                                                                 0.25f,  0.25f,  -0.25f, -0.25f };

struct ReverbEnvironment
{
    float lowDecayScale;
    float highDecayScale;
    float lowCrossoverHz;
    float highCrossoverHz;
    float size; // scales the line delays
    float earlyLevel;
    float diffuserGain;
    float diffuserTimeScale;
    float shelfGainDb;
    float shelfCornerHz;
};

constexpr int hallEnvironment = 1;

constexpr ReverbEnvironment reverbEnvironmentTable[3] = {
    { 1.12f, 0.71392f, 160.746f, 2823.71f, 0.416f, 0.15578f, 0.7f, 0.9f, 2.74086f, 3266.3f }, // Room
    { 1.716f, 0.792f, 283.5f, 2640.0f, 1.25f, 0.45f, 0.55f, 1.6f, -12.0f, 4500.0f },          // Hall
    { 0.924f, 0.64f, 150.255f, 4452.0f, 0.65f, 0.318f, 0.7f, 0.9f, -11.75f, 3384.0f },        // Plate
};

constexpr int renormInterval = 4096;

int nearest (float x) noexcept { return static_cast<int> (std::lround (x)); }

int clampToLine (int delaySamples, const ReverbLine& line) noexcept
{
    return std::max (1, std::min (delaySamples, line.size() - 1));
}

// Butterflies a +- b of the 16-point Walsh-Hadamard transform on four lane groups holding
// lines 0-3, 4-7, 8-11, 12-15: spans 1 and 2 pair lanes inside a group (even and odd lanes
// of two groups, then halves), spans 4 and 8 pair whole groups.
inline void walshHadamard (FloatLanes (&g)[4]) noexcept
{
    for (int h = 0; h < 4; h += 2)
    {
        const FloatLanes a = FloatLanes::evenLanes (g[h], g[h + 1]);
        const FloatLanes b = FloatLanes::oddLanes (g[h], g[h + 1]);
        const FloatLanes sum = a + b;
        const FloatLanes difference = a - b;
        g[h] = FloatLanes::interleaveLow (sum, difference);
        g[h + 1] = FloatLanes::interleaveHigh (sum, difference);
    }
    for (int h = 0; h < 4; h += 2)
    {
        const FloatLanes a = FloatLanes::lowHalves (g[h], g[h + 1]);
        const FloatLanes b = FloatLanes::highHalves (g[h], g[h + 1]);
        const FloatLanes sum = a + b;
        const FloatLanes difference = a - b;
        g[h] = FloatLanes::lowHalves (sum, difference);
        g[h + 1] = FloatLanes::highHalves (sum, difference);
    }
    const auto butterfly = [&g] (int h, int span)
    {
        const FloatLanes a = g[h];
        const FloatLanes b = g[h + span];
        g[h] = a + b;
        g[h + span] = a - b;
    };
    butterfly (0, 1);
    butterfly (2, 1);
    butterfly (0, 2);
    butterfly (1, 2);
}

// Adds four left/right terms to lanes 0 and 1 of a running sum one term at a time, so that each
// channel's sum keeps its serial order.
inline void addPairsInOrder (FloatLanes& sum, const FloatLanes& left, const FloatLanes& right) noexcept
{
    const FloatLanes low = FloatLanes::interleaveLow (left, right);
    const FloatLanes high = FloatLanes::interleaveHigh (left, right);
    sum = sum + low;
    sum = sum + low.upperPair();
    sum = sum + high;
    sum = sum + high.upperPair();
}
} // namespace

void Reverb::prepare (float sampleRate)
{
    // Line sizes: products in single precision, truncated toward zero.
    const int predelayLength = 4 + static_cast<int> (sampleRate * 0.351f);
    const int shortLength = 4 + static_cast<int> (sampleRate * 0.015f);
    const int diffuserLength = 4 + static_cast<int> (sampleRate * 0.06f);

    int next = 0;
    // The lines of a group are interleaved: sample t of the group's line k sits at
    // offset + count * t + k, so the writes of one sample are adjacent.
    for (int k = 0; k < lineCount; ++k)
    {
        reverbShortLines[k].offset = next + k;
        reverbShortLines[k].length = shortLength;
    }
    next += 2 * lineCount * shortLength;
    for (int c = 0; c < 2; ++c)
    {
        reverbPredelay[c].offset = next + c;
        reverbPredelay[c].length = predelayLength;
    }
    next += 2 * 2 * predelayLength;
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < diffuserStageCount; ++s)
        {
            reverbDiffusers[c].stages[s].offset = next + c * diffuserStageCount + s;
            reverbDiffusers[c].stages[s].length = diffuserLength;
        }
    next += 2 * 2 * diffuserStageCount * diffuserLength;
    // The network lines, each with its own length and write index, one after the other.
    for (int i = 0; i < lineCount; ++i)
    {
        reverbLines[i].offset = next;
        reverbLines[i].length = 24 + static_cast<int> (reverbLineLengths[i] * sampleRate / 48000.0f * 1.35f);
        next += 2 * reverbLines[i].length;
    }
    samples.assign (static_cast<size_t> (next), 0.0f);
    for (int i = 0; i < lineCount; ++i)
    {
        lineStart[i] = reverbLines[i].offset;
        lineLength[i] = reverbLines[i].length;
    }
    predelayWrite = diffuserWrite = shortWrite = 0;
    for (int i = 0; i < lineCount; ++i)
    {
        lineWrite[i] = lineStart[i];
        lineCopy[i] = lineStart[i] + lineLength[i];
    }

    // Successive modulators start 2.3999631 rad apart and run at 0.071 .. 0.2765 Hz.
    for (int j = 0; j < lineCount; ++j)
    {
        const float start = static_cast<float> (j) * 2.3999631f;
        reverbModSin[j] = std::sin (start);
        reverbModCos[j] = std::cos (start);
        const float step = (static_cast<float> (j) * 0.0137f + 0.071f) * twoPi / sampleRate;
        reverbModIncSin[j] = std::sin (step);
        reverbModIncCos[j] = std::cos (step);
    }
    reverbModRenormCounter = 0;

    // Delays of an earlier update stay inside the new lines until the next update.
    clampReads();
}

void Reverb::reset() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    predelayWrite = diffuserWrite = shortWrite = 0;
    for (int i = 0; i < lineCount; ++i)
    {
        lineWrite[i] = lineStart[i];
        lineCopy[i] = lineStart[i] + lineLength[i];
        lineReadAt[i] = lineCopy[i] - lineRead[i];
    }

    std::fill (std::begin (reverbLowState), std::end (reverbLowState), 0.0f);
    std::fill (std::begin (reverbHighState), std::end (reverbHighState), 0.0f);
    for (auto& stage : reverbShelf)
        stage.clearState();
    reverbToneLow = reverbToneMid = reverbToneHigh = FloatPair {};
    reverbHpfState = reverbLpfState = FloatPair {};
}

void Reverb::update (ParameterSnapshot& params, float sampleRate) noexcept
{
    environment = std::clamp (params.verbMode, 0, 2);
    params.verbMode = environment;
    const ReverbEnvironment& env = reverbEnvironmentTable[environment];
    const bool hall = environment == hallEnvironment;
    params.reverbLowDecayScale = env.lowDecayScale;
    params.reverbHighDecayScale = env.highDecayScale;
    params.reverbLowCrossoverHz = env.lowCrossoverHz;
    params.reverbHighCrossoverHz = env.highCrossoverHz;

    const float decay = params.decaySeconds;
    tailLength =
        static_cast<int64_t> ((std::max (params.reverbLowDecayScale, 1.0f) * decay * 2.0f + 1.0f) * sampleRate);

    reverbToneLowCoef = onePoleCoefficient (180.0f, sampleRate);
    reverbToneMidCoef = onePoleCoefficient (750.0f, sampleRate);
    reverbToneHighCoef = onePoleCoefficient (6500.0f, sampleRate);

    // RBJ high shelf. Its corner is limited to 0.45 x sampleRate like every other corner:
    // above Nyquist the sine turns negative and the poles leave the unit circle.
    {
        const float A = std::pow (10.0f, env.shelfGainDb / 40.0f);
        const float corner = std::min (env.shelfCornerHz, 0.45f * sampleRate);
        const float w = twoPi * corner / sampleRate;
        const float cosW = std::cos (w);
        const float alpha = std::sin (w) * 0.70710677f;
        const float twoSqrtAAlpha = 2.0f * std::sqrt (A) * alpha;
        const float a0 = (A + 1.0f) - (A - 1.0f) * cosW + twoSqrtAAlpha;
        for (auto& stage : reverbShelf)
        {
            stage.b0 = A * ((A + 1.0f) + (A - 1.0f) * cosW + twoSqrtAAlpha) / a0;
            stage.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cosW) / a0;
            stage.b2 = A * ((A + 1.0f) + (A - 1.0f) * cosW - twoSqrtAAlpha) / a0;
            stage.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cosW) / a0;
            stage.a2 = ((A + 1.0f) - (A - 1.0f) * cosW - twoSqrtAAlpha) / a0;
        }
    }

    reverbHpfCoef = onePoleCoefficient (params.reverbHpfHz, sampleRate);
    reverbLpfCoef = onePoleCoefficient (params.reverbLpfHz, sampleRate);

    reverbLowCrossoverCoef = onePoleCoefficient (params.reverbLowCrossoverHz, sampleRate);
    reverbHighCrossoverCoef = onePoleCoefficient (params.reverbHighCrossoverHz, sampleRate);
    earlyLevel = env.earlyLevel;
    lateLevel = 1.1f;
    reverbModDepth = sampleRate * 3.5f / 48000.0f;

    // Each band loses 60 dB over its own decay time: ln (10^-3) per loop of T samples.
    for (int i = 0; i < lineCount; ++i)
    {
        reverbLineDelaySamples[i] = reverbLineLengths[i] * sampleRate / 48000.0f * env.size;
        reverbShortDelaySamples[i] = nearest (reverbShortLengths[i] * sampleRate / 48000.0f);
        const float loopSamples =
            reverbLineDelaySamples[i] + (hall ? 0.0f : static_cast<float> (reverbShortDelaySamples[i]));
        const float k = loopSamples / sampleRate * -6.907755f;
        reverbLowGain[i] = std::exp (k / (params.reverbLowDecayScale * decay));
        reverbMidGain[i] = std::exp (k / decay);
        reverbHighGain[i] = std::exp (k / (params.reverbHighDecayScale * decay));
    }

    for (int s = 0; s < 2 * diffuserStageCount; ++s)
        reverbDiffuserDelay[s] = nearest (reverbDiffuserMs[s] * sampleRate * 0.001f * env.diffuserTimeScale);
    reverbDiffuserGain = env.diffuserGain;

    const float predelayMs = params.predelayMs;
    reverbPredelaySamples = nearest (predelayMs * 0.001f * sampleRate);
    for (int j = 0; j < earlyTapCount; ++j)
    {
        earlyTapsLeft[j] = nearest ((earlyTapMsLeft[j] + predelayMs + 5.2f) * sampleRate * 0.001f);
        earlyTapsRight[j] = nearest ((earlyTapMsRight[j] + predelayMs + 0.5f) * sampleRate * 0.001f);
    }

    clampReads();
}

void Reverb::clampReads() noexcept
{
    predelayRead[0] = clampToLine (reverbPredelaySamples, reverbPredelay[0]);
    predelayRead[1] = clampToLine (reverbPredelaySamples, reverbPredelay[1]);
    for (int j = 0; j < earlyTapCount; ++j)
    {
        earlyReadLeft[j] = clampToLine (earlyTapsLeft[j], reverbPredelay[0]);
        earlyReadRight[j] = clampToLine (earlyTapsRight[j], reverbPredelay[1]);
    }
    for (int s = 0; s < 2 * diffuserStageCount; ++s)
        diffuserRead[s] = clampToLine (reverbDiffuserDelay[s],
                                       reverbDiffusers[s / diffuserStageCount].stages[s % diffuserStageCount]);
    for (int i = 0; i < lineCount; ++i)
    {
        lineRead[i] = clampToLine (static_cast<int> (reverbLineDelaySamples[i]), reverbLines[i]);
        shortRead[i] = clampToLine (reverbShortDelaySamples[i], reverbShortLines[i]);
        lineReadLimit[i] = static_cast<float> (reverbLines[i].size() - 2);
    }

    // A doubled line of length n holds sample k at k and k + n, so the sample d behind
    // write index w sits at w + n - d for every w in 0 .. n - 1 and d in 1 .. n - 1; in a
    // group of count interleaved lines, those are steps of count. The early taps read after
    // the write, one step further on.
    const auto behind = [] (const ReverbLine& line, int clampedDelay, int count)
    { return line.offset + count * (line.length - clampedDelay); };
    predelayReadAt[0] = behind (reverbPredelay[0], predelayRead[0], 2);
    predelayReadAt[1] = behind (reverbPredelay[1], predelayRead[1], 2);
    for (int j = 0; j < earlyTapCount; ++j)
    {
        earlyReadAtLeft[j] = behind (reverbPredelay[0], earlyReadLeft[j], 2) + 2;
        earlyReadAtRight[j] = behind (reverbPredelay[1], earlyReadRight[j], 2) + 2;
    }
    for (int s = 0; s < 2 * diffuserStageCount; ++s)
        diffuserReadAt[s] = behind (reverbDiffusers[s / diffuserStageCount].stages[s % diffuserStageCount],
                                    diffuserRead[s], 2 * diffuserStageCount);
    for (int i = 0; i < lineCount; ++i)
    {
        shortReadAt[i] = behind (reverbShortLines[i], shortRead[i], lineCount);
        lineReadAt[i] = lineCopy[i] - lineRead[i];
    }
}

void Reverb::process (float out[2], float inLeft, float inRight, const ParameterSnapshot& params) noexcept
{
    processBlock (&inLeft, &inRight, &out[0], &out[1], 1, params);
}

namespace
{
// Samples worked on together by each stage of the reverb; the stages are split so that the
// ordered sums of one sample no longer wait on one another.
constexpr int reverbChunk = 32;

// One run of samples. Each stage runs over the whole chunk before the next: the early
// reflections and the diffusers read and write only their own lines, the network only its own,
// so the order of the operations on every line and state is the one of the sample loop.
// Inlined into a portable and a wide (AVX2) instance; the state that the sample loops carry
// lives in locals so that the compiler need not reload it around every store into the lines.
// Lanes is FloatLanes or, on the wide path, FloatLanes8: the width of the per-line operations.
template <typename Lanes>
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline void
renderReverb (Reverb& r, const float* inL, const float* inR, float* outL, float* outR, int n,
              const ParameterSnapshot& params) noexcept
{
    constexpr int lineCount = Reverb::lineCount;
    constexpr int earlyTapCount = Reverb::earlyTapCount;
    constexpr int diffuserStageCount = Reverb::diffuserStageCount;

    const bool hall = r.environment == hallEnvironment;
    const bool skipPredelay = params.predelayMs < 0.021f;
    float* const buffer = r.samples.data();

    const int predelayLength = r.reverbPredelay[0].length;
    const int predelayOffset = r.reverbPredelay[0].offset;
    const int diffuserLength = r.reverbDiffusers[0].stages[0].length;
    const int diffuserOffset = r.reverbDiffusers[0].stages[0].offset;
    const int shortLength = r.reverbShortLines[0].length;
    const int shortOffset = r.reverbShortLines[0].offset;
    const float diffuserGain = r.reverbDiffuserGain;
    const float lowCoef = r.reverbLowCrossoverCoef;
    const float highCoef = r.reverbHighCrossoverCoef;

    int predelayWrite = r.predelayWrite;
    int diffuserWrite = r.diffuserWrite;
    int shortWrite = r.shortWrite;
    int renormCounter = r.reverbModRenormCounter;

    alignas (32) int lineWrite[lineCount], lineCopy[lineCount], lineReadAt[lineCount];
    alignas (32) int lineRead[lineCount], lineEnd[lineCount], lineLength[lineCount];
    alignas (32) float lowState[lineCount], highState[lineCount];
    alignas (32) float lowGain[lineCount], midGain[lineCount], highGain[lineCount];
    alignas (32) float modSin[lineCount], modCos[lineCount], modIncSin[lineCount], modIncCos[lineCount];
    alignas (32) float lineDelay[lineCount], readLimit[lineCount];
    for (int k = 0; k < lineCount; ++k)
    {
        lineWrite[k] = r.lineWrite[k];
        lineCopy[k] = r.lineCopy[k];
        lineReadAt[k] = r.lineReadAt[k];
        lineRead[k] = r.lineRead[k];
        lineLength[k] = r.lineLength[k];
        lineEnd[k] = r.lineStart[k] + r.lineLength[k];
        lowState[k] = r.reverbLowState[k];
        highState[k] = r.reverbHighState[k];
        lowGain[k] = r.reverbLowGain[k];
        midGain[k] = r.reverbMidGain[k];
        highGain[k] = r.reverbHighGain[k];
        modSin[k] = r.reverbModSin[k];
        modCos[k] = r.reverbModCos[k];
        modIncSin[k] = r.reverbModIncSin[k];
        modIncCos[k] = r.reverbModIncCos[k];
        lineDelay[k] = r.reverbLineDelaySamples[k];
        readLimit[k] = r.lineReadLimit[k];
    }
    const float modDepth = r.reverbModDepth;

    FloatPair toneLow = r.reverbToneLow, toneMid = r.reverbToneMid, toneHigh = r.reverbToneHigh;
    FloatPair hpfState = r.reverbHpfState, lpfState = r.reverbLpfState;
    FloatBiquad shelf[2] = { r.reverbShelf[0], r.reverbShelf[1] };

    alignas (32) float diffusedL[reverbChunk], diffusedR[reverbChunk];
    alignas (32) float earlyLeft[reverbChunk], earlyRight[reverbChunk];
    alignas (32) float lateLeft[reverbChunk], lateRight[reverbChunk];
    alignas (32) float decayed[reverbChunk][lineCount];

    for (int start = 0; start < n; start += reverbChunk)
    {
        const int count = std::min (reverbChunk, n - start);

        // Predelay (read before the write; below 0.021 ms the line is skipped altogether), the
        // early reflections read after the write with a little cross-feed, and the input
        // diffusion, left and right side by side.
        for (int i = 0; i < count; ++i)
        {
            const float inLeft = inL[start + i];
            const float inRight = inR[start + i];
            const int pw = predelayWrite;
            const float* const predelayRows = buffer + 2 * pw;
            float pL = predelayRows[r.predelayReadAt[0]];
            float pR = predelayRows[r.predelayReadAt[1]];
            {
                float* const slots = buffer + predelayOffset + 2 * pw;
                slots[0] = slots[2 * predelayLength] = inLeft;
                slots[1] = slots[2 * predelayLength + 1] = inRight;
            }
            predelayWrite = pw + 1 == predelayLength ? 0 : pw + 1;
            if (skipPredelay)
            {
                pL = inLeft;
                pR = inRight;
            }

            // The terms of four taps side by side, then the sums in tap order with left and
            // right as lanes 0 and 1.
            {
                alignas (16) float tapLeft[earlyTapCount];
                alignas (16) float tapRight[earlyTapCount];
                for (int j = 0; j < earlyTapCount; ++j)
                {
                    tapLeft[j] = predelayRows[r.earlyReadAtLeft[j]];
                    tapRight[j] = predelayRows[r.earlyReadAtRight[j]];
                }
                const FloatLanes cross = FloatLanes::fill (0.28f);
                FloatLanes early = FloatLanes::fill (0.0f);
                for (int j = 0; j < earlyTapCount; j += 4)
                {
                    const FloatLanes g = FloatLanes::load (earlyReflectionGains + j);
                    const FloatLanes l = FloatLanes::load (tapLeft + j);
                    const FloatLanes rr = FloatLanes::load (tapRight + j);
                    addPairsInOrder (early, g * (l + cross * rr), g * (rr + cross * l));
                }
                earlyLeft[i] = early.first();
                earlyRight[i] = early.second();
            }

            const int dw = diffuserWrite;
            const int row = 2 * diffuserStageCount * dw;
            const float* const rows = buffer + row;
            float* const slots = buffer + diffuserOffset + row;
            float x[2] = { pL, pR };
            for (int stageIndex = 0; stageIndex < diffuserStageCount; ++stageIndex)
                for (int c = 0; c < 2; ++c)
                {
                    const int stage = c * diffuserStageCount + stageIndex;
                    const float d = rows[r.diffuserReadAt[stage]];
                    const float y = d - diffuserGain * x[c];
                    slots[stage] = slots[2 * diffuserStageCount * diffuserLength + stage] = x[c] + diffuserGain * y;
                    x[c] = y;
                }
            diffuserWrite = dw + 1 == diffuserLength ? 0 : dw + 1;
            diffusedL[i] = x[0];
            diffusedR[i] = x[1];
        }

        // The network, in stretches over which no line's write position wraps: there every
        // position of a line steps by one per sample.
        for (int stretchStart = 0; stretchStart < count;)
        {
            int stretch = count - stretchStart;
            for (int k = 0; k < lineCount; ++k)
                stretch = std::min (stretch, lineEnd[k] - lineWrite[k]);

            for (int i = stretchStart; i < stretchStart + stretch; ++i)
            {
                const int step = i - stretchStart;
                alignas (32) float v[lineCount];
                if (hall)
                {
                    // Modulated reads: rotate each line's phasor, clamp the delay to 1 .. N - 2 (a NaN
                    // becomes 1). The older of the two samples sits ceil (d) behind, the newer one right
                    // after it, and the weight of the newer one is ceil (d) - d, exactly the fraction of
                    // w - d; with d in range both lie side by side in the doubled line.
                    alignas (32) int first[lineCount];
                    alignas (32) float frac[lineCount];
                    const float stepF = static_cast<float> (step);
                    for (int k = 0; k < lineCount; k += Lanes::width)
                    {
                        const Lanes s = Lanes::load (modSin + k);
                        const Lanes c = Lanes::load (modCos + k);
                        const Lanes incSin = Lanes::load (modIncSin + k);
                        const Lanes incCos = Lanes::load (modIncCos + k);
                        const Lanes s1 = s * incCos + c * incSin;
                        const Lanes c1 = c * incCos - s * incSin;
                        s1.store (modSin + k);
                        c1.store (modCos + k);

                        // min and max in the argument order that sends a NaN to 1. Positions in
                        // the buffer are below 2^24, so float arithmetic on them is exact.
                        const Lanes d =
                            max (Lanes::fill (1.0f), min (s1 * Lanes::fill (modDepth) + Lanes::load (lineDelay + k),
                                                          Lanes::load (readLimit + k)));
                        const Lanes whole = d.truncated();
                        const Lanes older = Lanes::selectLess (whole, d, whole + Lanes::fill (1.0f), whole);
                        (Lanes::loadInts (lineCopy + k) + Lanes::fill (stepF) - older).storeInts (first + k);
                        (older - d).store (frac + k);
                    }
                    for (int k = 0; k < lineCount; k += 4)
                    {
                        const FloatLanes pairs01 = FloatLanes::loadPairs (buffer + first[k], buffer + first[k + 1]);
                        const FloatLanes pairs23 = FloatLanes::loadPairs (buffer + first[k + 2], buffer + first[k + 3]);
                        const FloatLanes a = FloatLanes::evenLanes (pairs01, pairs23);
                        const FloatLanes b = FloatLanes::oddLanes (pairs01, pairs23);
                        (a + (b - a) * FloatLanes::load (frac + k)).store (v + k);
                    }

                    if (renormCounter == renormInterval - 1)
                    {
                        renormCounter = 0;
                        for (int k = 0; k < lineCount; ++k)
                        {
                            const float s = modSin[k];
                            const float c = modCos[k];
                            const float scale = 1.0f / std::sqrt (s * s + c * c);
                            modSin[k] = s * scale;
                            modCos[k] = c * scale;
                        }
                    }
                    else
                    {
                        ++renormCounter;
                    }
                }
                else
                {
                    // Integer reads, then a short allpass with gain 0.5 per line.
                    const int row = lineCount * shortWrite;
                    const float* const rows = buffer + row;
                    alignas (32) float u[lineCount], d[lineCount], w[lineCount];
                    for (int k = 0; k < lineCount; ++k)
                    {
                        u[k] = buffer[lineReadAt[k] + step];
                        d[k] = rows[r.shortReadAt[k]];
                    }
                    for (int k = 0; k < lineCount; k += Lanes::width)
                    {
                        const Lanes uk = Lanes::load (u + k);
                        const Lanes y = Lanes::load (d + k) - Lanes::fill (0.5f) * uk;
                        (uk + Lanes::fill (0.5f) * y).store (w + k);
                        y.store (v + k);
                    }
                    float* const slots = buffer + shortOffset + row;
                    for (int k = 0; k < lineCount; ++k)
                    {
                        slots[k] = w[k];
                        slots[lineCount * shortLength + k] = w[k];
                    }
                    shortWrite = shortWrite + 1 == shortLength ? 0 : shortWrite + 1;
                }

                // Three-band decay per line.
                float* const f = decayed[i];
                for (int k = 0; k < lineCount; k += Lanes::width)
                {
                    const Lanes x = Lanes::load (v + k);
                    const Lanes lo =
                        Lanes::load (lowState + k) + (x - Lanes::load (lowState + k)) * Lanes::fill (lowCoef);
                    const Lanes hi =
                        Lanes::load (highState + k) + (x - Lanes::load (highState + k)) * Lanes::fill (highCoef);
                    lo.store (lowState + k);
                    hi.store (highState + k);
                    const Lanes mid = Lanes::load (midGain + k);
                    (mid * x + (Lanes::load (lowGain + k) - mid) * lo + (Lanes::load (highGain + k) - mid) * (x - hi))
                        .store (f + k);
                }

                // Unnormalised Walsh-Hadamard mix; the 0.25 on the write makes it orthogonal.
                FloatLanes mix[4];
                for (int h = 0; h < 4; ++h)
                    mix[h] = FloatLanes::load (f + 4 * h);
                walshHadamard (mix);

                // Feedback plus the diffused input, with signs by bits 2 and 3 of the line index.
                const float dL = diffusedL[i];
                const float dR = diffusedR[i];
                const float injection[4] = { 0.1767767f * (dL + dR), 0.1767767f * (-dL + dR), 0.1767767f * (dL - dR),
                                             0.1767767f * (-dL - dR) };
                alignas (16) float feedback[lineCount];
                for (int h = 0; h < 4; ++h)
                    (FloatLanes::fill (0.25f) * mix[h] + FloatLanes::fill (injection[h])).store (feedback + 4 * h);
                for (int k = 0; k < lineCount; ++k)
                {
                    buffer[lineWrite[k] + step] = feedback[k];
                    buffer[lineCopy[k] + step] = feedback[k];
                }
            }

            for (int k = 0; k < lineCount; ++k)
            {
                const int next = lineWrite[k] + stretch;
                lineWrite[k] = next == lineEnd[k] ? next - lineLength[k] : next;
                lineCopy[k] = lineWrite[k] + lineLength[k];
                lineReadAt[k] = lineCopy[k] - lineRead[k];
            }
            stretchStart += stretch;
        }

        // Late sums in line order, left and right as lanes 0 and 1 of one running sum: the
        // products of four lines are interleaved into (left, right) pairs and added pair by pair.
        for (int i = 0; i < count; ++i)
        {
            FloatLanes late = FloatLanes::fill (0.0f);
            for (int k = 0; k < lineCount; k += 4)
            {
                const FloatLanes x = FloatLanes::load (decayed[i] + k);
                addPairsInOrder (late, FloatLanes::load (lateTapLeft + k) * x, FloatLanes::load (lateTapRight + k) * x);
            }
            lateLeft[i] = late.first();
            lateRight[i] = late.second();
        }

        // Output tone, the early/late mix, the user high-pass then low-pass, the shelf.
        for (int i = 0; i < count; ++i)
        {
            const float lateL = lateLeft[i];
            const float lateR = lateRight[i];
            float eL, eR;
            if (hall)
            {
                const float lowL = toneLow.left += (lateL - toneLow.left) * r.reverbToneLowCoef;
                const float midL = toneMid.left += (lateL - toneMid.left) * r.reverbToneMidCoef;
                const float lowR = toneLow.right += (lateR - toneLow.right) * r.reverbToneLowCoef;
                const float midR = toneMid.right += (lateR - toneMid.right) * r.reverbToneMidCoef;
                eL = shelf[0].process (lateL - 0.32f * (midL - lowL));
                eR = shelf[1].process (lateR - 0.32f * (midR - lowR));
            }
            else
            {
                const float hiL = toneHigh.left += (lateL - toneHigh.left) * r.reverbToneHighCoef;
                const float hiR = toneHigh.right += (lateR - toneHigh.right) * r.reverbToneHighCoef;
                eL = 0.75f * lateL + 0.25f * hiL;
                eR = 0.75f * lateR + 0.25f * hiR;
            }

            const float mL = r.lateLevel * eL + r.earlyLevel * earlyLeft[i];
            const float mR = r.lateLevel * eR + r.earlyLevel * earlyRight[i];

            hpfState.left += (mL - hpfState.left) * r.reverbHpfCoef;
            hpfState.right += (mR - hpfState.right) * r.reverbHpfCoef;
            const float hL = mL - hpfState.left;
            const float hR = mR - hpfState.right;
            lpfState.left += (hL - lpfState.left) * r.reverbLpfCoef;
            lpfState.right += (hR - lpfState.right) * r.reverbLpfCoef;

            if (hall)
            {
                outL[start + i] = lpfState.left;
                outR[start + i] = lpfState.right;
            }
            else
            {
                outL[start + i] = shelf[0].process (lpfState.left);
                outR[start + i] = shelf[1].process (lpfState.right);
            }
        }
    }

    r.predelayWrite = predelayWrite;
    r.diffuserWrite = diffuserWrite;
    r.shortWrite = shortWrite;
    r.reverbModRenormCounter = renormCounter;
    for (int k = 0; k < lineCount; ++k)
    {
        r.lineWrite[k] = lineWrite[k];
        r.lineCopy[k] = lineCopy[k];
        r.lineReadAt[k] = lineReadAt[k];
        r.reverbLowState[k] = lowState[k];
        r.reverbHighState[k] = highState[k];
        r.reverbModSin[k] = modSin[k];
        r.reverbModCos[k] = modCos[k];
    }
    r.reverbToneLow = toneLow;
    r.reverbToneMid = toneMid;
    r.reverbToneHigh = toneHigh;
    r.reverbHpfState = hpfState;
    r.reverbLpfState = lpfState;
    r.reverbShelf[0] = shelf[0];
    r.reverbShelf[1] = shelf[1];
}

// The two instances of the sample path.
void renderPortable (Reverb& r, const float* inL, const float* inR, float* outL, float* outR, int n,
                     const ParameterSnapshot& params) noexcept
{
    renderReverb<FloatLanes> (r, inL, inR, outL, outR, n, params);
}

#if MIRELUNE_WIDE_LANES
MIRELUNE_WIDE_TARGET void renderWide (Reverb& r, const float* inL, const float* inR, float* outL, float* outR, int n,
                                      const ParameterSnapshot& params) noexcept
{
    renderReverb<FloatLanes8> (r, inL, inR, outL, outR, n, params);
}
#endif
} // namespace

void Reverb::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n,
                           const ParameterSnapshot& params) noexcept
{
#if MIRELUNE_WIDE_LANES
    if (useWideLanes())
    {
        renderWide (*this, inL, inR, outL, outR, n, params);
        return;
    }
#endif
    renderPortable (*this, inL, inR, outL, outR, n, params);
}
