#pragma once

#include <algorithm>
#include <cstddef>

// Runs samples [0, n) through the Count stages of a chain skewed in time: in step t stage k
// works on sample t - k, so the stages of one step wait only on the step before, not on one
// another. Each stage still sees its samples in order, so every value is the one that running
// the samples one after the other gives. input (s) gives sample s's chain input, in order of s,
// and output (s, y) takes its result, also in order, Count - 1 steps later: so input (s) must
// not depend on the outputs of the Count - 1 samples before it.
template <int Count, typename Chain, typename Input, typename Output>
inline void runSkewed (Chain& chain, int n, Input&& input, Output&& output) noexcept
{
    using Value = decltype (input (0));
    Value pipe[static_cast<size_t> (Count)] = {}; // pipe[k]: what enters stage k in this step
    // One step: the last stage first, so that each one takes what its predecessor gave in the
    // step before; unrolled, so that the states and the pipe stay in registers.
    const auto step = [&] (int t, bool partial) noexcept
    {
#if defined(__GNUC__)
#pragma GCC unroll 16
#endif
        for (int k = Count - 1; k >= 0; --k)
        {
            const int s = t - k;
            if (partial && (s < 0 || s >= n))
                continue;
            const Value y = chain.stage (k, k == 0 ? input (s) : pipe[k]);
            if (k == Count - 1)
                output (s, y);
            else
                pipe[k + 1] = y;
        }
    };
    int t = 0;
    for (; t < std::min (Count - 1, n + Count - 1); ++t)
        step (t, true);
    for (; t < n; ++t)
        step (t, false);
    for (; t < n + Count - 1; ++t)
        step (t, true);
}
