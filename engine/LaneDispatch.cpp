/*
 * Detects AVX2 once and keeps the path choice in an atomic flag.
 */
#include "engine/LaneDispatch.h"

#include <atomic>

namespace
{
bool detectWideLanes() noexcept
{
#if MIRELUNE_WIDE_LANES
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

// Set while the library loads, before any audio thread runs.
const bool cpuWide = detectWideLanes();
// Must follow cpuWide, since initialisers in one file run in order.
std::atomic<bool> wideChosen { cpuWide };
} // namespace

void setLaneWidth (LaneWidth width) noexcept
{
    // Asking for wide on a CPU without AVX2 stores false.
    wideChosen.store (width != LaneWidth::portable && cpuWide, std::memory_order_relaxed);
}

bool cpuHasWideLanes() noexcept { return cpuWide; }

bool useWideLanes() noexcept { return wideChosen.load (std::memory_order_relaxed); }
