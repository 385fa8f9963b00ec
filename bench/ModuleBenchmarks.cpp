// Speed of each module on its own at 48 kHz over 512-sample blocks, as the engine runs them; one
// stereo sample per item.
#include "engine/EffectEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;

// Steps a 32-bit linear congruential generator from a fixed seed, so calls with the same length
// return the same samples and runs stay comparable. Unsigned overflow wraps, which the generator
// relies on.
std::vector<float> noise (size_t length)
{
    std::vector<float> samples (length);
    uint32_t seed = 12345;
    for (auto& s : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        // The shift keeps the upper 24 bits, a range that a float holds exactly. Dividing by 2^24
        // gives 0 up to just under 1, and the scaling gives about -0.1 to 0.1: a seed of 2^31
        // becomes 2^23, then 0.5, then 0.
        s = static_cast<float> (seed >> 8) / 16777216.0f * 0.2f - 0.1f;
    }
    return samples;
}

// Starts from the defaults and overrides the fields below; a benchmark then changes at most one
// field of its own copy.
ParameterSnapshot heavySnapshot()
{
    ParameterSnapshot s;
    s.delaySettingsValid = true;
    s.doublerTimesValid = true;
    s.verbMode = 1;
    s.decaySeconds = 8.0f;
    s.filterModern = true;
    s.filterHpSlope = s.filterLpSlope = 2;
    s.filterHpHz = 200.0f;
    s.filterLpHz = 8000.0f;
    s.filterHpRes = s.filterLpRes = 60.0f;
    s.driveMode = 1;
    s.drive = 1.0f;
    s.doubleMode = 2;
    for (auto& d : s.delay)
    {
        d.voicing = 3;
        d.feedback = 0.75f;
    }
    for (auto& on : s.moduleOn)
        on = true;
    return s;
}

constexpr int block = 512;

// process (left, right, n) works in place on a block of fresh noise.
template <typename Process>
void runModule (benchmark::State& state, Process&& process)
{
    const auto inputLeft = noise (8 * block), inputRight = noise (8 * block + 7);
    std::vector<float> left (block), right (block);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (inputLeft.begin() + static_cast<std::ptrdiff_t> (position), block, left.begin());
        std::copy_n (inputRight.begin() + static_cast<std::ptrdiff_t> (position), block, right.begin());
        // Walks through seven start positions, 0 to 3072, then wraps to 0. The last copy ends at
        // sample 3584, inside the 4096 that the shorter input holds.
        position = (position + block) % (7 * block);
        process (left.data(), right.data(), block);
        // Marks the result as used, so that the compiler can't drop the processing as dead work.
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * block);
}

void BM_DelayVoiced (benchmark::State& state)
{
    auto s = heavySnapshot();
    s.delay[0].spatial = static_cast<int> (state.range (0));
    DelayModule delays;
    delays.prepare (rate);
    delays.updateVoicing (s, rate);
    delays.updateTimes (s, 120.0f, rate);
    delays.updateFeedbackFilters (rate);
    // One time value for each sample of the block, all equal, so the figure doesn't include a
    // changing delay time.
    const std::vector<double> times (block, 24000.0);
    runModule (state,
               [&] (float* l, float* r, int n) { delays.processBlock (0, l, r, l, r, times.data(), n, s, rate); });
}

void BM_Reverb (benchmark::State& state)
{
    auto s = heavySnapshot();
    // Replaces the mode from heavySnapshot, so the three runs differ only in verbMode and all keep
    // the 8 s decay.
    s.verbMode = static_cast<int> (state.range (0));
    Reverb reverb;
    reverb.prepare (rate);
    reverb.update (s, rate);
    runModule (state, [&] (float* l, float* r, int n) { reverb.processBlock (l, r, l, r, n, s); });
}

void BM_ModernFilter (benchmark::State& state)
{
    auto s = heavySnapshot();
    FilterModule filter;
    filter.prepare (rate);
    // Runs once before the timed loop, so its cost stays out of the figure.
    filter.blockStep (s, true, 512, rate);
    runModule (state, [&] (float* l, float* r, int n) { filter.processBlock (l, r, l, r, n, s); });
}

void BM_Distortion (benchmark::State& state)
{
    auto s = heavySnapshot();
    Distortion distortion;
    distortion.prepare (rate);
    distortion.update (s);
    runModule (state, [&] (float* l, float* r, int n) { distortion.processBlock (l, r, l, r, n, s.driveMode); });
}

void BM_Doubler (benchmark::State& state)
{
    auto s = heavySnapshot();
    Doubler doubler;
    doubler.prepare (rate);
    doubler.update (s, rate);
    // The LFO turns every sample, as the frame turns it.
    std::vector<float> lfoSin (block), lfoCos (block);
    runModule (state,
               [&] (float* l, float* r, int n)
               {
                   // Turning the LFO and storing its two phasor parts is timed along with the
                   // processing. The arrays are allocated outside the loop and must hold n values.
                   for (int i = 0; i < n; ++i)
                   {
                       doubler.advanceLfo();
                       lfoSin[static_cast<size_t> (i)] = doubler.lfoPhasor[0];
                       lfoCos[static_cast<size_t> (i)] = doubler.lfoPhasor[1];
                   }
                   doubler.processBlock (l, r, l, r, lfoSin.data(), lfoCos.data(), n, s, rate);
               });
}

// The mixer itself: every module off, parallel routing.
void BM_EngineFrame (benchmark::State& state)
{
    ParameterSnapshot s;
    s.delaySettingsValid = s.doublerTimesValid = true;
    for (auto& on : s.moduleOn)
        on = false;
    EffectEngine engine;
    engine.update (&s, 120.0f);
    engine.prepareToPlay (rate);
    auto left = noise (512), right = noise (512);
    for (auto _ : state)
    {
        // Called before each render, so its cost is part of the figure, unlike the module runs
        // above, which update once.
        engine.update (&s, 120.0f);
        engine.render (left.data(), right.data(), 512);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * 512);
}
} // namespace

BENCHMARK (BM_DelayVoiced)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (BM_Reverb)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (BM_ModernFilter);
BENCHMARK (BM_Distortion);
BENCHMARK (BM_Doubler);
BENCHMARK (BM_EngineFrame);
