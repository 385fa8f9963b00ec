#include "engine/Reverb.h"

#include "engine/ExactCompare.h"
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

} // namespace

void Reverb::prepare (float sampleRate)
{
    // Line sizes: products in single precision, truncated toward zero.
    const int predelayLength = 4 + static_cast<int> (sampleRate * 0.351f);
    const int shortLength = 4 + static_cast<int> (sampleRate * 0.015f);
    const int diffuserLength = 4 + static_cast<int> (sampleRate * 0.06f);

    // One line after the other, each twice its length.
    int next = 0;
    const auto place = [&next] (ReverbLine& line, int length)
    {
        line.offset = next;
        line.length = length;
        next += 2 * length;
    };
    for (auto& line : reverbShortLines)
        place (line, shortLength);
    for (auto& line : reverbPredelay)
        place (line, predelayLength);
    for (auto& chain : reverbDiffusers)
        for (auto& line : chain.stages)
            place (line, diffuserLength);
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
    updatedFor.known = false;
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

    // Everything below follows from these inputs alone: with the same bits it comes out the same.
    const UpdateInputs inputs {
        true, environment, params.decaySeconds, params.predelayMs, params.reverbHpfHz, params.reverbLpfHz, sampleRate
    };
    if (updatedFor.known && updatedFor.environment == environment && sameBits (updatedFor.decay, inputs.decay)
        && sameBits (updatedFor.predelay, inputs.predelay) && sameBits (updatedFor.hpf, inputs.hpf)
        && sameBits (updatedFor.lpf, inputs.lpf) && sameBits (updatedFor.sampleRate, sampleRate))
        return;
    updatedFor = inputs;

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
    // write index w sits at w + n - d for every w in 0 .. n - 1 and d in 1 .. n - 1. The
    // early taps read after the write, one sample further on.
    const auto behind = [] (const ReverbLine& line, int clampedDelay)
    { return line.offset + line.length - clampedDelay; };
    predelayReadAt[0] = behind (reverbPredelay[0], predelayRead[0]);
    predelayReadAt[1] = behind (reverbPredelay[1], predelayRead[1]);
    int longestTap = 1;
    for (int j = 0; j < earlyTapCount; ++j)
    {
        earlyReadAtLeft[j] = behind (reverbPredelay[0], earlyReadLeft[j]) + 1;
        earlyReadAtRight[j] = behind (reverbPredelay[1], earlyReadRight[j]) + 1;
        longestTap = std::max ({ longestTap, earlyReadLeft[j], earlyReadRight[j] });
    }
    for (int s = 0; s < 2 * diffuserStageCount; ++s)
        diffuserReadAt[s] =
            behind (reverbDiffusers[s / diffuserStageCount].stages[s % diffuserStageCount], diffuserRead[s]);
    for (int i = 0; i < lineCount; ++i)
    {
        shortReadAt[i] = behind (reverbShortLines[i], shortRead[i]);
        lineReadAt[i] = lineCopy[i] - lineRead[i];
    }

    // A group of g samples with its writes first reads right when no read's slot is written
    // later in the group: the predelay read d behind sits n - d samples ahead, a tap t after
    // the write n - t + 1. Reading first, a read d behind needs d >= g, so that the sample it
    // wants is written before the group; a slot that a later sample of the group overwrites
    // is read before that write, as in the sample loop.
    const int predelayLength = reverbPredelay[0].length;
    predelayGroupLimit =
        std::min (predelayLength - std::max (predelayRead[0], predelayRead[1]), predelayLength + 1 - longestTap);
    for (int s = 0; s < 2 * diffuserStageCount; ++s)
        diffuserGroupLimit[s] = diffuserRead[s];
    for (int i = 0; i < lineCount; ++i)
        shortGroupLimit[i] = shortRead[i];

    // The network reads a run of samples before it writes any: every read must lie behind the
    // run's first sample. The Hall's reads swing by up to the modulation depth around their
    // delays, and the newer sample of an interpolated read is one closer.
    float closest = static_cast<float> (reverbLines[0].length);
    for (int i = 0; i < lineCount; ++i)
        closest = environment == hallEnvironment ? std::min (
                      closest, std::min (reverbLineDelaySamples[i] - 1.01f * reverbModDepth, lineReadLimit[i]) - 2.0f)
                                                 : std::min (closest, static_cast<float> (lineRead[i]));
    networkRunLimit = closest >= 1.0f ? static_cast<int> (closest) : 1;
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

#if defined(__GNUC__)
#define MIRELUNE_REVERB_INLINE __attribute__ ((always_inline)) inline
#define MIRELUNE_UNROLL _Pragma ("GCC unroll 16")
#else
#define MIRELUNE_REVERB_INLINE inline
#define MIRELUNE_UNROLL
#endif

// The stages below work on samples [t, end) of a chunk, V::width of them at a time as far as
// whole groups go, and return where they stopped; the caller finishes with OneLane. Lanes
// across time do per sample exactly what the sample loop does, in the same order per line.

// Predelay and early reflections. Lines hold chunk sample t at line[t] (the write index
// already taken off), so a group writes its inputs first, then reads: the predelay before
// the write (skipped below 0.021 ms), the taps after it, with their cross-feed summed in tap
// order per channel.
struct PredelayReads
{
    int predelay[2];                    // line index less write index: left, right
    int tapLeft[Reverb::earlyTapCount]; // likewise, after the write
    int tapRight[Reverb::earlyTapCount];
};

template <typename V>
MIRELUNE_REVERB_INLINE int predelayGroups (int t, int end, const PredelayReads& reads, const float* inL,
                                           const float* inR, float* buffer, int baseL, int baseR, int length,
                                           bool skipPredelay, float* pL, float* pR, float* earlyL,
                                           float* earlyR) noexcept
{
    for (; t + V::width <= end; t += V::width)
    {
        float* const lineL = buffer + (baseL + t);
        float* const lineR = buffer + (baseR + t);
        const V xL = V::loadUnaligned (inL + t);
        const V xR = V::loadUnaligned (inR + t);
        xL.storeUnaligned (lineL);
        xL.storeUnaligned (lineL + length);
        xR.storeUnaligned (lineR);
        xR.storeUnaligned (lineR + length);
        if (skipPredelay)
        {
            xL.storeUnaligned (pL + t);
            xR.storeUnaligned (pR + t);
        }
        else
        {
            V::loadUnaligned (lineL + reads.predelay[0]).storeUnaligned (pL + t);
            V::loadUnaligned (lineR + reads.predelay[1]).storeUnaligned (pR + t);
        }

        V sumL = V::fill (0.0f), sumR = V::fill (0.0f);
        const V cross = V::fill (0.28f);
        for (int j = 0; j < Reverb::earlyTapCount; ++j)
        {
            const V a = V::loadUnaligned (lineL + reads.tapLeft[j]);
            const V b = V::loadUnaligned (lineR + reads.tapRight[j]);
            const V g = V::fill (earlyReflectionGains[j]);
            sumL = sumL + g * (a + cross * b);
            sumR = sumR + g * (b + cross * a);
        }
        sumL.storeUnaligned (earlyL + t);
        sumR.storeUnaligned (earlyR + t);
    }
    return t;
}

// One allpass stage over a run: d read before the write, y = d - g x, x + g y written; the
// line holds chunk sample t at buffer[base + t], its read back samples on. x comes from in,
// y goes to out (the same array for a diffuser stage, whose output feeds the next).
template <typename V>
MIRELUNE_REVERB_INLINE int allpassGroups (int t, int end, float* buffer, int base, int length, int back, float gain,
                                          const float* in, float* out) noexcept
{
    const V g = V::fill (gain);
    for (; t + V::width <= end; t += V::width)
    {
        float* const line = buffer + (base + t);
        const V x = V::loadUnaligned (in + t);
        const V y = V::loadUnaligned (line + back) - g * x;
        const V w = x + g * y;
        w.storeUnaligned (line);
        w.storeUnaligned (line + length);
        y.storeUnaligned (out + t);
    }
    return t;
}

// The decayed lines of a run, one row per line: the late sums in line order, the unnormalised
// Walsh-Hadamard mix, and the feedback plus the diffused input (signs by bits 2 and 3 of the
// line index) written to both copies of every line; write[k] holds chunk sample t at write[k][t].
template <typename V>
MIRELUNE_REVERB_INLINE int mixGroups (int t, int end, const float (*f)[reverbChunk], const float* dL, const float* dR,
                                      float* buffer, const int* writeBase, const int* length, float* lateL,
                                      float* lateR) noexcept
{
    constexpr int lineCount = Reverb::lineCount;
    for (; t + V::width <= end; t += V::width)
    {
        V x[lineCount];
        for (int k = 0; k < lineCount; ++k)
            x[k] = V::loadUnaligned (f[k] + t);

        V sumL = V::fill (0.0f), sumR = V::fill (0.0f);
        for (int k = 0; k < lineCount; ++k)
        {
            sumL = sumL + V::fill (lateTapLeft[k]) * x[k];
            sumR = sumR + V::fill (lateTapRight[k]) * x[k];
        }
        sumL.storeUnaligned (lateL + t);
        sumR.storeUnaligned (lateR + t);

        // Unrolled, so that the sixteen rows stay in registers as far as they go.
        MIRELUNE_UNROLL
        for (int span = 1; span < lineCount; span *= 2)
            MIRELUNE_UNROLL
        for (int i = 0; i < lineCount; i += 2 * span)
            MIRELUNE_UNROLL
        for (int k = i; k < i + span; ++k)
        {
            const V a = x[k];
            const V b = x[k + span];
            x[k] = a + b;
            x[k + span] = a - b;
        }

        const V left = V::loadUnaligned (dL + t);
        const V right = V::loadUnaligned (dR + t);
        const V scale = V::fill (0.1767767f);
        const V injection[4] = { scale * (left + right), scale * (-left + right), scale * (left - right),
                                 scale * (-left - right) };
        const V quarter = V::fill (0.25f);
        for (int k = 0; k < lineCount; ++k)
        {
            const V y = quarter * x[k] + injection[k / 4];
            float* const line = buffer + (writeBase[k] + t);
            y.storeUnaligned (line);
            y.storeUnaligned (line + length[k]);
        }
    }
    return t;
}

// Rows of a [lines][samples] block become rows of a [samples][lines] block over samples
// [t, end), or back; Lanes::width lines and samples at a time, single samples past that.
template <typename Lanes, int SrcStride, int DstStride>
MIRELUNE_REVERB_INLINE void transposeRun (const float* src, float* dst, int t, int end, bool linesFirst) noexcept
{
    constexpr int lineCount = Reverb::lineCount;
    constexpr int w = Lanes::width;
    // linesFirst: src[k * SrcStride + t] to dst[t * DstStride + k]; else the other way round.
    for (; t + w <= end; t += w)
        for (int k = 0; k < lineCount; k += w)
        {
            if (linesFirst)
                Lanes::transpose (src + k * SrcStride + t, SrcStride, dst + t * DstStride + k, DstStride);
            else
                Lanes::transpose (src + t * SrcStride + k, SrcStride, dst + k * DstStride + t, DstStride);
        }
    for (; t < end; ++t)
        for (int k = 0; k < lineCount; ++k)
        {
            if (linesFirst)
                dst[t * DstStride + k] = src[k * SrcStride + t];
            else
                dst[k * DstStride + t] = src[t * SrcStride + k];
        }
}

// One run of samples. Each stage runs over the whole chunk before the next: the early
// reflections and the diffusers read and write only their own lines, the network only its own,
// so the order of the operations on every line and state is the one of the sample loop.
// Within a stage, successive samples of a line are taken a group of lanes at a time wherever
// no read of the group depends on a write of it. Inlined into a portable and a wide (AVX2)
// instance; the state that the sample loops carry lives in locals.
// Lanes is FloatLanes or, on the wide path, FloatLanes8.
template <typename Lanes>
MIRELUNE_REVERB_INLINE void renderReverb (Reverb& r, const float* inL, const float* inR, float* outL, float* outR,
                                          int n, const ParameterSnapshot& params) noexcept
{
    constexpr int lineCount = Reverb::lineCount;
    constexpr int diffuserStageCount = Reverb::diffuserStageCount;
    constexpr int width = Lanes::width;

    const bool hall = r.environment == hallEnvironment;
    const bool skipPredelay = params.predelayMs < 0.021f;
    float* const buffer = r.samples.data();

    const int predelayLength = r.reverbPredelay[0].length;
    const int diffuserLength = r.reverbDiffusers[0].stages[0].length;
    const int shortLength = r.reverbShortLines[0].length;
    const float diffuserGain = r.reverbDiffuserGain;
    const float lowCoef = r.reverbLowCrossoverCoef;
    const float highCoef = r.reverbHighCrossoverCoef;

    int predelayWrite = r.predelayWrite;
    int diffuserWrite = r.diffuserWrite;
    int shortWrite = r.shortWrite;
    int renormCounter = r.reverbModRenormCounter;

    // Reads as distances from the slot of the sample being written.
    PredelayReads reads;
    for (int c = 0; c < 2; ++c)
        reads.predelay[c] = r.predelayReadAt[c] - r.reverbPredelay[c].offset;
    for (int j = 0; j < Reverb::earlyTapCount; ++j)
    {
        reads.tapLeft[j] = r.earlyReadAtLeft[j] - r.reverbPredelay[0].offset;
        reads.tapRight[j] = r.earlyReadAtRight[j] - r.reverbPredelay[1].offset;
    }
    int diffuserBack[2 * diffuserStageCount], diffuserOffset[2 * diffuserStageCount];
    for (int s = 0; s < 2 * diffuserStageCount; ++s)
    {
        diffuserOffset[s] = r.reverbDiffusers[s / diffuserStageCount].stages[s % diffuserStageCount].offset;
        diffuserBack[s] = r.diffuserReadAt[s] - diffuserOffset[s];
    }
    int shortBack[lineCount], shortOffset[lineCount];
    for (int k = 0; k < lineCount; ++k)
    {
        shortOffset[k] = r.reverbShortLines[k].offset;
        shortBack[k] = r.shortReadAt[k] - shortOffset[k];
    }
    const int runLimit = r.networkRunLimit;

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

    alignas (32) float diffused[2][reverbChunk]; // the predelayed input, then the diffusers' output
    alignas (32) float early[2][reverbChunk];
    alignas (32) float late[2][reverbChunk];
    alignas (32) float byLine[lineCount][reverbChunk];   // one row per line
    alignas (32) float bySample[reverbChunk][lineCount]; // one row per sample

    for (int start = 0; start < n; start += reverbChunk)
    {
        const int count = std::min (reverbChunk, n - start);
        const float* const chunkL = inL + start;
        const float* const chunkR = inR + start;

        // Predelay and early reflections, in runs over which the write index does not wrap.
        for (int t = 0; t < count;)
        {
            const int end = t + std::min (count - t, predelayLength - predelayWrite);
            const int baseL = r.reverbPredelay[0].offset + predelayWrite - t;
            const int baseR = r.reverbPredelay[1].offset + predelayWrite - t;
            int u = t;
            if (r.predelayGroupLimit >= width)
                u = predelayGroups<Lanes> (u, end, reads, chunkL, chunkR, buffer, baseL, baseR, predelayLength,
                                           skipPredelay, diffused[0], diffused[1], early[0], early[1]);
            predelayGroups<OneLane> (u, end, reads, chunkL, chunkR, buffer, baseL, baseR, predelayLength, skipPredelay,
                                     diffused[0], diffused[1], early[0], early[1]);
            predelayWrite += end - t;
            if (predelayWrite == predelayLength)
                predelayWrite = 0;
            t = end;
        }

        // Input diffusion, stage after stage, left chain then right.
        for (int s = 0; s < 2 * diffuserStageCount; ++s)
        {
            float* const x = diffused[s / diffuserStageCount];
            int write = diffuserWrite;
            for (int t = 0; t < count;)
            {
                const int end = t + std::min (count - t, diffuserLength - write);
                const int base = diffuserOffset[s] + write - t;
                int u = t;
                if (r.diffuserGroupLimit[s] >= width)
                    u = allpassGroups<Lanes> (u, end, buffer, base, diffuserLength, diffuserBack[s], diffuserGain, x,
                                              x);
                allpassGroups<OneLane> (u, end, buffer, base, diffuserLength, diffuserBack[s], diffuserGain, x, x);
                write += end - t;
                if (write == diffuserLength)
                    write = 0;
                t = end;
            }
        }
        diffuserWrite = (diffuserWrite + count) % diffuserLength;

        // The network, in runs over which no line's write position wraps (so every position of
        // a line steps by one per sample) and whose reads all lie before the run.
        for (int runStart = 0; runStart < count;)
        {
            int runEnd = runStart + std::min (count - runStart, runLimit);
            for (int k = 0; k < lineCount; ++k)
                runEnd = std::min (runEnd, runStart + lineEnd[k] - lineWrite[k]);

            if (hall)
            {
                for (int i = runStart; i < runEnd; ++i)
                {
                    const int step = i - runStart;
                    // Modulated reads: rotate each line's phasor, clamp the delay to 1 .. N - 2 (a NaN
                    // becomes 1). The older of the two samples sits ceil (d) behind, the newer one right
                    // after it, and the weight of the newer one is ceil (d) - d, exactly the fraction of
                    // w - d; with d in range both lie side by side in the doubled line.
                    alignas (32) int first[lineCount];
                    alignas (32) float frac[lineCount];
                    const float stepF = static_cast<float> (step);
                    for (int k = 0; k < lineCount; k += width)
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
                    float* const v = bySample[i];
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
            }
            else
            {
                // Integer reads, then a short allpass with gain 0.5 per line, line by line; the
                // short lines' shared write index may wrap inside the run.
                int write = shortWrite;
                for (int k = 0; k < lineCount; ++k)
                {
                    write = shortWrite;
                    for (int t = runStart; t < runEnd;)
                    {
                        const int end = t + std::min (runEnd - t, shortLength - write);
                        const int base = shortOffset[k] + write - t;
                        int u = t;
                        // Room and Plate: the line's integer reads, then its short allpass with gain 0.5.
                        const float* const lineOut = buffer + (lineReadAt[k] - runStart);
                        if (r.shortGroupLimit[k] >= width)
                            u = allpassGroups<Lanes> (u, end, buffer, base, shortLength, shortBack[k], 0.5f, lineOut,
                                                      byLine[k]);
                        allpassGroups<OneLane> (u, end, buffer, base, shortLength, shortBack[k], 0.5f, lineOut,
                                                byLine[k]);
                        write += end - t;
                        if (write == shortLength)
                            write = 0;
                        t = end;
                    }
                }
                shortWrite = write;
                transposeRun<Lanes, reverbChunk, lineCount> (&byLine[0][0], &bySample[0][0], runStart, runEnd, true);
            }

            // Three-band decay per line, sample after sample.
            for (int i = runStart; i < runEnd; ++i)
            {
                float* const f = bySample[i];
                for (int k = 0; k < lineCount; k += width)
                {
                    const Lanes x = Lanes::load (f + k);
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
            }
            transposeRun<Lanes, lineCount, reverbChunk> (&bySample[0][0], &byLine[0][0], runStart, runEnd, false);

            // Late sums, mix, feedback and input.
            int writeBase[lineCount];
            for (int k = 0; k < lineCount; ++k)
                writeBase[k] = lineWrite[k] - runStart;
            int u = mixGroups<Lanes> (runStart, runEnd, byLine, diffused[0], diffused[1], buffer, writeBase, lineLength,
                                      late[0], late[1]);
            mixGroups<OneLane> (u, runEnd, byLine, diffused[0], diffused[1], buffer, writeBase, lineLength, late[0],
                                late[1]);

            const int stretch = runEnd - runStart;
            for (int k = 0; k < lineCount; ++k)
            {
                const int next = lineWrite[k] + stretch;
                lineWrite[k] = next == lineEnd[k] ? next - lineLength[k] : next;
                lineCopy[k] = lineWrite[k] + lineLength[k];
                lineReadAt[k] = lineCopy[k] - lineRead[k];
            }
            runStart = runEnd;
        }

        // Output tone, the early/late mix, the user high-pass then low-pass, the shelf.
        for (int i = 0; i < count; ++i)
        {
            const float lateL = late[0][i];
            const float lateR = late[1][i];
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

            const float mL = r.lateLevel * eL + r.earlyLevel * early[0][i];
            const float mR = r.lateLevel * eR + r.earlyLevel * early[1][i];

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
