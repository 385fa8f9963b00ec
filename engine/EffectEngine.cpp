/*
 * Renders stereo audio in place through a graph of effect modules joined by a cable mask.
 * prepareToPlay sizes the modules for a sample rate and brings the gains to their targets, update
 * takes in a parameter snapshot, and render then works through a block chunk by chunk. For a
 * chunk, glideChunk first writes the smoothed values per sample into shared tables, renderNodes
 * walks the modules in routing order and leaves the wet sum, and render ducks, fades and blends
 * that with the dry input. Smoothers, tail countdowns and the routing fade carry over from chunk
 * to chunk, so chunks must be rendered in order and once. Until prepareToPlay has run, render
 * leaves the buffers alone.
 */
#include "engine/EffectEngine.h"

#include "engine/ExactCompare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// One step of a one-pole glide, covering a fixed share of the remaining distance: from 0 toward 1
// with coefficient 0.25 it gives 0.25, then 0.4375.
inline float smoothToward (float value, float target, float coefficient) noexcept
{
    return value + (target - value) * coefficient;
}

// The same test as std::isfinite, in a form that a loop of it vectorises.
inline float finiteOrZero (float x) noexcept { return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f; }

// A glide whose next step leaves it where it is stays there: the step depends on nothing else.
inline bool settled (float value, float target, float coefficient) noexcept
{
    // Rounding can stop a glide slightly short of its target, so the test is whether the step
    // still changes the bits, not whether the target was reached. A settled value can fill a whole
    // chunk with the same result the loop would give.
    return sameBits (smoothToward (value, target, coefficient), value);
}

inline void fill (float* out, float value, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = value;
}

// The sample loops of the frame over the chunk buffers, kept apart with restrict pointers so
// that each one vectorises.

// in = 0 + source: the first term of a sum, as adding it to zeros gives it.
void startValues (int n, const float* __restrict sourceL, const float* __restrict sourceR, float* __restrict inL,
                  float* __restrict inR) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // The addition is not a no-op: it turns -0 into +0, so the sum has the same bits as one
        // accumulated into a cleared buffer, while whatever the buffer held before does not
        // matter.
        inL[i] = 0.0f + sourceL[i];
        inR[i] = 0.0f + sourceR[i];
    }
}

// in += source.
void addValues (int n, const float* __restrict sourceL, const float* __restrict sourceR, float* __restrict inL,
                float* __restrict inR) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        inL[i] += sourceL[i];
        inR[i] += sourceR[i];
    }
}

// active |= the source's activity.
void addActivity (int n, const uint32_t* __restrict sourceActive, uint32_t* __restrict active) noexcept
{
    for (int i = 0; i < n; ++i)
        active[i] |= sourceActive[i];
}

// NaN fails the comparison and infinity exceeds the maximum, so both count as overflow. The loop
// collects a flag instead of returning early, which keeps it free of branches out; an empty range
// counts as finite.
bool allFinite (int n, const float* __restrict left, const float* __restrict right) noexcept
{
    uint32_t overflow = 0;
    for (int i = 0; i < n; ++i)
        overflow |= std::abs (left[i]) <= std::numeric_limits<float>::max()
                            && std::abs (right[i]) <= std::numeric_limits<float>::max()
                        ? 0u
                        : 1u;
    return overflow == 0;
}

// wet += source where the source is active.
// First: the sum starts here, from zeros.
template <bool First>
void addActiveSource (int n, const float* __restrict sourceL, const float* __restrict sourceR,
                      const uint32_t* __restrict sourceActive, float* __restrict wetL, float* __restrict wetR) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const bool on = sourceActive[i] != 0;
        const float l = sourceL[i];
        const float r = sourceR[i];
        // An inactive sample is replaced by 0, not multiplied by 0, because a NaN or infinity
        // times 0 would still put NaN into the sum. With First set, the old contents of wet are
        // ignored, so the caller need not clear it.
        wetL[i] = (First ? 0.0f : wetL[i]) + (on ? l : 0.0f);
        wetR[i] = (First ? 0.0f : wetR[i]) + (on ? r : 0.0f);
    }
}

// An inline module's output: its processed and its dry signal balanced by the amount.
void mixInline (int n, const float* __restrict level, const float* __restrict amount, const float* __restrict inL,
                const float* __restrict inR, const uint32_t* __restrict inActive, const float* __restrict yL,
                const float* __restrict yR, float* __restrict outL, float* __restrict outR,
                uint32_t* __restrict active) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // A sample counts as active once a module has a share in it or its input was already
        // active; inactive samples are left out of the wet sum at the output.
        active[i] = inActive[i] | (amount[i] > 1e-6f ? 1u : 0u);
        // With amount 0.25 a quarter of the processed signal meets three quarters of the input,
        // and the level scales both together.
        outL[i] = level[i] * (amount[i] * yL[i] + (1.0f - amount[i]) * inL[i]);
        outR[i] = level[i] * (amount[i] * yR[i] + (1.0f - amount[i]) * inR[i]);
    }
}

// A send module's dry part, the input that the module gets (gain g times feedScale, where a
// scale of 1 changes nothing) and whether that input reloads the tail.
void splitSend (int n, const float* __restrict level, const float* __restrict amount, const float* __restrict insert,
                const float* __restrict on, const float* __restrict g, float feedScale, const float* __restrict inL,
                const float* __restrict inR, const uint32_t* __restrict inActive, float* __restrict outL,
                float* __restrict outR, uint32_t* __restrict active, float* __restrict uL, float* __restrict uR,
                uint32_t* __restrict loud, float* __restrict wetGain) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // With on at 0 this is just the insert gain, so an inserted module that is off passes its
        // input at unity whatever its level. With insert 1, on 1, amount 0.3 and level 0.5 it is
        // 0.7 * 1 * 0.5 = 0.35. With insert at 0 there is no dry part.
        const float dryGain = (1.0f - on[i] * amount[i]) * insert[i] * (1.0f + (level[i] - 1.0f) * on[i]);
        outL[i] = dryGain * inL[i];
        outR[i] = dryGain * inR[i];
        active[i] = inActive[i] | (insert[i] > 1e-6f ? 1u : 0u);

        const float gain = g[i] * feedScale;
        // The feed scales what the module receives and not the dry part above, so a lower feed
        // gives a quieter effect under an unchanged dry signal.
        uL[i] = inL[i] * gain;
        uR[i] = inR[i] * gain;
        loud[i] = std::max (std::abs (uL[i]), std::abs (uR[i])) > 1e-12f ? 1u : 0u;
        // The on glide is absent here: a module switched off loses its input, but a tail that is
        // still running keeps its level.
        wetGain[i] = level[i] * amount[i];
    }
}

// A send module's output where it ran: its wet signal on top of the dry part.
void addSendOutput (int n, const float* __restrict wetGain, const float* __restrict yL, const float* __restrict yR,
                    float* __restrict outL, float* __restrict outR, uint32_t* __restrict active) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        outL[i] = wetGain[i] * yL[i] + outL[i];
        outR[i] = wetGain[i] * yR[i] + outR[i];
        // A sample where the module ran is active even if the dry part and the input were not, so
        // that a tail reaches the wet sum with the insert off.
        active[i] = 1u;
    }
}

// Send modules keep a tail countdown and can be skipped; the filter and the distortion work inline
// and run over the whole range while they are on.
constexpr bool isSendModule (int m) noexcept { return m != filterModule && m != distortionModule; }
} // namespace

EffectEngine::EffectEngine() = default;

// The order matters: the modules are prepared for the rate first, the cable mask and the cleared
// state follow, update then derives the values that depend on the rate, and the smoothers are set
// last from the parameters that update has checked. A bad rate is ignored once there is a
// preparation to keep; before that, the engine prepares with the rate it already holds.
void EffectEngine::prepareToPlay (double newSampleRate)
{
    const bool usable = newSampleRate > 0.0 && std::isfinite (newSampleRate);
    if (! usable && prepared)
        return; // keep the previous preparation

    sampleRate = usable ? static_cast<float> (newSampleRate) : sampleRate;

    filter.prepare (sampleRate);
    delays.prepare (sampleRate);
    doubler.prepare (sampleRate);
    reverb.prepare (sampleRate);
    distortion.prepare (sampleRate);

    if (maskChangePending)
    {
        // A waiting mask is taken over at once, without the fade that render would give it, since
        // the modules' signal memory is cleared below anyway.
        currentMask = pendingMask;
        maskChangePending = false;
    }
    routingFade = 1.0f;

    applyCableMask();
    reset();

    // The current parameters go through update again because coefficients, delay times and tail
    // lengths depend on the new rate. The tempo becomes 120 until a later update brings another
    // one in range.
    const auto last = params;
    update (&last, 120.0f);

    // These smoothers start at their targets, so the first block does not glide in from stale
    // values.
    for (int m = 0; m < moduleCount; ++m)
    {
        amountSmoothed[m] = params.amount[m];
        levelSmoothed[m] = params.level[m];
        insertSmoothed[m] = params.insertOn[m] ? 1.0f : 0.0f;
        onSmoothed[m] = params.moduleOn[m] ? 1.0f : 0.0f;
    }
    mixSmoothed = params.mix;
    // Decibels to linear gain, with 0.05 standing for the division by 20: 6 dB gives 10^0.3, about
    // 1.995.
    inputGainSmoothed = std::pow (10.0f, params.inputDb * 0.05f);
    outputGainSmoothed = std::pow (10.0f, params.outputDb * 0.05f);
    returnSmoothed = params.returnMode ? 1.0f : 0.0f;

    prepared = true;
}

// Clears the modules and the ducker but leaves parameters, routing and gain smoothers as they are.
void EffectEngine::reset()
{
    delays.reset();
    doubler.reset();
    reverb.reset();
    filter.reset();
    distortion.reset();

    // At a countdown of 0 a send module does not run until its input rises above the loudness
    // threshold.
    std::fill (std::begin (tailCountdown), std::end (tailCountdown), int64_t { 0 });
    duckEnvelope = 0.0f;
    duckGainSmoothed = 1.0f;
}

// Rebuilds the tables that renderNodes reads, so currentMask must be set first. Within a block it
// may be called only between two renderNodes calls, never during one.
void EffectEngine::applyCableMask() noexcept { routing = deriveRoutingTables (currentMask); }

// Must not be given a null snapshot. The modules are updated from the checked copy in params, and
// the tail lengths are copied once the module concerned has worked them out.
void EffectEngine::update (const ParameterSnapshot* snapshot, float tempo)
{
    auto next = *snapshot;
    // A non-finite level becomes unity instead of a range end, because clamp would let NaN through
    // and NaN would then stay in the level smoother for good.
    for (auto& level : next.level)
        level = std::isfinite (level) ? std::clamp (level, 0.0f, 1.9952623f) : 1.0f;
    params = next;

    delays.updateVoicing (params, sampleRate);
    reverb.update (params, sampleRate);

    // A tempo outside 20 to 400, or a non-finite one, keeps the last good value. This has to come
    // before updateTimes, which takes bpm.
    if (std::isfinite (tempo) && tempo >= 20.0f && tempo <= 400.0f)
        bpm = tempo;

    delays.updateTimes (params, bpm, sampleRate);
    // A new length takes effect when loud input next reloads the countdown; a tail already running
    // out keeps the count it has.
    tailLength[delay1Module] = delays.tailLength[0];
    tailLength[delay2Module] = delays.tailLength[1];
    tailLength[reverbModule] = reverb.tailLength;
    filter.updateLegacy (params, sampleRate);
    distortion.update (params);
    delays.updateFeedbackFilters (sampleRate);
    doubler.update (params, sampleRate);
    tailLength[doublingModule] = doubler.tailLength;

    // The exponentials are worked out again only when the rate or the recovery time changes;
    // duckKnown forces the first calculation.
    if (! duckKnown || ! sameBits (duckRate, sampleRate) || ! sameBits (duckRecovery, params.duckRecoveryMs))
    {
        duckKnown = true;
        duckRate = sampleRate;
        duckRecovery = params.duckRecoveryMs;
        // The attack has a time constant of 10 ms: at 48000 Hz that is 480 samples and a
        // coefficient of about 0.00208. A recovery of 200 ms spans 9600 samples and gives about
        // 0.000104.
        duckAttackCoef = 1.0f - std::exp (-1.0f / (sampleRate * 0.01f));
        duckReleaseCoef = 1.0f - std::exp (-1.0f / (params.duckRecoveryMs * sampleRate * 0.001f));
    }
}

// What a block's samples glide toward, and the flags that hold for the whole block.
struct EffectEngine::BlockTargets
{
    // a10 is the per-sample coefficient of the 10 ms glides and a40 that of the 40 ms delay-time
    // glide; fadeStep is a linear step, not a coefficient.
    float a10, fadeStep;
    double a40;
    float inputTarget, outputTarget, mixTarget, returnTarget, bypassTarget, duckDepth;
    bool returnMode, silentWhenBypassed;
    double delayTarget[2];
    float levelTarget[moduleCount], amountTarget[moduleCount], insertTarget[moduleCount], onTarget[moduleCount];
    // Scales the input of the delay modules; it stays 1 for the others.
    float feedGain[moduleCount];
    bool moduleOn[moduleCount], insertOn[moduleCount];
};

// Advances the smoothers by n samples and writes their values into glides, so it must run exactly
// once per chunk and before renderNodes. Returns the sample from which the new cable mask applies,
// or n if the routing does not change in this chunk.
int EffectEngine::glideChunk (const float* left, const float* right, int n, const BlockTargets& t) noexcept
{
    ChunkGlides& g = glides;
    for (int i = 0; i < n; ++i)
    {
        // Non-finite input is dropped here, before it can enter the level follower or the modules'
        // memories, where it would outlast the sample.
        g.x[0][i] = finiteOrZero (left[i]);
        g.x[1][i] = finiteOrZero (right[i]);
    }

    // Routing fade of the wet signal; the new routing starts where the fade reaches 0.
    int swapAt = n;
    if (! maskChangePending && exactlyEqual (routingFade, 1.0f))
    {
        fill (g.fade, 1.0f, n); // at its top the fade stays there
    }
    else
    {
        float fade = routingFade;
        for (int i = 0; i < n; ++i)
        {
            // The fade falls while a mask is waiting and rises otherwise. A change that comes in
            // during a rise turns the fade round from its present value, without a jump.
            if (maskChangePending)
            {
                fade = std::max (fade - t.fadeStep, 0.0f);
                if (exactlyEqual (fade, 0.0f))
                {
                    // The swap falls on the sample whose fade is exactly 0, so the wet signal is
                    // silent where the routing changes; the rise begins one sample later. The
                    // tables themselves are rebuilt by render, once the samples before swapAt are
                    // done.
                    currentMask = pendingMask;
                    maskChangePending = false;
                    swapAt = i;
                }
            }
            else
            {
                fade = std::min (fade + t.fadeStep, 1.0f);
            }
            g.fade[i] = fade;
        }
        routingFade = fade;
    }

    // The gain smoothers, all at once: most of the time every one of them sits at its fixed point.
    const float a10 = t.a10;
    bool allSettled = settled (inputGainSmoothed, t.inputTarget, a10)
                      && settled (outputGainSmoothed, t.outputTarget, a10) && settled (mixSmoothed, t.mixTarget, a10)
                      && settled (returnSmoothed, t.returnTarget, a10) && settled (bypassSmoothed, t.bypassTarget, a10);
    // Ends at the first gain that still moves, since one is enough to need the loop below.
    for (int m = 0; m < moduleCount && allSettled; ++m)
        allSettled =
            settled (levelSmoothed[m], t.levelTarget[m], a10) && settled (amountSmoothed[m], t.amountTarget[m], a10);

    if (allSettled)
    {
        fill (g.inputGain, inputGainSmoothed, n);
        fill (g.outputGain, outputGainSmoothed, n);
        fill (g.mix, mixSmoothed, n);
        fill (g.returnGain, returnSmoothed, n);
        fill (g.bypass, bypassSmoothed, n);
        for (int m = 0; m < moduleCount; ++m)
        {
            fill (g.level[m], levelSmoothed[m], n);
            fill (g.amount[m], amountSmoothed[m], n);
        }
    }
    else
    {
        float inputGain = inputGainSmoothed, outputGain = outputGainSmoothed, mixGain = mixSmoothed;
        float returnGain = returnSmoothed, bypassGain = bypassSmoothed;
        float level[moduleCount], amount[moduleCount];
        for (int m = 0; m < moduleCount; ++m)
        {
            level[m] = levelSmoothed[m];
            amount[m] = amountSmoothed[m];
        }
        for (int i = 0; i < n; ++i)
        {
            // A table entry is the value after that sample's step, so the last entry is also the
            // state that the next chunk continues from.
            g.inputGain[i] = inputGain = smoothToward (inputGain, t.inputTarget, a10);
            g.outputGain[i] = outputGain = smoothToward (outputGain, t.outputTarget, a10);
            g.mix[i] = mixGain = smoothToward (mixGain, t.mixTarget, a10);
            g.returnGain[i] = returnGain = smoothToward (returnGain, t.returnTarget, a10);
            g.bypass[i] = bypassGain = smoothToward (bypassGain, t.bypassTarget, a10);
            for (int m = 0; m < moduleCount; ++m)
            {
                g.level[m][i] = level[m] = smoothToward (level[m], t.levelTarget[m], a10);
                g.amount[m][i] = amount[m] = smoothToward (amount[m], t.amountTarget[m], a10);
            }
        }
        inputGainSmoothed = inputGain;
        outputGainSmoothed = outputGain;
        mixSmoothed = mixGain;
        returnSmoothed = returnGain;
        bypassSmoothed = bypassGain;
        for (int m = 0; m < moduleCount; ++m)
        {
            levelSmoothed[m] = level[m];
            amountSmoothed[m] = amount[m];
        }
    }

    for (int k = 0; k < 2; ++k)
    {
        double time = delayTimeSmoothed[k];
        // The two delay times settle independently of each other and of the gains. They glide in
        // double precision, so the float helper does not fit here.
        if (sameBits (time + (t.delayTarget[k] - time) * t.a40, time))
        {
            for (int i = 0; i < n; ++i)
                g.delayTime[k][i] = time;
            continue;
        }
        for (int i = 0; i < n; ++i)
            g.delayTime[k][i] = time += (t.delayTarget[k] - time) * t.a40;
        delayTimeSmoothed[k] = time;
    }

    // Two recursions that run whatever the routing, side by side so that their steps overlap:
    // the doubler LFO and the ducker's level follower.
    {
        // The LFO advances even while the doubler is skipped, so its phase depends on elapsed
        // samples and not on when the module last ran.
        float s = doubler.lfoPhasor[0], c = doubler.lfoPhasor[1];
        int counter = doubler.lfoRenormCounter;
        float envelope = duckEnvelope;
        const float attack = duckAttackCoef, release = duckReleaseCoef;
        for (int i = 0; i < n; ++i)
        {
            Doubler::rotate (s, c, counter, doubler.lfoIncrement);
            g.lfo[0][i] = s;
            g.lfo[1][i] = c;

            // The follower hears the louder channel after the input gain, but before bypass,
            // cables and modules.
            const float inputLevel = std::max (std::abs (g.x[0][i]), std::abs (g.x[1][i])) * g.inputGain[i];
            // Rises with the attack coefficient and falls with the release one: at envelope 0.5,
            // input level 1 and a coefficient of 0.002 the next value is 0.501.
            envelope += (inputLevel > envelope ? attack : release) * (inputLevel - envelope);
            g.duckEnvelope[i] = envelope;
        }
        doubler.lfoPhasor[0] = s;
        doubler.lfoPhasor[1] = c;
        doubler.lfoRenormCounter = counter;
        duckEnvelope = envelope;
    }

    return swapAt;
}

// Processes samples begin to end of the chunk. The pointers refer to the start of the chunk and
// are offset here together with the glide tables, so a stretch that starts late still reads its
// own samples' glides. Send modules pass the same buffers as input and output.
void EffectEngine::runModule (int m, const float* inL, const float* inR, float* outL, float* outR, int begin,
                              int end) noexcept
{
    const int n = end - begin;
    switch (m)
    {
        case delay1Module:
        case delay2Module:
            // The module index also selects the row of glides.delayTime, which has two, so the
            // delay modules must keep the indexes 0 and 1.
            delays.processBlock (m, inL + begin, inR + begin, outL + begin, outR + begin, glides.delayTime[m] + begin,
                                 n, params, sampleRate);
            break;
        case reverbModule:
            reverb.processBlock (inL + begin, inR + begin, outL + begin, outR + begin, n, params);
            break;
        case filterModule:
            filter.processBlock (inL + begin, inR + begin, outL + begin, outR + begin, n, params);
            break;
        case distortionModule:
            distortion.processBlock (inL + begin, inR + begin, outL + begin, outR + begin, n, params.driveMode);
            break;
        case doublingModule:
        default:
            doubler.processBlock (inL + begin, inR + begin, outL + begin, outR + begin, glides.lfo[0] + begin,
                                  glides.lfo[1] + begin, n, params, sampleRate);
            break;
    }
}

// Expects the summed input in nodes.in. It glides the insert and on gains, splits off the dry
// part, decides from the tail countdown which samples the module must process, runs it over those
// and adds the result to the dry part.
void EffectEngine::runSendModule (int m, const uint32_t* inActive, int begin, int end, const BlockTargets& t) noexcept
{
    ChunkNodes& c = nodes;
    const float a10 = t.a10;
    const float* const level = glides.level[m];
    const float* const amount = glides.amount[m];
    float* const outL = c.out[m][0];
    float* const outR = c.out[m][1];
    uint32_t* const active = c.active[m];
    // The module's own input goes into the y buffers, which the module then turns into its output.
    float* const uL = c.y[0];
    float* const uR = c.y[1];

    // Insert and on glides: each snaps to its target once within 1e-4 of it.
    const float insertTarget = t.insertTarget[m], onTarget = t.onTarget[m];
    {
        float insert = insertSmoothed[m], on = onSmoothed[m];
        const auto step = [a10] (float value, float target) noexcept
        {
            value = smoothToward (value, target, a10);
            // The snap lets the glide reach exactly 0 or 1, which a plain one-pole may never do;
            // sendModuleIdle relies on an exact 0.
            return std::abs (value - target) < 1e-4f ? target : value;
        };
        // Both glides must be at rest for the fill; if either moves, the loop steps the two
        // together.
        if (sameBits (step (insert, insertTarget), insert) && sameBits (step (on, onTarget), on))
        {
            fill (c.insert + begin, insert, end - begin);
            fill (c.on + begin, on, end - begin);
        }
        else
        {
            for (int i = begin; i < end; ++i)
            {
                c.insert[i] = insert = step (insert, insertTarget);
                c.on[i] = on = step (on, onTarget);
            }
        }
        insertSmoothed[m] = insert;
        onSmoothed[m] = on;
    }

    // The module's input gain: the on glide for an insert, else the on switch; the delays'
    // feed on top.
    const float* g = c.on + begin;
    // Without the insert, the input is switched hard by moduleOn, so turning the module off cuts
    // its feed at once while its tail rings out.
    if (! t.insertOn[m])
    {
        fill (c.g + begin, onTarget, end - begin);
        g = c.g + begin;
    }
    const float feedScale = m == delay1Module || m == delay2Module ? t.feedGain[m] : 1.0f;
    splitSend (end - begin, level + begin, amount + begin, c.insert + begin, c.on + begin, g, feedScale,
               c.in[0] + begin, c.in[1] + begin, inActive + begin, outL + begin, outR + begin, active + begin,
               uL + begin, uR + begin, c.loud + begin, c.wetGain + begin);

    // The tail: input above the threshold reloads it, each sample that runs uses one up.
    // Mostly the input is either loud throughout the chunk or quiet throughout.
    int64_t countdown = tailCountdown[m];
    const int64_t reload = tailLength[m];
    const int n = end - begin;
    int loudCount = 0;
    for (int i = begin; i < end; ++i)
        loudCount += static_cast<int> (c.loud[i]);
    int ran = 0;
    // Quiet input uses up what is left: a countdown of 100 with n = 64 runs all 64 samples and
    // leaves 36, and a countdown of 10 runs the first 10. Loud input with no tail length runs
    // nothing, just as the sample loop below would have it.
    if (loudCount == 0 || (loudCount == n && reload <= 0))
    {
        ran = static_cast<int> (std::clamp (loudCount == 0 ? countdown : reload, int64_t { 0 }, int64_t { n }));
        countdown = loudCount == 0 ? countdown - ran : reload;
        for (int i = begin; i < end; ++i)
            c.runs[i] = i - begin < ran ? 1u : 0u;
    }
    else if (loudCount == n)
    {
        ran = n;
        // Every sample reloads and then uses one up, so after the last one the count is one below
        // the full length.
        countdown = reload - 1;
        for (int i = begin; i < end; ++i)
            c.runs[i] = 1u;
    }
    else
    {
        // The reload comes before the test, so a loud sample itself runs and counts. With a reload
        // of 3 and only the first of five samples loud, samples 0 to 2 run and 3 and 4 do not.
        for (int i = begin; i < end; ++i)
        {
            if (c.loud[i] != 0)
                countdown = reload;
            const bool runs = countdown > 0;
            countdown -= runs ? 1 : 0;
            c.runs[i] = runs ? 1u : 0u;
            ran += runs ? 1 : 0;
        }
    }
    tailCountdown[m] = countdown;

    // splitSend has already written the dry part and its activity, so there is nothing to add when
    // the module does not run.
    if (ran == 0)
    {
        if (m == doublingModule)
            doubler.markIdle();
        return;
    }

    // The module runs over each stretch of samples that it does not skip.
    if (ran == n)
    {
        runModule (m, uL, uR, uL, uR, begin, end);
        addSendOutput (n, c.wetGain + begin, uL + begin, uR + begin, outL + begin, outR + begin, active + begin);
        return;
    }
    // Runs of 1 1 0 0 1 become the stretches 0 to 2 and 4 to 5, ends excluded. Between them the
    // output keeps the dry part alone.
    for (int i = begin; i < end;)
    {
        if (c.runs[i] == 0)
        {
            if (m == doublingModule)
                doubler.markIdle();
            while (i < end && c.runs[i] == 0)
                ++i;
            continue;
        }
        int j = i;
        while (j < end && c.runs[j] != 0)
            ++j;
        runModule (m, uL, uR, uL, uR, i, j);
        addSendOutput (j - i, c.wetGain + i, uL + i, uR + i, outL + i, outR + i, active + i);
        i = j;
    }
}

// The amounts must be finite because on * amount would be NaN for 0 times infinity. The level
// needs no such test, since update replaces non-finite levels.
bool EffectEngine::sendModuleIdle (int m, const BlockTargets& t) const noexcept
{
    // Then its dry gain is exactly 0 and its input gain 0, so it runs no sample and its node
    // holds zeros wherever its input is finite; only its activity, that of its sources, is left.
    return ! t.moduleOn[m] && ! t.insertOn[m] && sameBits (insertSmoothed[m], 0.0f) && sameBits (onSmoothed[m], 0.0f)
           && tailCountdown[m] <= 0 && std::isfinite (amountSmoothed[m]) && std::isfinite (t.amountTarget[m]);
}

bool EffectEngine::nodeFinite (int node, int begin, int end) noexcept
{
    NodeView& v = nodes.view[node];
    // The result is kept in the view, where -1 means not tested yet, so a node that feeds several
    // idle modules is scanned once.
    if (v.finite < 0)
        v.finite = v.silent || allFinite (end - begin, v.left + begin, v.right + begin) ? 1 : 0;
    return v.finite != 0;
}

// Renders samples begin to end with the present routing tables and leaves the wet sum in
// nodes.wet. Views are rebuilt on every call and point to the start of a chunk buffer, so a node
// can hand on another node's buffer without copying it.
void EffectEngine::renderNodes (int begin, int end, const BlockTargets& t) noexcept
{
    ChunkNodes& c = nodes;
    const ChunkGlides& g = glides;
    const int n = end - begin;

    for (int i = begin; i < end; ++i)
    {
        // Bypass fades out what the modules are fed, not their memories, so their tails go on
        // decaying beneath it.
        const float inputScale = (1.0f - g.bypass[i]) * g.inputGain[i];
        c.out[inputNode][0][i] = inputScale * g.x[0][i];
        c.out[inputNode][1][i] = inputScale * g.x[1][i];
    }
    // The input carries values but no activity, so a path from the input to the output that passes
    // no active module adds nothing to the wet sum.
    c.view[inputNode] = { c.out[inputNode][0], c.out[inputNode][1], nullptr, false, true, -1 };
    // Modules start out silent and inert; those that are not connected, or have nothing to pass
    // on, simply stay so.
    for (int m = 0; m < moduleCount; ++m)
        c.view[m] = { nullptr, nullptr, nullptr, true, true, 1 };

    for (int step = 0; step < moduleCount; ++step)
    {
        // The order must place a module after its sources, because the views of the sources are
        // read here.
        const int m = routing.processingOrder[step];
        if (! routing.moduleConnected[m])
            continue;

        // The sources that carry values and those that carry activity; a silent source adds
        // nothing to the sum (which starts from +0, so no zero of either sign changes it).
        int valued[7], activeSources[7];
        // The two lists hold seven entries, so a module's source count must not exceed that.
        int valuedCount = 0, activeCount = 0;
        for (int s = 0; s < routing.sourceCount[m]; ++s)
        {
            const int source = routing.sources[m][s];
            // The two tests are separate because either can hold alone: the input node has values
            // without activity, and an idle send module can have activity without values.
            if (! c.view[source].silent)
                valued[valuedCount++] = source;
            if (! c.view[source].inert)
                activeSources[activeCount++] = source;
        }

        // The sum of the sources in source order.
        bool summed = false;
        // With no valued source the buffers are zeroed; otherwise the first source overwrites
        // them. Keeping the source order matters, as float sums round differently in another
        // order.
        const auto sumInto = [&] (float* left, float* right)
        {
            if (valuedCount == 0)
                for (int i = begin; i < end; ++i)
                    left[i] = right[i] = 0.0f;
            for (int k = 0; k < valuedCount; ++k)
                (k == 0 ? startValues : addValues) (n, c.view[valued[k]].left + begin, c.view[valued[k]].right + begin,
                                                    left + begin, right + begin);
        };
        const auto sumInput = [&]
        {
            sumInto (c.in[0], c.in[1]);
            // Remembers that the input is already in c.in, so the idle test below does not cause a
            // second summing.
            summed = true;
        };
        // A node whose values are those of its input (or zeros) and whose activity is its
        // sources': one source is seen through, several are summed into the node's buffers.
        const auto passActivity = [&] (NodeView& view)
        {
            view.inert = activeCount == 0;
            if (activeCount == 1)
            {
                view.active = c.view[activeSources[0]].active;
            }
            else if (activeCount > 1)
            {
                uint32_t* const active = c.active[m];
                for (int i = begin; i < end; ++i)
                    active[i] = 0u;
                for (int k = 0; k < activeCount; ++k)
                    addActivity (n, c.view[activeSources[k]].active + begin, active + begin);
                view.active = active;
            }
        };

        NodeView& view = c.view[m];
        const bool send = isSendModule (m);
        if (! send && ! t.moduleOn[m])
        {
            // An inline module that is off passes its input on.
            if (valuedCount == 1)
            {
                view = c.view[valued[0]];
            }
            else if (valuedCount > 1)
            {
                sumInto (c.out[m][0], c.out[m][1]);
                view = { c.out[m][0], c.out[m][1], nullptr, false, true, -1 };
            }
            // Must follow the copy of the view: the one source with values need not be the one
            // with activity, so the copied activity has to be replaced.
            passActivity (view);
            continue;
        }

        // An idle module is skipped, with its node left silent, only if its input is finite. Zero
        // gain times NaN or infinity would be NaN, and in that case the full path below runs.
        if (send && sendModuleIdle (m, t))
        {
            bool finiteInput = true;
            if (valuedCount == 1)
            {
                finiteInput = nodeFinite (valued[0], begin, end);
            }
            else if (valuedCount > 1)
            {
                sumInput();
                // The sum is tested and not its terms, since finite sources can overflow when
                // added.
                finiteInput = allFinite (n, c.in[0] + begin, c.in[1] + begin);
            }
            if (finiteInput)
            {
                if (m == doublingModule)
                    doubler.markIdle();
                passActivity (view);
                continue;
            }
        }

        if (! summed)
            sumInput();
        // The input's activity: none, one source's as it is, or several sources' together.
        const uint32_t* inActive = c.inactive;
        // With no active source the shared c.inactive array stands in, so it has to remain all
        // zeros.
        if (activeCount == 1)
        {
            inActive = c.view[activeSources[0]].active;
        }
        else if (activeCount > 1)
        {
            for (int i = begin; i < end; ++i)
                c.inActive[i] = 0u;
            for (int k = 0; k < activeCount; ++k)
                addActivity (n, c.view[activeSources[k]].active + begin, c.inActive + begin);
            inActive = c.inActive;
        }

        float* const outL = c.out[m][0];
        float* const outR = c.out[m][1];
        // The view is marked untested for finiteness; its activity buffer is filled by the send or
        // inline branch below, before a later module reads it.
        view = { outL, outR, c.active[m], false, false, -1 };
        if (send)
        {
            runSendModule (m, inActive, begin, end, t);
        }
        else
        {
            // The y buffers are scratch space shared by the modules: the result moves on to
            // c.out[m] before the next module overwrites them.
            runModule (m, c.in[0], c.in[1], c.y[0], c.y[1], begin, end);
            mixInline (n, g.level[m] + begin, g.amount[m] + begin, c.in[0] + begin, c.in[1] + begin, inActive + begin,
                       c.y[0] + begin, c.y[1] + begin, outL + begin, outR + begin, c.active[m] + begin);
        }
    }

    bool first = true;
    // Silent or inert sources are passed over, so first stays set if nothing contributes, and the
    // wet buffers then have to be zeroed explicitly.
    for (int s = 0; s < routing.outputSourceCount; ++s)
    {
        const NodeView& source = c.view[routing.outputSources[s]];
        if (source.silent || source.inert)
            continue;
        (first ? addActiveSource<true> : addActiveSource<false>)(n, source.left + begin, source.right + begin,
                                                                 source.active + begin, c.wet[0] + begin,
                                                                 c.wet[1] + begin);
        first = false;
    }
    if (first)
        for (int i = begin; i < end; ++i)
            c.wet[0][i] = c.wet[1][i] = 0.0f;
}

// Overwrites the block in place, working from the sanitised copy of the input in glides. The
// targets in t stay fixed for the whole block, while the smoothers move toward them sample by
// sample.
void EffectEngine::render (float* __restrict left, float* __restrict right, int numSamples) noexcept
{
    // Unprepared lines are empty: until prepareToPlay has run the block passes unchanged.
    if (! prepared)
        return;

    filter.blockStep (params, routing.moduleConnected[filterModule], numSamples, sampleRate);

    // The glide coefficients and gain targets of the last block, unless their inputs moved.
    if (! glidesKnown || ! sameBits (glidesRate, sampleRate))
    {
        glidesRate = sampleRate;
        // At 48000 Hz the time constants are 480 samples for the gains and 1920 for the delay
        // times. The second coefficient is computed in single precision and only then widened.
        glideA10 = 1.0f - std::exp (-1.0f / (sampleRate * 0.01f));
        glideA40 = static_cast<double> (1.0f - std::exp (-1.0f / (sampleRate * 0.04f)));
    }
    if (! glidesKnown || ! sameBits (gainDb[0], params.inputDb))
    {
        gainDb[0] = params.inputDb;
        gainTarget[0] = std::pow (10.0f, params.inputDb * 0.05f);
    }
    if (! glidesKnown || ! sameBits (gainDb[1], params.outputDb))
    {
        gainDb[1] = params.outputDb;
        gainTarget[1] = std::pow (10.0f, params.outputDb * 0.05f);
    }
    // Set after the three tests above, as each of them needs it to be false on the first block.
    glidesKnown = true;

    BlockTargets t;
    t.a10 = glideA10;
    t.a40 = glideA40;
    t.inputTarget = gainTarget[0];
    t.outputTarget = gainTarget[1];

    if (numSamples <= 0)
        return;

    // The routing fade takes 5 ms each way: at 48000 Hz the step is 1/240, so about 240 samples
    // down and as many up again.
    t.fadeStep = 1.0f / (sampleRate * 0.005f);
    t.mixTarget = params.mix;
    t.returnTarget = params.returnMode ? 1.0f : 0.0f;
    t.bypassTarget = params.bypass ? 1.0f : 0.0f;
    t.returnMode = params.returnMode;
    t.silentWhenBypassed = params.returnMode && params.bypass;
    t.duckDepth = params.duck;
    t.delayTarget[0] = static_cast<double> (delays.delayTimeTarget[0]);
    t.delayTarget[1] = static_cast<double> (delays.delayTimeTarget[1]);
    for (int m = 0; m < moduleCount; ++m)
    {
        t.levelTarget[m] = params.level[m];
        t.amountTarget[m] = params.amount[m];
        t.moduleOn[m] = params.moduleOn[m];
        t.insertOn[m] = params.insertOn[m];
        t.insertTarget[m] = t.insertOn[m] ? 1.0f : 0.0f;
        t.onTarget[m] = t.moduleOn[m] ? 1.0f : 0.0f;
        t.feedGain[m] = 1.0f;
    }
    // Without valid delay settings, the second delay takes the long feed and the first one keeps a
    // feed of 1.
    if (params.delaySettingsValid)
    {
        t.feedGain[delay1Module] = params.delay[0].feed;
        t.feedGain[delay2Module] = params.delay[1].feed;
    }
    else
    {
        t.feedGain[delay2Module] = params.longFeed;
    }

    const float a10 = t.a10;
    // The glide and node tables hold one chunk, so longer blocks are split; the last chunk may be
    // shorter.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        float* const chunkLeft = left + start;
        float* const chunkRight = right + start;

        const int swapAt = glideChunk (chunkLeft, chunkRight, n, t);
        if (swapAt < n)
        {
            // The samples before the swap still need the old tables, so the mask is applied
            // between the two calls.
            renderNodes (0, swapAt, t);
            applyCableMask();
            renderNodes (swapAt, n, t);
        }
        else
        {
            renderNodes (0, n, t);
        }

        const ChunkGlides& g = glides;

        // Ducker: up to 18 dB off the wet signal while the input is loud.
        float* const duckGains = nodes.y[0];
        // The y buffer is free again once renderNodes is done. With ducking off, the loop is still
        // needed until the gain has glided back up; the negated test also treats a NaN depth as
        // off.
        if (! (t.duckDepth > 0.0f) && settled (duckGainSmoothed, 1.0f, a10))
        {
            fill (duckGains, duckGainSmoothed, n);
        }
        else
        {
            float duckGain = duckGainSmoothed;
            for (int i = 0; i < n; ++i)
            {
                float duckTarget = 1.0f;
                // The reduction is complete from an envelope of 0.2 upward. At envelope 0.1 and
                // depth 0.5 it is 0.5 * 0.5 * 18 = 4.5 dB, a gain of about 0.596.
                if (t.duckDepth > 0.0f)
                    duckTarget = std::pow (10.0f, -std::clamp (5.0f * g.duckEnvelope[i], 0.0f, 1.0f) * t.duckDepth
                                                      * 18.0f / 20.0f);
                duckGains[i] = duckGain = smoothToward (duckGain, duckTarget, a10);
            }
            duckGainSmoothed = duckGain;
        }

        for (int i = 0; i < n; ++i)
        {
            const float xL = g.x[0][i];
            const float xR = g.x[1][i];
            const float inputGain = g.inputGain[i];
            const float mixGain = g.mix[i];
            const float returnGain = g.returnGain[i];
            const float bypassGain = g.bypass[i];

            const float wetGain = duckGains[i] * g.fade[i];
            // Outside return mode the dry and wet shares add up to 1: mix 0.3 with the return
            // glide at 0.5 gives 0.35 dry and 0.65 wet. Entering return mode drops the dry part at
            // once, and leaving it fades the dry part in again.
            const float dryGain = t.returnMode ? 0.0f : (1.0f - returnGain) * (1.0f - mixGain);
            const float wetMix = mixGain + returnGain * (1.0f - mixGain);
            const float yL = (inputGain * dryGain * xL + wetGain * nodes.wet[0][i] * wetMix) * g.outputGain[i];
            const float yR = (inputGain * dryGain * xR + wetGain * nodes.wet[1][i] * wetMix) * g.outputGain[i];

            const float bypassDry = t.returnMode ? 0.0f : 1.0f - returnGain;
            // Bypass crossfades to the input without input or output gain. In return mode
            // bypassDry is 0, so bypass fades to silence instead of letting the dry signal
            // through.
            const float outL = bypassGain * bypassDry * xL + (1.0f - bypassGain) * yL;
            const float outR = bypassGain * bypassDry * xR + (1.0f - bypassGain) * yR;

            // The return smoother settles near 0.999986 in single precision, so test below that.
            const bool silent = t.silentWhenBypassed && returnGain > 0.9999f;
            // Once the return glide has arrived, a bypassed return gives exact zeros instead of
            // the remains of the bypass crossfade.
            chunkLeft[i] = silent ? 0.0f : outL;
            chunkRight[i] = silent ? 0.0f : outR;
        }
    }
}
