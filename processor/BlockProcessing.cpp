/*
 * Carries one audio block through the engine and estimates how long sound lasts once the input
 * stops. Both block callbacks end in processBlockBody, which queues a cable change, reads the
 * parameter snapshot, updates the engine and then renders in place, in that order. Peaks and tempo
 * are left in atomics, and getTailLengthSeconds reads the tempo back.
 */
#include "processor/MireluneProcessor.h"

#include <algorithm>
#include <cmath>

void MireluneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockBody (buffer, false);
}

void MireluneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockBody (buffer, true);
}

CableMask MireluneProcessor::deriveCableMask() const noexcept
{
    const int patch = static_cast<int> (patchRaw->load (std::memory_order_relaxed));
    // The patch's mask is derived again only when the patch changes; maskKnown forces the first
    // derivation, whatever maskPatch holds.
    if (! maskKnown || patch != maskPatch)
    {
        maskOfPatch = patchToCableMask (patch);
        maskPatch = patch;
        maskKnown = true;
    }
    auto mask = maskOfPatch;

    // Custom cables overwrite all seven rows of the copy, so the cached maskOfPatch is left alone.
    if (patch == customCablesPatch)
        for (int k = 0; k < 7; ++k)
        {
            const float edge = edgeRaw[k]->load (std::memory_order_relaxed);
            // The int parameter keeps 0..255; a non-finite value cannot be a cable set.
            mask[k] = std::isfinite (edge) ? static_cast<uint8_t> (std::clamp (static_cast<int> (edge), 0, 255)) : 0;
        }

    return mask;
}

void MireluneProcessor::processBlockBody (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    const int numSamples = buffer.getNumSamples();

    if (getTotalNumInputChannels() == 1 && numSamples > 0 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    const auto mask = deriveCableMask();
    // Compare with the pending mask while there is one: going from A to B and back to A before the
    // change is taken up must replace the pending B. An invalid mask is dropped and the engine
    // keeps what it has.
    const auto& waiting = engine.maskChangePending ? engine.pendingMask : engine.currentMask;
    if (mask != waiting && isValidCableMask (mask))
    {
        engine.pendingMask = mask;
        engine.maskChangePending = true;
    }

    // Taken before the render, which overwrites the input.
    inputPeak.store (buffer.hasBeenCleared() ? 0.0f : finitePeak (buffer, numSamples), std::memory_order_relaxed);

    ParameterSnapshot snapshot;
    readParameterSnapshot (snapshot);
    snapshot.bypass = snapshot.bypass || bypassed;

    float tempo = 120.0f;
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto hostTempo = position->getBpm())
                tempo = static_cast<float> (*hostTempo);

    // getTailLengthSeconds divides by this value, so a tempo outside 20 to 400 leaves the last
    // accepted one in place.
    if (std::isfinite (tempo) && tempo >= 20.0f && tempo <= 400.0f)
        hostBpm.store (tempo, std::memory_order_relaxed);

    engine.update (&snapshot, tempo);

    // The render writes through raw pointers; a buffer still flagged as cleared would make
    // getMagnitude report 0.
    buffer.setNotClear();
    engine.render (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    outputPeak.store (std::max (buffer.getMagnitude (0, 0, numSamples), buffer.getMagnitude (1, 0, numSamples)),
                      std::memory_order_relaxed);
}

float MireluneProcessor::finitePeak (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // Non-finite samples are replaced by silence in the engine, so they do not count here.
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            if (std::isfinite (samples[i]))
                peak = std::max (peak, std::abs (samples[i]));
    }
    return peak;
}

double MireluneProcessor::getTailLengthSeconds() const
{
    ParameterSnapshot s;
    readParameterSnapshot (s);

    static constexpr float lowDecayScales[3] = { 1.12f, 1.716f, 0.924f };
    const float f = lowDecayScales[std::clamp (s.verbMode, 0, 2)];
    // Scales below 1 count as 1. Mode 0 with a decay of 2.3 s gives 1.12 * 2.3 * 2 + 1, about 6.15
    // s.
    double result = std::max (static_cast<double> (std::max (f, 1.0f) * s.decaySeconds * 2.0f + 1.0f), 1.0);

    const double bpm = hostBpm.load (std::memory_order_relaxed);
    static constexpr double beats[7] = { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };

    for (const auto& d : s.delay)
    {
        const double feel = d.feel == 1 ? 1.5 : (d.feel == 2 ? 2.0 / 3.0 : 1.0);
        const double base =
            d.mode != 0 ? beats[std::clamp (d.division, 0, 6)] * 60.0 / bpm : static_cast<double> (d.timeMs) * 0.001;
        // The upper limit is the longest synced time: 4 beats at 20 bpm last 12 s, dotted 18 s.
        const double time = std::clamp (base * feel, 1.0 / 48000.0, 18.0);

        double repeats = 1.0;
        // Passes until the echo falls to a millionth: feedback 0.5 gives 19.93, rounded up to 20.
        // The cap at 0.75 keeps the logarithm below zero and the count at 49 or less.
        if (d.feedback > 0.0f)
            repeats = std::ceil (std::log (1e-6) / static_cast<double> (std::log (std::min (d.feedback, 0.75f))));

        // In Stereo the right channel recirculates every time + 7 ms, so that is its period.
        double tail = 0.0;
        if (d.spatial == 1)
            tail = 2.0 * repeats * time + time + 0.1;
        else if (d.spatial == 2)
            tail = repeats * time + 0.1;
        else
            tail = repeats * (time + 0.007) + 0.1;

        result = std::max (result, tail);
    }

    return result;
}
