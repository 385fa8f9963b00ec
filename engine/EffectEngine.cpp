#include "engine/EffectEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
inline float smoothToward (float value, float target, float coefficient) noexcept
{
    return value + (target - value) * coefficient;
}

inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

constexpr bool isSendModule (int m) noexcept
{
    return m != filterModule && m != distortionModule;
}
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

void EffectEngine::applyCableMask() noexcept
{
    routing = deriveRoutingTables (currentMask);
}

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

void EffectEngine::processModule (float out[2], int module, float inLeft, float inRight) noexcept
{
    switch (module)
    {
        case delay1Module:
        case delay2Module:
            delays.process (module, out, inLeft, inRight, delayTimeSmoothed[module], params, sampleRate);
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

void EffectEngine::render (float* left, float* right, int numSamples) noexcept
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

    const float fadeStep = 1.0f / (sampleRate * 0.005f);
    const float returnTarget = params.returnMode ? 1.0f : 0.0f;
    const float bypassTarget = params.bypass ? 1.0f : 0.0f;
    const bool returnMode = params.returnMode;
    const bool silentWhenBypassed = params.returnMode && params.bypass;

    for (int i = 0; i < numSamples; ++i)
    {
        // Routing fade of the wet signal; the new routing starts where the fade reaches 0.
        if (maskChangePending)
        {
            routingFade = std::max (routingFade - fadeStep, 0.0f);
            if (routingFade == 0.0f)
            {
                currentMask = pendingMask;
                maskChangePending = false;
                applyCableMask();
            }
        }
        else
        {
            routingFade = std::min (routingFade + fadeStep, 1.0f);
        }

        const float xL = finiteOrZero (left[i]);
        const float xR = finiteOrZero (right[i]);

        inputGainSmoothed = smoothToward (inputGainSmoothed, inputTarget, a10);
        outputGainSmoothed = smoothToward (outputGainSmoothed, outputTarget, a10);
        mixSmoothed = smoothToward (mixSmoothed, params.mix, a10);
        returnSmoothed = smoothToward (returnSmoothed, returnTarget, a10);
        bypassSmoothed = smoothToward (bypassSmoothed, bypassTarget, a10);
        for (int k = 0; k < 2; ++k)
            delayTimeSmoothed[k] += (static_cast<double> (delays.delayTimeTarget[k]) - delayTimeSmoothed[k]) * a40;

        doubler.advanceLfo();

        float nodeOut[7][2] = {};
        bool nodeActive[7] = {};
        const float inputScale = (1.0f - bypassSmoothed) * inputGainSmoothed;
        nodeOut[inputNode][0] = inputScale * xL;
        nodeOut[inputNode][1] = inputScale * xR;

        for (int step = 0; step < moduleCount; ++step)
        {
            const int m = routing.processingOrder[step];
            levelSmoothed[m] = smoothToward (levelSmoothed[m], params.level[m], a10);
            amountSmoothed[m] = smoothToward (amountSmoothed[m], params.amount[m], a10);

            if (! routing.moduleConnected[m])
                continue;

            float in[2] = { 0.0f, 0.0f };
            for (int s = 0; s < routing.sourceCount[m]; ++s)
            {
                const int source = routing.sources[m][s];
                in[0] += nodeOut[source][0];
                in[1] += nodeOut[source][1];
                nodeActive[m] = nodeActive[m] || nodeActive[source];
            }

            const float level = levelSmoothed[m];
            const float amount = amountSmoothed[m];

            if (! isSendModule (m))
            {
                if (! params.moduleOn[m])
                {
                    nodeOut[m][0] = in[0];
                    nodeOut[m][1] = in[1];
                    continue;
                }

                float y[2];
                processModule (y, m, in[0], in[1]);
                if (amount > 1e-6f)
                    nodeActive[m] = true;
                nodeOut[m][0] = level * (amount * y[0] + (1.0f - amount) * in[0]);
                nodeOut[m][1] = level * (amount * y[1] + (1.0f - amount) * in[1]);
                continue;
            }

            const float insertTarget = params.insertOn[m] ? 1.0f : 0.0f;
            const float onTarget = params.moduleOn[m] ? 1.0f : 0.0f;
            insertSmoothed[m] = smoothToward (insertSmoothed[m], insertTarget, a10);
            onSmoothed[m] = smoothToward (onSmoothed[m], onTarget, a10);
            if (std::abs (insertSmoothed[m] - insertTarget) < 1e-4f)
                insertSmoothed[m] = insertTarget;
            if (std::abs (onSmoothed[m] - onTarget) < 1e-4f)
                onSmoothed[m] = onTarget;

            const float on = onSmoothed[m];
            const float insert = insertSmoothed[m];
            const float dryGain = (1.0f - on * amount) * insert * (1.0f + (level - 1.0f) * on);
            const float dry[2] = { dryGain * in[0], dryGain * in[1] };
            nodeOut[m][0] = dry[0];
            nodeOut[m][1] = dry[1];
            if (insert > 1e-6f)
                nodeActive[m] = true;

            float g = params.insertOn[m] ? on : onTarget;
            if (m == delay1Module || m == delay2Module)
            {
                if (params.delaySettingsValid)
                    g *= params.delay[m].feed;
                else if (m == delay2Module)
                    g *= params.longFeed;
            }
            const float u[2] = { in[0] * g, in[1] * g };

            if (std::max (std::abs (u[0]), std::abs (u[1])) > 1e-12f)
                tailCountdown[m] = tailLength[m];

            if (tailCountdown[m] <= 0)
            {
                if (m == doublingModule)
                    doubler.markIdle();
                continue;
            }

            --tailCountdown[m];
            float y[2];
            processModule (y, m, u[0], u[1]);
            nodeActive[m] = true;
            nodeOut[m][0] = level * amount * y[0] + dry[0];
            nodeOut[m][1] = level * amount * y[1] + dry[1];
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
        const float inputLevel = std::max (std::abs (xL), std::abs (xR)) * inputGainSmoothed;
        duckEnvelope += (inputLevel > duckEnvelope ? duckAttackCoef : duckReleaseCoef) * (inputLevel - duckEnvelope);
        float duckTarget = 1.0f;
        if (params.duck > 0.0f)
            duckTarget = std::pow (10.0f, -std::clamp (5.0f * duckEnvelope, 0.0f, 1.0f) * params.duck * 18.0f / 20.0f);
        duckGainSmoothed = smoothToward (duckGainSmoothed, duckTarget, a10);

        const float wetGain = duckGainSmoothed * routingFade;
        const float dryGain = returnMode ? 0.0f : (1.0f - returnSmoothed) * (1.0f - mixSmoothed);
        const float wetMix = mixSmoothed + returnSmoothed * (1.0f - mixSmoothed);
        const float yL = (inputGainSmoothed * dryGain * xL + wetGain * wet[0] * wetMix) * outputGainSmoothed;
        const float yR = (inputGainSmoothed * dryGain * xR + wetGain * wet[1] * wetMix) * outputGainSmoothed;

        const float bypassDry = returnMode ? 0.0f : 1.0f - returnSmoothed;
        float outL = bypassSmoothed * bypassDry * xL + (1.0f - bypassSmoothed) * yL;
        float outR = bypassSmoothed * bypassDry * xR + (1.0f - bypassSmoothed) * yR;

        // The return smoother settles near 0.999986 in single precision, so test below that.
        if (silentWhenBypassed && returnSmoothed > 0.9999f)
            outL = outR = 0.0f;

        left[i] = outL;
        right[i] = outR;
    }
}
