#include "engine/EffectEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
inline float smoothToward (float value, float target, float coefficient) noexcept
{
    return value + (target - value) * coefficient;
}

inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

constexpr bool isSendModule (int m) noexcept { return m != filterModule && m != distortionModule; }
} // namespace

EffectEngine::EffectEngine() = default;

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
        currentMask = pendingMask;
        maskChangePending = false;
    }
    routingFade = 1.0f;

    applyCableMask();
    reset();

    const auto last = params;
    update (&last, 120.0f);

    for (int m = 0; m < moduleCount; ++m)
    {
        amountSmoothed[m] = params.amount[m];
        levelSmoothed[m] = params.level[m];
        insertSmoothed[m] = params.insertOn[m] ? 1.0f : 0.0f;
        onSmoothed[m] = params.moduleOn[m] ? 1.0f : 0.0f;
    }
    mixSmoothed = params.mix;
    inputGainSmoothed = std::pow (10.0f, params.inputDb * 0.05f);
    outputGainSmoothed = std::pow (10.0f, params.outputDb * 0.05f);
    returnSmoothed = params.returnMode ? 1.0f : 0.0f;

    prepared = true;
}

void EffectEngine::reset()
{
    delays.reset();
    doubler.reset();
    reverb.reset();
    filter.reset();
    distortion.reset();

    std::fill (std::begin (tailCountdown), std::end (tailCountdown), int64_t { 0 });
    duckEnvelope = 0.0f;
    duckGainSmoothed = 1.0f;
}

void EffectEngine::applyCableMask() noexcept { routing = deriveRoutingTables (currentMask); }

void EffectEngine::update (const ParameterSnapshot* snapshot, float tempo)
{
    auto next = *snapshot;
    for (auto& level : next.level)
        level = std::isfinite (level) ? std::clamp (level, 0.0f, 1.9952623f) : 1.0f;
    params = next;

    delays.updateVoicing (params, sampleRate);
    reverb.update (params, sampleRate);

    if (std::isfinite (tempo) && tempo >= 20.0f && tempo <= 400.0f)
        bpm = tempo;

    delays.updateTimes (params, bpm, sampleRate);
    tailLength[delay1Module] = delays.tailLength[0];
    tailLength[delay2Module] = delays.tailLength[1];
    tailLength[reverbModule] = reverb.tailLength;
    filter.updateLegacy (params, sampleRate);
    distortion.update (params);
    delays.updateFeedbackFilters (sampleRate);
    doubler.update (params, sampleRate);
    tailLength[doublingModule] = doubler.tailLength;

    duckAttackCoef = 1.0f - std::exp (-1.0f / (sampleRate * 0.01f));
    duckReleaseCoef = 1.0f - std::exp (-1.0f / (params.duckRecoveryMs * sampleRate * 0.001f));
}

void EffectEngine::processModule (float out[2], int module, float inLeft, float inRight, double delaySamples) noexcept
{
    switch (module)
    {
        case delay1Module:
        case delay2Module:
            delays.process (module, out, inLeft, inRight, delaySamples, params, sampleRate);
            break;
        case reverbModule:
            reverb.process (out, inLeft, inRight, params);
            break;
        case filterModule:
            filter.process (out, inLeft, inRight, params);
            break;
        case distortionModule:
            distortion.process (out, inLeft, inRight, params.driveMode);
            break;
        case doublingModule:
        default:
            doubler.process (out, inLeft, inRight, params, sampleRate);
            break;
    }
}

void EffectEngine::render (float* __restrict left, float* __restrict right, int numSamples) noexcept
{
    // Unprepared lines are empty: until prepareToPlay has run the block passes unchanged.
    if (! prepared)
        return;

    filter.blockStep (params, routing.moduleConnected[filterModule], numSamples, sampleRate);

    const float a10 = 1.0f - std::exp (-1.0f / (sampleRate * 0.01f));
    const double a40 = static_cast<double> (1.0f - std::exp (-1.0f / (sampleRate * 0.04f)));
    const float inputTarget = std::pow (10.0f, params.inputDb * 0.05f);
    const float outputTarget = std::pow (10.0f, params.outputDb * 0.05f);

    if (numSamples <= 0)
        return;

    // Block constants.
    const float fadeStep = 1.0f / (sampleRate * 0.005f);
    const float mixTarget = params.mix;
    const float returnTarget = params.returnMode ? 1.0f : 0.0f;
    const float bypassTarget = params.bypass ? 1.0f : 0.0f;
    const bool returnMode = params.returnMode;
    const bool silentWhenBypassed = params.returnMode && params.bypass;
    const float duckDepth = params.duck;
    const double delayTarget[2] = { static_cast<double> (delays.delayTimeTarget[0]),
                                    static_cast<double> (delays.delayTimeTarget[1]) };

    float levelTarget[moduleCount], amountTarget[moduleCount], insertTarget[moduleCount], onTarget[moduleCount];
    float feedGain[moduleCount];
    bool moduleOn[moduleCount], insertOn[moduleCount];
    for (int m = 0; m < moduleCount; ++m)
    {
        levelTarget[m] = params.level[m];
        amountTarget[m] = params.amount[m];
        moduleOn[m] = params.moduleOn[m];
        insertOn[m] = params.insertOn[m];
        insertTarget[m] = insertOn[m] ? 1.0f : 0.0f;
        onTarget[m] = moduleOn[m] ? 1.0f : 0.0f;
        feedGain[m] = 1.0f;
    }
    if (params.delaySettingsValid)
    {
        feedGain[delay1Module] = params.delay[0].feed;
        feedGain[delay2Module] = params.delay[1].feed;
    }
    else
    {
        feedGain[delay2Module] = params.longFeed;
    }

    // Working copies of the smoothers. The output buffers may alias nothing of the engine, but
    // the compiler cannot know that for members, so the state lives in locals for the block.
    float inputGain = inputGainSmoothed, outputGain = outputGainSmoothed, mixGain = mixSmoothed;
    float returnGain = returnSmoothed, bypassGain = bypassSmoothed, fade = routingFade;
    float envelope = duckEnvelope, duckGain = duckGainSmoothed;
    double delayTime[2] = { delayTimeSmoothed[0], delayTimeSmoothed[1] };
    float level[moduleCount], amount[moduleCount], insert[moduleCount], on[moduleCount];
    int64_t countdown[moduleCount];
    for (int m = 0; m < moduleCount; ++m)
    {
        level[m] = levelSmoothed[m];
        amount[m] = amountSmoothed[m];
        insert[m] = insertSmoothed[m];
        on[m] = onSmoothed[m];
        countdown[m] = tailCountdown[m];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Routing fade of the wet signal; the new routing starts where the fade reaches 0.
        if (maskChangePending)
        {
            fade = std::max (fade - fadeStep, 0.0f);
            if (fade == 0.0f)
            {
                currentMask = pendingMask;
                maskChangePending = false;
                applyCableMask();
            }
        }
        else
        {
            fade = std::min (fade + fadeStep, 1.0f);
        }

        const float xL = finiteOrZero (left[i]);
        const float xR = finiteOrZero (right[i]);

        inputGain = smoothToward (inputGain, inputTarget, a10);
        outputGain = smoothToward (outputGain, outputTarget, a10);
        mixGain = smoothToward (mixGain, mixTarget, a10);
        returnGain = smoothToward (returnGain, returnTarget, a10);
        bypassGain = smoothToward (bypassGain, bypassTarget, a10);
        for (int k = 0; k < 2; ++k)
            delayTime[k] += (delayTarget[k] - delayTime[k]) * a40;

        doubler.advanceLfo();

        // Every module's level and amount glide, connected or not.
        for (int m = 0; m < moduleCount; ++m)
        {
            level[m] = smoothToward (level[m], levelTarget[m], a10);
            amount[m] = smoothToward (amount[m], amountTarget[m], a10);
        }

        float nodeOut[7][2] = {};
        bool nodeActive[7] = {};
        const float inputScale = (1.0f - bypassGain) * inputGain;
        nodeOut[inputNode][0] = inputScale * xL;
        nodeOut[inputNode][1] = inputScale * xR;

        for (int step = 0; step < moduleCount; ++step)
        {
            const int m = routing.processingOrder[step];
            if (! routing.moduleConnected[m])
                continue;

            float in[2] = { 0.0f, 0.0f };
            bool active = false;
            for (int s = 0; s < routing.sourceCount[m]; ++s)
            {
                const int source = routing.sources[m][s];
                in[0] += nodeOut[source][0];
                in[1] += nodeOut[source][1];
                active = active || nodeActive[source];
            }

            if (! isSendModule (m))
            {
                if (! moduleOn[m])
                {
                    nodeOut[m][0] = in[0];
                    nodeOut[m][1] = in[1];
                    nodeActive[m] = active;
                    continue;
                }

                float y[2];
                processModule (y, m, in[0], in[1], 0.0);
                nodeActive[m] = active || amount[m] > 1e-6f;
                nodeOut[m][0] = level[m] * (amount[m] * y[0] + (1.0f - amount[m]) * in[0]);
                nodeOut[m][1] = level[m] * (amount[m] * y[1] + (1.0f - amount[m]) * in[1]);
                continue;
            }

            insert[m] = smoothToward (insert[m], insertTarget[m], a10);
            on[m] = smoothToward (on[m], onTarget[m], a10);
            if (std::abs (insert[m] - insertTarget[m]) < 1e-4f)
                insert[m] = insertTarget[m];
            if (std::abs (on[m] - onTarget[m]) < 1e-4f)
                on[m] = onTarget[m];

            const float dryGain = (1.0f - on[m] * amount[m]) * insert[m] * (1.0f + (level[m] - 1.0f) * on[m]);
            const float dry[2] = { dryGain * in[0], dryGain * in[1] };
            nodeOut[m][0] = dry[0];
            nodeOut[m][1] = dry[1];
            nodeActive[m] = active || insert[m] > 1e-6f;

            float g = insertOn[m] ? on[m] : onTarget[m];
            if (m == delay1Module || m == delay2Module)
                g *= feedGain[m];
            const float u[2] = { in[0] * g, in[1] * g };

            if (std::max (std::abs (u[0]), std::abs (u[1])) > 1e-12f)
                countdown[m] = tailLength[m];

            if (countdown[m] <= 0)
            {
                if (m == doublingModule)
                    doubler.markIdle();
                continue;
            }

            --countdown[m];
            float y[2];
            processModule (y, m, u[0], u[1], m < 2 ? delayTime[m] : 0.0);
            nodeActive[m] = true;
            nodeOut[m][0] = level[m] * amount[m] * y[0] + dry[0];
            nodeOut[m][1] = level[m] * amount[m] * y[1] + dry[1];
        }

        float wet[2] = { 0.0f, 0.0f };
        for (int s = 0; s < routing.outputSourceCount; ++s)
        {
            const int source = routing.outputSources[s];
            if (nodeActive[source])
            {
                wet[0] += nodeOut[source][0];
                wet[1] += nodeOut[source][1];
            }
        }

        // Ducker: up to 18 dB off the wet signal while the input is loud.
        const float inputLevel = std::max (std::abs (xL), std::abs (xR)) * inputGain;
        envelope += (inputLevel > envelope ? duckAttackCoef : duckReleaseCoef) * (inputLevel - envelope);
        float duckTarget = 1.0f;
        if (duckDepth > 0.0f)
            duckTarget = std::pow (10.0f, -std::clamp (5.0f * envelope, 0.0f, 1.0f) * duckDepth * 18.0f / 20.0f);
        duckGain = smoothToward (duckGain, duckTarget, a10);

        const float wetGain = duckGain * fade;
        const float dryGain = returnMode ? 0.0f : (1.0f - returnGain) * (1.0f - mixGain);
        const float wetMix = mixGain + returnGain * (1.0f - mixGain);
        const float yL = (inputGain * dryGain * xL + wetGain * wet[0] * wetMix) * outputGain;
        const float yR = (inputGain * dryGain * xR + wetGain * wet[1] * wetMix) * outputGain;

        const float bypassDry = returnMode ? 0.0f : 1.0f - returnGain;
        float outL = bypassGain * bypassDry * xL + (1.0f - bypassGain) * yL;
        float outR = bypassGain * bypassDry * xR + (1.0f - bypassGain) * yR;

        // The return smoother settles near 0.999986 in single precision, so test below that.
        if (silentWhenBypassed && returnGain > 0.9999f)
            outL = outR = 0.0f;

        left[i] = outL;
        right[i] = outR;
    }

    inputGainSmoothed = inputGain;
    outputGainSmoothed = outputGain;
    mixSmoothed = mixGain;
    returnSmoothed = returnGain;
    bypassSmoothed = bypassGain;
    routingFade = fade;
    duckEnvelope = envelope;
    duckGainSmoothed = duckGain;
    delayTimeSmoothed[0] = delayTime[0];
    delayTimeSmoothed[1] = delayTime[1];
    for (int m = 0; m < moduleCount; ++m)
    {
        levelSmoothed[m] = level[m];
        amountSmoothed[m] = amount[m];
        insertSmoothed[m] = insert[m];
        onSmoothed[m] = on[m];
        tailCountdown[m] = countdown[m];
    }
}
