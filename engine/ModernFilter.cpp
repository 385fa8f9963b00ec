/*
 * Runs stereo audio through a high-pass and then a low-pass, each a cascade of up to four biquads,
 * and bends the result through a soft knee. Design turns clamped corners and resonances into
 * coefficient rows, and hands the slopes to updateSlope, which decides how many stages run and
 * whether the output must glide between taps. The sample and block paths work on the same stage
 * states, so calls to either can follow one another. Blocks take the faster joined chain only when
 * no glide is under way; otherwise they go sample by sample.
 */
#include "engine/ModernFilter.h"

#include "engine/ExactCompare.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double butterworthQ = 0.7071067811865476;
// Serves both as the level below which a tap no longer keeps its stages running and as the
// distance at which a fade counts as finished.
constexpr double weightTolerance = 1e-7;
} // namespace

// 240 samples are 5 ms at the default 48 kHz, matching the formula in prepare. Slope 1 equals the
// sections' initial slopeIndex, so this design starts no fade.
ModernFilter::ModernFilter() : blendCoef (1.0 - std::exp (-1.0 / 240.0)) { design (1, 1, 20.0, 20000.0, 0.0, 0.0); }

void ModernFilter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // A time constant of 5 ms: about 0.00416 per sample at 48 kHz. A full fade has to shrink its
    // error from 1 to 1e-7, about 16 time constants or 80 ms.
    blendCoef = 1.0 - std::exp (-1.0 / (sampleRate * 0.005));
    // The coefficients depend on the rate but the cache keys don't. No clamped input is negative,
    // so -1 forces both sections to be redesigned.
    cachedHpHz = cachedLpHz = cachedHpRes = cachedLpRes = -1.0;
    design (1, 1, 20.0, 20000.0, 0.0, 0.0);
    // Must follow design, which may have started a fade to slope 1; reset settles it at once.
    reset();
}

void ModernFilter::design (int hpSlope, int lpSlope, double hpHz, double lpHz, double hpRes, double lpRes) noexcept
{
    // A NaN corner or resonance falls to the lower limit, so no NaN reaches a coefficient.
    double hpCorner = hpHz;
    // 1.12 * 17850 is 19992, so the low-pass minimum derived below stays under its 20000 ceiling.
    if (hpCorner > 17850.0)
        hpCorner = 17850.0;
    if (! (hpCorner >= 20.0))
        hpCorner = 20.0;
    // A NaN passes through this min, then fails the comparison below and is replaced. The corners
    // stay at least 12 % apart: a high-pass at 1000 with a low-pass at 500 gives 1120.
    double lpCorner = std::min (lpHz, 20000.0);
    if (! (lpCorner >= 1.12 * hpCorner))
        lpCorner = 1.12 * hpCorner;
    const auto clampPercent = [] (double r) { return r > 100.0 ? 100.0 : (r >= 0.0 ? r : 0.0); };
    const double hpQ = clampPercent (hpRes);
    const double lpQ = clampPercent (lpRes);

    // The caches hold the exact clamped inputs of the last designs.
    if (! exactlyEqual (hpCorner, cachedHpHz) || ! exactlyEqual (hpQ, cachedHpRes))
    {
        designSection (0, hpCorner, hpQ);
        cachedHpHz = hpCorner;
        cachedHpRes = hpQ;
    }
    if (! exactlyEqual (lpCorner, cachedLpHz) || ! exactlyEqual (lpQ, cachedLpRes))
    {
        designSection (1, lpCorner, lpQ);
        cachedLpHz = lpCorner;
        cachedLpRes = lpQ;
    }

    // Called even when both caches match, because the slopes aren't part of the keys and a
    // finished fade lets activeStages drop here.
    updateSlope (0, hpSlope);
    updateSlope (1, lpSlope);
}

void ModernFilter::designSection (int section, double cornerHz, double resonancePercent) noexcept
{
    // Only the first stage resonates: 1/sqrt(2) at 0 % up to 4 at 100 %.
    const double q0 = butterworthQ * std::pow (5.65685424949238, resonancePercent / 100.0);
    // Staying below Nyquist keeps sinW, and so alpha, positive, which keeps the poles inside the
    // unit circle. At 44.1 kHz a 20000 corner becomes 19845.
    const double f = std::min (0.45 * sampleRate, cornerHz);
    const double w = 2.0 * pi * f / sampleRate;
    const double cosW = std::cos (w);
    const double sinW = std::sin (w);

    // All four rows are filled whatever the slope, so a slope change needs no new coefficients.
    for (int i = 0; i < 4; ++i)
    {
        const double q = i == 0 ? q0 : butterworthQ;
        const double alpha = sinW / (2.0 * q);
        const double a0 = 1.0 + alpha;
        double* row = coefficients[4 * section + i];
        if (section == 0)
        {
            // Dividing by a0 here lets the recurrence omit it. The three feedforward terms sum to
            // zero, so DC is blocked.
            row[0] = (1.0 + cosW) / 2.0 / a0;
            row[1] = -(1.0 + cosW) / a0;
            row[2] = row[0];
        }
        else
        {
            // These terms sum to 1 + a1 + a2, giving unity gain at DC.
            row[0] = (1.0 - cosW) / 2.0 / a0;
            row[1] = (1.0 - cosW) / a0;
            row[2] = row[0];
        }
        row[3] = -2.0 * cosW / a0;
        row[4] = (1.0 - alpha) / a0;
        for (int k = 0; k < 5; ++k)
            laneCoefficients[4 * section + i][k][0] = laneCoefficients[4 * section + i][k][1] = row[k];
    }
}

void ModernFilter::updateSlope (int section, int slope) noexcept
{
    ModernFilterSection& s = sectionAt (section);
    const int k = std::clamp (slope, 0, 2);

    // Stages still heard through a fading tap keep running until the fade has ended.
    int need = slopeStageCounts[k];
    // Going from slope 2 to 0 mid-signal, tap 2 still weighs 1, so need stays 4 rather than 1.
    // Apart from reset, only a later call here lowers activeStages.
    for (int t = 0; t < 3; ++t)
        if (s.tapWeight[t] > weightTolerance)
            need = std::max (need, slopeStageCounts[t]);

    // Stages that were idle hold stale memory; only those are cleared. Going from 2 to 4 zeroes
    // stages 2 and 3 and leaves the running ones untouched.
    if (need > s.activeStages)
        for (int c = 0; c < 2; ++c)
            for (int i = s.activeStages; i < need; ++i)
                state[4 * section + i][0][c] = state[4 * section + i][1][c] = 0.0;

    s.activeStages = need;
    // A change during a fade only moves the target; the weights carry on from where they are, so
    // the output doesn't jump.
    if (k != s.slopeIndex)
    {
        s.slopeIndex = k;
        s.crossfading = true;
    }
}

void ModernFilter::reset() noexcept
{
    for (auto& stage : state)
        for (auto& z : stage)
            z[0] = z[1] = 0.0;

    for (ModernFilterSection* s : { &hp, &lp })
    {
        for (int t = 0; t < 3; ++t)
            s->tapWeight[t] = t == s->slopeIndex ? 1.0 : 0.0;
        s->crossfading = false;
        s->activeStages = slopeStageCounts[s->slopeIndex];
    }
}

double ModernFilter::processSection (int channel, int section, double x) noexcept
{
    const ModernFilterSection& s = sectionAt (section);
    double taps[3] = { 0.0, 0.0, 0.0 };

    for (int i = 0; i < s.activeStages; ++i)
    {
        const double* c = coefficients[4 * section + i];
        double (&z)[2][2] = state[4 * section + i];
        // Transposed direct form II: z[0] must be updated before z[1], since it needs the previous
        // sample's z[1].
        const double y = c[0] * x + z[0][channel];
        z[0][channel] = c[1] * x - c[3] * y + z[1][channel];
        z[1][channel] = c[2] * x - c[4] * y;
        x = y;
        if (i == 0)
            taps[0] = y;
        else if (i == 1)
            taps[1] = y;
        else if (i == 3)
            taps[2] = y;
    }

    // Taps of stages that aren't running stay zero here, and their weights are within the
    // tolerance.
    if (s.crossfading)
        return s.tapWeight[1] * taps[1] + s.tapWeight[0] * taps[0] + s.tapWeight[2] * taps[2];
    return taps[s.slopeIndex];
}

void ModernFilter::advanceCrossfades() noexcept
{
    for (ModernFilterSection* s : { &hp, &lp })
    {
        if (! s->crossfading)
            continue;
        bool settled = true;
        for (int t = 0; t < 3; ++t)
        {
            const double target = t == s->slopeIndex ? 1.0 : 0.0;
            // Each weight covers the same fraction of its remaining distance, so the three keep
            // summing to 1. The glide only approaches its target, hence the snap once all are
            // close enough.
            s->tapWeight[t] += (target - s->tapWeight[t]) * blendCoef;
            settled = settled && std::abs (s->tapWeight[t] - target) <= weightTolerance;
        }
        if (settled)
        {
            for (int t = 0; t < 3; ++t)
                s->tapWeight[t] = t == s->slopeIndex ? 1.0 : 0.0;
            s->crossfading = false;
        }
    }
}

double ModernFilter::processSample (int channel, double x) noexcept
{
    // The stages are recursive, so a single NaN or infinity would stay in their states.
    if (! std::isfinite (x))
        x = 0.0;

    if (channel == 0 && (hp.crossfading || lp.crossfading))
        advanceCrossfades();

    const double y = softKnee (processSection (channel, 1, processSection (channel, 0, x)));
    // softKnee turns an infinity into 0.8 with its sign, so what this catches is a NaN.
    return std::isfinite (y) ? y : 0.0;
}

namespace
{
// Both sections as one chain of stages, the high-pass's then the low-pass's, both channels as
// the two lanes; the states in locals for the run.
template <int HighStages, int LowStages>
struct StageChain
{
    static constexpr int count = HighStages + LowStages;

    // Skips the unused high-pass rows: with 2 high and 1 low stages, k = 0, 1, 2 gives rows 0, 1,
    // 4.
    static int row (int k) noexcept { return k < HighStages ? k : 4 + k - HighStages; }

    StageChain (double (&s)[8][2][2], const double (&c)[8][5][2]) noexcept : state (s), coefficients (c)
    {
        for (int k = 0; k < count; ++k)
        {
            z1[k] = DoubleLanes::load (state[row (k)][0]);
            z2[k] = DoubleLanes::load (state[row (k)][1]);
        }
    }

    // Touches only the memory of stage k, so different stages may be at different samples,
    // provided each one sees its samples in order.
    DoubleLanes stage (int k, DoubleLanes x) noexcept
    {
        const double (&c)[5][2] = coefficients[row (k)];
        const DoubleLanes y = DoubleLanes::load (c[0]) * x + z1[k];
        z1[k] = DoubleLanes::load (c[1]) * x - DoubleLanes::load (c[3]) * y + z2[k];
        z2[k] = DoubleLanes::load (c[2]) * x - DoubleLanes::load (c[4]) * y;
        return y;
    }

    void store() noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            z1[k].store (state[row (k)][0]);
            z2[k].store (state[row (k)][1]);
        }
    }

    double (&state)[8][2][2];
    const double (&coefficients)[8][5][2];
    DoubleLanes z1[static_cast<size_t> (count)], z2[static_cast<size_t> (count)];
};

double finiteOrZero (double x) noexcept { return std::isfinite (x) ? x : 0.0; }
} // namespace

template <int HighStages, int LowStages>
void ModernFilter::runSkewedBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    StageChain<HighStages, LowStages> chain (state, laneCoefficients);
    runSkewed<HighStages + LowStages> (
        chain, n,
        [&] (int i) noexcept {
            return DoubleLanes::set (finiteOrZero (static_cast<double> (inL[i])),
                                     finiteOrZero (static_cast<double> (inR[i])));
        },
        [&] (int i, DoubleLanes y) noexcept
        {
            outL[i] = static_cast<float> (finiteOrZero (softKnee (y.first())));
            outR[i] = static_cast<float> (finiteOrZero (softKnee (y.second())));
        });
    // Without this the next block would resume from the states before this one.
    chain.store();
}

void ModernFilter::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    // Skewed while neither section fades between taps and each runs just the stages of its
    // slope, so that the two sections form one chain; in place is fine, as the output of a
    // sample is written after its input was read and before any later input is.
    const auto steady = [] (const ModernFilterSection& s)
    { return ! s.crossfading && s.activeStages == slopeStageCounts[s.slopeIndex]; };
    // A fade that ends inside the block doesn't switch paths; the rest of the block finishes here.
    if (! steady (hp) || ! steady (lp))
    {
        for (int i = 0; i < n; ++i)
        {
            double left = static_cast<double> (inL[i]);
            double right = static_cast<double> (inR[i]);
            processStereo (left, right);
            outL[i] = static_cast<float> (left);
            outR[i] = static_cast<float> (right);
        }
        return;
    }

    // The two slope indices as base-3 digits: high-pass 2 and low-pass 1 give 7, which is <4, 2>.
    // updateSlope clamps both to 0..2, so the default is exactly 8.
    const int stages = 3 * (hp.slopeIndex) + lp.slopeIndex;
    switch (stages)
    {
        case 0:
            runSkewedBlock<1, 1> (inL, inR, outL, outR, n);
            break;
        case 1:
            runSkewedBlock<1, 2> (inL, inR, outL, outR, n);
            break;
        case 2:
            runSkewedBlock<1, 4> (inL, inR, outL, outR, n);
            break;
        case 3:
            runSkewedBlock<2, 1> (inL, inR, outL, outR, n);
            break;
        case 4:
            runSkewedBlock<2, 2> (inL, inR, outL, outR, n);
            break;
        case 5:
            runSkewedBlock<2, 4> (inL, inR, outL, outR, n);
            break;
        case 6:
            runSkewedBlock<4, 1> (inL, inR, outL, outR, n);
            break;
        case 7:
            runSkewedBlock<4, 2> (inL, inR, outL, outR, n);
            break;
        default:
            runSkewedBlock<4, 4> (inL, inR, outL, outR, n);
            break;
    }
}
