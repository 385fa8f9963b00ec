// Speed of the processor's block routine at 48 kHz, in ns per sample and as a real-time factor.
#include "helpers/ProcessorTestSupport.h"
#include "processor/MireluneProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double benchmarkSampleRate = 48000.0;

void runBlocks (benchmark::State& state, bool heaviest)
{
    // Declared before the processor, so it is destroyed after it and JUCE's message manager
    // outlives the processor.
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = static_cast<int> (state.range (0));
    MireluneProcessor processor;
    // Set before prepareToPlay, so that preparation already sees this configuration.
    if (heaviest)
        configureHeaviest (processor);
    processor.prepareToPlay (benchmarkSampleRate, blockSize);

    // A few seconds of noise, copied in block by block so that making it costs nothing here.
    juce::AudioBuffer<float> noise (2, 1 << 17);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise, c, position, blockSize);
        // With 512-sample blocks the modulus is 130560, which is 255 blocks, so no copy reads past
        // the 131072 samples of noise.
        position = (position + blockSize) % (noise.getNumSamples() - blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double samples = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    // A rate divides the value by the elapsed time, and the inversion turns this into time per
    // sample: 1,000,000 samples in 0.02 s give 0.001 / 0.02 = 0.05, inverted 20 ns.
    state.counters["ns_per_sample"] =
        benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of run time: the same 1,000,000 samples are 20.8 s of audio, so
    // 0.02 s gives about 1042.
    state.counters["realtime_factor"] = benchmark::Counter (samples / benchmarkSampleRate, benchmark::Counter::kIsRate);
}

void BM_DefaultState (benchmark::State& state) { runBlocks (state, false); }

void BM_HeaviestConfiguration (benchmark::State& state) { runBlocks (state, true); }
} // namespace

BENCHMARK (BM_DefaultState)->Arg (512)->Arg (32)->UseRealTime();
BENCHMARK (BM_HeaviestConfiguration)->Arg (512)->Arg (32)->UseRealTime();

BENCHMARK_MAIN();
