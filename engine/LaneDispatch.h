#pragma once

// Which lane width the engine's wide paths run: 8-wide AVX2 where the CPU has it, else the
// portable path (SSE2 on x86-64). Both give the same bits; the choice is made once, when the
// library loads, so the audio thread only reads a flag.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MIRELUNE_WIDE_LANES 1
#define MIRELUNE_WIDE_TARGET __attribute__ ((target ("avx2")))
#else
#define MIRELUNE_WIDE_LANES 0
#define MIRELUNE_WIDE_TARGET
#endif

enum class LaneWidth
{
    automatic, // AVX2 where the CPU has it
    portable,  // never AVX2
    wide       // AVX2 if the CPU has it, as automatic; for tests that name the path they mean
};

// Process-wide choice; tests set it to run both paths. Not for the audio thread.
void setLaneWidth (LaneWidth width) noexcept;
bool cpuHasWideLanes() noexcept;
bool useWideLanes() noexcept;
