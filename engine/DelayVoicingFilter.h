#pragma once

#include "engine/FilterStates.h"

#include <cmath>

// One row per voiced delay (voicings 1..3): the filter chain in the feedback loop.
struct DelayVoicingRow
{
    float highPassHz;
    float highPassQ;
    float peakHz;
    float peakQ;
    float peakGainDb;
    float shelfHz;
    float shelfGainDb;
    float lowPassHz;
    float outputGain; // linear, on the reads
    float inputGain;  // linear, folded into stage 0
    float drive;      // saturation drive after stage 2
    int stageCount;   // 4, or 7 for a steeper low-pass
};

inline constexpr DelayVoicingRow delayVoicingTable[3] = {
    // "Mirel Slap"
    {79.708725f, 0.4530023f, 985.5589f, 0.31099805f, 10.173265f, 2456.956f, 1.5912243f, 15549.647f, 0.38408515f,
     0.31129017f, 2.3f, 4},
    // "Mirel Medium"
    {441.2802f, 0.5922486f, 601.9332f, 0.987773f, -6.4705367f, 3876.642f, -9.016566f, 22000.0f, 1.2012471f, 1.1895099f,
     3.5f, 4},
    // "Mirel Long"
    {204.55269f, 0.45f, 5000.0f, 1.7843451f, -14.034885f, 10000.0f, 3.0f, 4073.2432f, 0.81255656f, 1.0987878f, 2.8f, 7},
};

// The filter chain of a voiced delay's feedback loop, per channel: high-pass, peak and high
// shelf, a soft saturation, then one or four identical low-pass stages.
class DelayVoicingFilter
{
public:
    // Redesigns only when an argument changed; a new voicing or rate also clears the states,
    // a new tone alone keeps them so a tone sweep does not click.
    void design (int voicing, float sampleRate, float tonePercent);

    float processSample (int channel, float x) noexcept
    {
        FloatBiquad* row = stages[channel];
        float y = row[0].process (x);
        y = row[1].process (y);
        y = row[2].process (y);
        const float driven = drive * y;
        y = driven / std::sqrt (driven * driven + 1.0f) / drive;
        for (int k = 3; k < stageCount; ++k)
            y = row[k].process (y);
        return y;
    }

    void clearState() noexcept;

    FloatBiquad stages[2][7]; // row 0 left, row 1 right
    int cachedVoicing = -1;   // -1 never matches, so the first design always runs
    float cachedSampleRate = 0.0f;
    float cachedTone = -1.0f; // percent
    float outputGain = 1.0f;  // linear gain on the reads of a voiced delay
    float drive = 1.0f;
    int stageCount = 4;
};
