/*
 * Shapes a stereo signal with a memoryless curve, then removes the offset the curve can leave.
 * update derives the gains around the curve from the drive, and processBlock works in pieces of up
 * to 64 samples: shape into a scratch buffer, then run the DC follower through it in order. One
 * curve template serves both the four-lane type and Single, so grouped and leftover samples get
 * the same formula.
 */
#include "Distortion.h"

#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>

void Distortion::prepare (float sampleRate) { dcBlockCoef = onePoleCoefficient (20.0f, sampleRate); }

void Distortion::reset() { dcBlockState = {}; }

void Distortion::update (const ParameterSnapshot& params)
{
    // Each character reaches its own top gain. Crunch at a drive of 0.5 gives pre = 9 and post =
    // 1/3; a drive of 0 gives 1 for both.
    const float k = params.driveMode == 0 ? 5.0f : (params.driveMode == 1 ? 16.0f : 35.0f);
    float pre = params.drive * k + 1.0f;
    // Written as a negated comparison so that NaN is caught as well; a value of zero or less would
    // break the square root and division below.
    if (! (pre > 0.0f) || ! std::isfinite (pre)) // only a drive outside its range gets here
        pre = 1.0f;
    drivePreGain = pre;
    drivePostGain = 1.0f / std::sqrt (pre);
}

namespace
{
// One float with the operations the curve needs, for the samples past the last group of four.
struct Single
{
    float v;
    static Single fill (float x) noexcept { return { x }; }
    friend Single operator+ (Single a, Single b) noexcept { return { a.v + b.v }; }
    friend Single operator* (Single a, Single b) noexcept { return { a.v * b.v }; }
    friend Single operator/ (Single a, Single b) noexcept { return { a.v / b.v }; }
    friend Single sqrt (Single a) noexcept { return { std::sqrt (a.v) }; }
    friend Single abs (Single a) noexcept { return { std::fabs (a.v) }; }
    // Picks x only where a < b holds, so a NaN in the comparison yields y.
    static Single selectLess (Single a, Single b, Single x, Single y) noexcept { return { a.v < b.v ? x.v : y.v }; }
};
} // namespace

template <typename Lanes>
Lanes Distortion::curve (Lanes u, int driveMode) noexcept
{
    const Lanes one = Lanes::fill (1.0f);
    if (driveMode == 0)
        return u / sqrt (u * u + one); // Warm
    if (driveMode == 1)
    {
        // Crunch: the squared term bends the curve unevenly, which adds even harmonics.
        const Lanes m = u + Lanes::fill (0.12f) * (u * u);
        // An input of 1 gives about 0.69 and -1 about -0.61; that imbalance is the offset the DC
        // blocker takes out.
        return (m / sqrt (m * m + one)) / (one + Lanes::fill (0.08f) * abs (u));
    }
    // Fuzz: clipped at 0.8 (a NaN passes, as the comparisons fail).
    const Lanes limit = Lanes::fill (0.8f), lowLimit = Lanes::fill (-0.8f);
    return Lanes::selectLess (limit, u, limit, Lanes::selectLess (u, lowLimit, lowLimit, u));
}

void Distortion::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n,
                               int driveMode) noexcept
{
    const float pre = drivePreGain, post = drivePostGain, coef = dcBlockCoef;
    FloatPair dc = dcBlockState;
    for (int start = 0; start < n; start += 64)
    {
        const int count = std::min (64, n - start);
        // Both channels are shaped here before any output of this piece is written, which lets
        // input and output share buffers.
        alignas (16) float shaped[2][64];
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const FloatLanes gain = FloatLanes::fill (pre), after = FloatLanes::fill (post);
            (after * curve (FloatLanes::loadUnaligned (inL + start + i) * gain, driveMode)).store (shaped[0] + i);
            (after * curve (FloatLanes::loadUnaligned (inR + start + i) * gain, driveMode)).store (shaped[1] + i);
        }
        // 64 is a multiple of four, so only the last piece can have leftovers: n = 70 runs 64
        // samples, then 4 by lanes and 2 here.
        for (; i < count; ++i)
        {
            shaped[0][i] = post * curve (Single { inL[start + i] * pre }, driveMode).v;
            shaped[1][i] = post * curve (Single { inR[start + i] * pre }, driveMode).v;
        }
        for (i = 0; i < count; ++i)
        {
            const float yL = shaped[0][i];
            const float yR = shaped[1][i];
            // The follower depends on its previous value, so this loop goes sample by sample. It
            // moves first and is then subtracted.
            dc.left += (yL - dc.left) * coef;
            dc.right += (yR - dc.right) * coef;
            outL[start + i] = yL - dc.left;
            outR[start + i] = yR - dc.right;
        }
    }
    dcBlockState = dc;
}
