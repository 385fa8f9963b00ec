/*
 * Turns a voicing number, a sample rate and a tone into the biquad coefficients and gains that the
 * per-sample chains in the header read. The helpers each compute one normalised biquad; design
 * picks a table row, bends it by the tone for voicing 1, and writes the same coefficients to the
 * left and right lanes of every stage in use. The filter memory sits beside the coefficients in
 * the stages, so a redesign can replace one and keep the other.
 */
#include "DelayVoicingFilter.h"

#include "engine/ExactCompare.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831853071795864769f;

// Butterworth-like stages use 1.414 rather than the exact root of two.
constexpr float shelfAndLowPassDivisor = 1.414f;

// One biquad already divided by its a0. The helpers fill it by position, so the field order
// matters, and the chains subtract a1 and a2, which fixes their signs.
struct Coefficients
{
    float b0, b1, b2, a1, a2;
};

float omegaFor (float cornerHz, float sampleRate) noexcept
{
    // Capping the corner at 0.45 of the rate keeps the angle below pi, so the sine and alpha stay
    // positive. At 44100 Hz the 22000 Hz low-pass of voicing 2 is designed at 19845 Hz.
    const float f = std::min (cornerHz, 0.45f * sampleRate);
    return twoPi * f / sampleRate;
}

Coefficients highPass (float cornerHz, float q, float sampleRate) noexcept
{
    const float w = omegaFor (cornerHz, sampleRate);
    const float cosW = std::cos (w);
    const float alpha = std::sin (w) / (2.0f * q);
    const float a0 = 1.0f + alpha;
    const float b0 = (1.0f + cosW) / 2.0f / a0;
    // The numerator sums to zero (b0 - 2 b0 + b0), so a constant offset does not pass round the
    // feedback loop.
    return { b0, -(1.0f + cosW) / a0, b0, -2.0f * cosW / a0, (1.0f - alpha) / a0 };
}

Coefficients peak (float centreHz, float q, float gainDb, float sampleRate) noexcept
{
    const float w = omegaFor (centreHz, sampleRate);
    const float cosW = std::cos (w);
    const float alpha = std::sin (w) / (2.0f * q);
    // Half the decibels: the gain at the centre is alpha * a over alpha / a, which is a squared,
    // hence the 40.
    const float a = std::pow (10.0f, gainDb / 40.0f);
    const float a0 = 1.0f + alpha / a;
    const float b1 = -2.0f * cosW / a0;
    return { (1.0f + alpha * a) / a0, b1, (1.0f - alpha * a) / a0, b1, (1.0f - alpha / a) / a0 };
}

Coefficients highShelf (float cornerHz, float gainDb, float sampleRate) noexcept
{
    const float w = omegaFor (cornerHz, sampleRate);
    const float cosW = std::cos (w);
    const float alpha = std::sin (w) / shelfAndLowPassDivisor;
    // At 0 dB a is 1 and numerator and denominator become equal, so the shelf passes its input
    // unchanged.
    const float a = std::pow (10.0f, gainDb / 40.0f);
    const float twoRootAAlpha = 2.0f * std::sqrt (a) * alpha;
    const float a0 = (a + 1.0f) - (a - 1.0f) * cosW + twoRootAAlpha;
    return { a * ((a + 1.0f) + (a - 1.0f) * cosW + twoRootAAlpha) / a0,
             -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cosW) / a0,
             a * ((a + 1.0f) + (a - 1.0f) * cosW - twoRootAAlpha) / a0, 2.0f * ((a - 1.0f) - (a + 1.0f) * cosW) / a0,
             ((a + 1.0f) - (a - 1.0f) * cosW - twoRootAAlpha) / a0 };
}

Coefficients lowPass (float cornerHz, float sampleRate) noexcept
{
    const float w = omegaFor (cornerHz, sampleRate);
    const float cosW = std::cos (w);
    const float alpha = std::sin (w) / shelfAndLowPassDivisor;
    const float a0 = 1.0f + alpha;
    const float b0 = (1.0f - cosW) / 2.0f / a0;
    // Gain at 0 Hz is exactly one by design, so stacking four of these leaves the lows alone while
    // the loss at the corner adds up from about 3 to 12 dB.
    return { b0, (1.0f - cosW) / a0, b0, -2.0f * cosW / a0, (1.0f - alpha) / a0 };
}

void assign (VoicingStageLanes& stage, int channel, const Coefficients& c) noexcept
{
    stage.b0[channel] = c.b0;
    stage.b1[channel] = c.b1;
    stage.b2[channel] = c.b2;
    stage.a1[channel] = c.a1;
    stage.a2[channel] = c.a2;
}
} // namespace

void DelayVoicingFilter::design (int voicing, float sampleRate, float tonePercent)
{
    // The cache holds the exact inputs of the last design.
    if (voicing == cachedVoicing && exactlyEqual (sampleRate, cachedSampleRate)
        && exactlyEqual (tonePercent, cachedTone))
        return;

    // Must be worked out before the cache is overwritten. Voicing 0 is cached too, so going 2, 0,
    // 2 counts as a restart and the chain comes back with cleared states.
    const bool restart = voicing != cachedVoicing || ! exactlyEqual (sampleRate, cachedSampleRate);
    cachedVoicing = voicing;
    cachedSampleRate = sampleRate;
    cachedTone = tonePercent;

    // Voicing 0 runs without the chain; anything else outside the table is not a voicing.
    if (voicing < 1 || voicing > 3)
        return;

    const DelayVoicingRow& row = delayVoicingTable[voicing - 1];
    stageCount = voicing == 3 ? 7 : 4;
    outputGain = row.outputGain;
    drive = row.drive;
    driveLanes[0] = driveLanes[1] = drive;

    float shelfDb = row.shelfGainDb;
    float lowPassHz = row.lowPassHz;
    float compensation = 1.0f;

    if (voicing == 1)
    {
        // Below the centre the tone darkens towards a -7 dB shelf and a 2600 Hz low-pass;
        // above it opens towards +3 dB and 20 kHz, taking the added level off the input and
        // giving it back on the output so the loop gain hardly moves.
        const float tone = tonePercent >= 0.0f ? std::min (tonePercent, 100.0f) : 0.0f;
        // Both halves meet the table row at 50: r approaches 1 from below and t is 0 there, so the
        // sweep has no step.
        if (tone < 50.0f)
        {
            const float r = tone / 50.0f;
            shelfDb = (shelfDb + 7.0f) * r - 7.0f;
            // Interpolates by ratio, not by difference: tone 25 gives r = 0.5 and about 6358 Hz,
            // with the shelf at about -2.7 dB.
            lowPassHz = 2600.0f * std::pow (lowPassHz / 2600.0f, r);
        }
        else
        {
            const float t = (tone - 50.0f) / 50.0f;
            const float opened = shelfDb + (3.0f - shelfDb) * t;
            lowPassHz = lowPassHz * std::pow (20000.0f / lowPassHz, t);
            // Needs the old and the new shelf gain, so shelfDb is replaced last. At tone 100 the
            // shelf rises by about 1.41 dB and compensation is about 0.849.
            compensation = std::pow (10.0f, -((opened - shelfDb) + 0.01f * t) / 20.0f);
            outputGain = row.outputGain / compensation;
            shelfDb = opened;
        }
    }

    const Coefficients hp = highPass (row.highPassHz, row.highPassQ, sampleRate);
    const Coefficients pk = peak (row.peakHz, row.peakQ, row.peakGainDb, sampleRate);
    const Coefficients hs = highShelf (row.shelfHz, shelfDb, sampleRate);
    const Coefficients lp = lowPass (lowPassHz, sampleRate);
    const float inputScale = row.inputGain * compensation;

    for (int channel = 0; channel < 2; ++channel)
    {
        assign (stages[0], channel, hp);
        // Scaling the three feed-forward terms scales the whole stage without moving its poles.
        // The gain has to come before the saturation, whose effect depends on level.
        stages[0].b0[channel] *= inputScale;
        stages[0].b1[channel] *= inputScale;
        stages[0].b2[channel] *= inputScale;
        assign (stages[1], channel, pk);
        assign (stages[2], channel, hs);
        for (int k = 3; k < stageCount; ++k)
            assign (stages[k], channel, lp);
    }

    if (restart)
        clearState();
}

void DelayVoicingFilter::clearState() noexcept
{
    // Covers all seven stages, not just those in use, so no old state waits in stages 4 to 6 for a
    // longer chain.
    for (auto& stage : stages)
        for (int c = 0; c < 4; ++c)
            stage.z1[c] = stage.z2[c] = 0.0f;
}

// Returns a copy, so running it does not advance this filter. The saturation that follows stage 2
// is not part of it.
FloatBiquad DelayVoicingFilter::stage (int channel, int k) const noexcept
{
    const VoicingStageLanes& s = stages[k];
    FloatBiquad b;
    b.b0 = s.b0[channel];
    b.b1 = s.b1[channel];
    b.b2 = s.b2[channel];
    b.a1 = s.a1[channel];
    b.a2 = s.a2[channel];
    b.z1 = s.z1[channel];
    b.z2 = s.z2[channel];
    return b;
}
