// JUCE's own effects on the same noise, 512-sample stereo blocks at 48 kHz, so that every run
// measures them next to the project's modules on the same core.
#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double peerRate = 48000.0;
constexpr int peerBlock = 512;

juce::dsp::ProcessSpec stereoSpec() { return { peerRate, static_cast<juce::uint32> (peerBlock), 2 }; }

// Runs process over 512-sample blocks of noise refilled each time; one stereo sample per item.
template <typename Process>
void runPeer (benchmark::State& state, Process&& process)
{
    juce::AudioBuffer<float> noise (2, 1 << 14);
    // A fixed seed gives the same noise in each run. The right channel continues the sequence
    // where the left one ended, so the two differ.
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);

    juce::AudioBuffer<float> buffer (2, peerBlock);
    int position = 0;
    for (auto _ : state)
    {
        // process overwrites the buffer, so it is filled again on each pass; this copy is timed
        // too.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise, c, position, peerBlock);
        // The modulus is 16384 - 512 = 15872, or 31 blocks: positions run from 0 to 15360 and wrap
        // before a copy could pass the end of the noise.
        position = (position + peerBlock) % (noise.getNumSamples() - peerBlock);
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * peerBlock);
}

// Wraps the buffer without copying it and hands it over as both input and output. Works with a
// JUCE processor whose process takes a context.
template <typename Processor>
void processReplacing (Processor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);
    processor.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void BM_PeerReverb (benchmark::State& state)
{
    juce::dsp::Reverb reverb;
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.8f;
    reverb.setParameters (parameters);
    reverb.prepare (stereoSpec());
    runPeer (state, [&] (juce::AudioBuffer<float>& b) { processReplacing (reverb, b); });
}

void BM_PeerChorus (benchmark::State& state)
{
    juce::dsp::Chorus<float> chorus;
    chorus.prepare (stereoSpec());
    chorus.setRate (0.65f);
    chorus.setDepth (0.5f);
    chorus.setCentreDelay (20.0f);
    chorus.setFeedback (0.0f);
    chorus.setMix (1.0f);
    runPeer (state, [&] (juce::AudioBuffer<float>& b) { processReplacing (chorus, b); });
}

// A stereo feedback delay of 0.5 s with a one-pole low-pass in the loop.
void BM_PeerDelayLine (benchmark::State& state)
{
    // The constructor argument is the longest delay in samples, so the 24000 set below has to stay
    // within it.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line (48000);
    line.prepare (stereoSpec());
    line.setDelay (24000.0f);
    // One-pole coefficient for a 5200 Hz corner: 1 - exp(-0.681) is about 0.494, so the low-pass
    // covers nearly half the distance to its input at each sample.
    const float coefficient = 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi * 5200.0f / 48000.0f);
    // Declared outside the lambda so that the filter state carries over from block to block.
    float lowPass[2] = {};
    runPeer (state,
             [&] (juce::AudioBuffer<float>& b)
             {
                 for (int c = 0; c < 2; ++c)
                 {
                     float* samples = b.getWritePointer (c);
                     for (int i = 0; i < peerBlock; ++i)
                     {
                         // The echo is read first because the value pushed contains it after
                         // filtering. A sample pushed now comes back 24000 samples later, and the
                         // loop gain of at most 0.75 makes the repeats fade.
                         const float echo = line.popSample (c);
                         lowPass[c] += (echo - lowPass[c]) * coefficient;
                         line.pushSample (c, samples[i] + 0.75f * lowPass[c]);
                         samples[i] = echo;
                     }
                 }
             });
}

void BM_PeerLadderFilter (benchmark::State& state)
{
    juce::dsp::LadderFilter<float> ladder;
    ladder.prepare (stereoSpec());
    ladder.setMode (juce::dsp::LadderFilterMode::LPF24);
    ladder.setCutoffFrequencyHz (8000.0f);
    ladder.setResonance (0.6f);
    runPeer (state, [&] (juce::AudioBuffer<float>& b) { processReplacing (ladder, b); });
}

// Four biquads per channel: two high-passes and two low-passes.
void BM_PeerBiquadCascade (benchmark::State& state)
{
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // A JUCE IIR filter keeps the state of one channel only, hence a separate set of four per
    // channel and the one-channel spec below.
    Filter filters[2][4];
    for (auto& channel : filters)
        for (int k = 0; k < 4; ++k)
        {
            // A Q of 0.7071 gives about -3 dB at the corner, so each cascaded pair reaches about
            // -6 dB there.
            channel[k].coefficients = k < 2 ? Coefficients::makeHighPass (peerRate, 200.0f, 0.7071f)
                                            : Coefficients::makeLowPass (peerRate, 8000.0f, 0.7071f);
            channel[k].prepare ({ peerRate, static_cast<juce::uint32> (peerBlock), 1 });
        }
    runPeer (state,
             [&] (juce::AudioBuffer<float>& b)
             {
                 for (int c = 0; c < 2; ++c)
                 {
                     float* samples = b.getWritePointer (c);
                     for (int i = 0; i < peerBlock; ++i)
                     {
                         float x = samples[i];
                         for (auto& filter : filters[c])
                             x = filter.processSample (x);
                         samples[i] = x;
                     }
                 }
             });
}
} // namespace

BENCHMARK (BM_PeerReverb);
BENCHMARK (BM_PeerChorus);
BENCHMARK (BM_PeerDelayLine);
BENCHMARK (BM_PeerLadderFilter);
BENCHMARK (BM_PeerBiquadCascade);
