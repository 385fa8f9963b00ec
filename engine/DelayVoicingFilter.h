#pragma once

#include "engine/FilterStates.h"
#include "engine/Lanes.h"
#include "engine/SkewedChain.h"

#include <cmath>
#include <cstddef>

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
    { 79.708725f, 0.4530023f, 985.5589f, 0.31099805f, 10.173265f, 2456.956f, 1.5912243f, 15549.647f, 0.38408515f,
      0.31129017f, 2.3f, 4 },
    // "Mirel Medium"
    { 441.2802f, 0.5922486f, 601.9332f, 0.987773f, -6.4705367f, 3876.642f, -9.016566f, 22000.0f, 1.2012471f, 1.1895099f,
      3.5f, 4 },
    // "Mirel Long"
    { 204.55269f, 0.45f, 5000.0f, 1.7843451f, -14.034885f, 10000.0f, 3.0f, 4073.2432f, 0.81255656f, 1.0987878f, 2.8f,
      7 },
};

// One stage of both channels side by side: lane 0 left, lane 1 right; lanes 2 and 3 are idle
// (pass-through, zero state) so that one four-lane operation runs the stage for both channels.
struct alignas (16) VoicingStageLanes
{
    float b0[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float b1[4] = {};
    float b2[4] = {};
    float a1[4] = {};
    float a2[4] = {};
    float z1[4] = {};
    float z2[4] = {};
};

// The filter chain of a voiced delay's feedback loop, per channel: high-pass, peak and high
// shelf, a soft saturation, then one or four identical low-pass stages.
class DelayVoicingFilter
{
public:
    // Redesigns only when an argument changed; a new voicing or rate also clears the states,
    // a new tone alone keeps them so a tone sweep does not click.
    void design (int voicing, float sampleRate, float tonePercent);

    // One sample of one channel (0 left, 1 right).
    float processSample (int channel, float x) noexcept
    {
        return stageCount == 7 ? runChannel<7> (channel, x) : runChannel<4> (channel, x);
    }

    // One sample of both channels at once; the same arithmetic as processSample (0, xL)
    // followed by processSample (1, xR).
    void processPair (float& left, float& right) noexcept
    {
        if (stageCount == 7)
            runPair<7> (left, right);
        else
            runPair<4> (left, right);
    }

    // One channel's chain over a run of samples, its states held in locals from the first
    // sample to the last: the same arithmetic as processSample (c, x) sample by sample.
    template <int Count>
    struct ChannelChain
    {
        ChannelChain (DelayVoicingFilter& f, int channel) noexcept : filter (f), c (channel)
        {
            for (int k = 0; k < Count; ++k)
            {
                z1[k] = f.stages[k].z1[c];
                z2[k] = f.stages[k].z2[c];
            }
        }

        // Stage k of one sample, with the saturation after stage 2.
        float stage (int k, float x) noexcept
        {
            const VoicingStageLanes& s = filter.stages[k];
            float y = s.b0[c] * x + z1[k];
            z1[k] = s.b1[c] * x - s.a1[c] * y + z2[k];
            z2[k] = s.b2[c] * x - s.a2[c] * y;
            if (k == 2)
            {
                const float driven = filter.drive * y;
                y = driven / std::sqrt (driven * driven + 1.0f) / filter.drive;
            }
            return y;
        }

        float process (float x) noexcept
        {
            for (int k = 0; k < Count; ++k)
                x = stage (k, x);
            return x;
        }

        void store() noexcept
        {
            for (int k = 0; k < Count; ++k)
            {
                filter.stages[k].z1[c] = z1[k];
                filter.stages[k].z2[c] = z2[k];
            }
        }

        DelayVoicingFilter& filter;
        int c;
        float z1[static_cast<size_t> (Count)], z2[static_cast<size_t> (Count)];
    };

    // Both channels' chains side by side over a run, likewise; the same arithmetic as
    // processPair sample by sample.
    template <int Count>
    struct PairChain
    {
        explicit PairChain (DelayVoicingFilter& f) noexcept : filter (f)
        {
            for (int k = 0; k < Count; ++k)
            {
                z1[k] = FloatLanes::load (f.stages[k].z1);
                z2[k] = FloatLanes::load (f.stages[k].z2);
            }
        }

        // Stage k of one sample of both channels (lanes 0 and 1), with the saturation after stage 2.
        FloatLanes stage (int k, FloatLanes x) noexcept
        {
            const VoicingStageLanes& s = filter.stages[k];
            FloatLanes y = FloatLanes::load (s.b0) * x + z1[k];
            z1[k] = FloatLanes::load (s.b1) * x - FloatLanes::load (s.a1) * y + z2[k];
            z2[k] = FloatLanes::load (s.b2) * x - FloatLanes::load (s.a2) * y;
            if (k == 2)
            {
                const FloatLanes d = FloatLanes::load (filter.driveLanes);
                const FloatLanes driven = d * y;
                y = driven / sqrt (driven * driven + FloatLanes::set (1.0f, 1.0f, 1.0f, 1.0f)) / d;
            }
            return y;
        }

        void process (float& left, float& right) noexcept
        {
            FloatLanes y = FloatLanes::set (left, right, 0.0f, 0.0f);
            for (int k = 0; k < Count; ++k)
                y = stage (k, y);
            left = y.first();
            right = y.second();
        }

        void store() noexcept
        {
            for (int k = 0; k < Count; ++k)
            {
                z1[k].store (filter.stages[k].z1);
                z2[k].store (filter.stages[k].z2);
            }
        }

        DelayVoicingFilter& filter;
        FloatLanes z1[static_cast<size_t> (Count)], z2[static_cast<size_t> (Count)];
    };

    void clearState() noexcept;

    // Stage k of one channel as a single biquad.
    FloatBiquad stage (int channel, int k) const noexcept;

    VoicingStageLanes stages[7]; // both channels of each stage
    int cachedVoicing = -1;      // -1 never matches, so the first design always runs
    float cachedSampleRate = 0.0f;
    float cachedTone = -1.0f; // percent
    float outputGain = 1.0f;  // linear gain on the reads of a voiced delay
    float drive = 1.0f;
    int stageCount = 4;
    // drive for both channels; the idle lanes carry 0 and a drive of 1, so they stay finite.
    alignas (16) float driveLanes[4] = { 1.0f, 1.0f, 1.0f, 1.0f };

private:
    template <int Count>
    float runChannel (int c, float x) noexcept
    {
        ChannelChain<Count> chain (*this, c);
        const float y = chain.process (x);
        chain.store();
        return y;
    }

    template <int Count>
    void runPair (float& left, float& right) noexcept
    {
        PairChain<Count> chain (*this);
        chain.process (left, right);
        chain.store();
    }
};
