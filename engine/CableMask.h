#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The routing graph as eight bytes: byte i is source node i (0..5 modules, 6 the input),
// bit j a cable from node i into module j, bit 7 a cable to the output. Byte 7 is always 0.
struct CableMask
{
    std::array<uint8_t, 8> bytes {};

    uint8_t& operator[] (int node) noexcept { return bytes[static_cast<size_t> (node)]; }
    uint8_t operator[] (int node) const noexcept { return bytes[static_cast<size_t> (node)]; }

    bool hasCable (int source, int destination) const noexcept { return ((*this)[source] >> destination & 1) != 0; }

    friend bool operator== (const CableMask& a, const CableMask& b) noexcept { return a.bytes == b.bytes; }
    friend bool operator!= (const CableMask& a, const CableMask& b) noexcept { return a.bytes != b.bytes; }
};

// No module cabled to itself, no cycle among the modules, nothing into the input,
// the input neither to itself nor straight to the output, byte 7 zero.
bool isValidCableMask (const CableMask& mask) noexcept;

// Input -> Filter -> Distortion -> {Delay 1, Delay 2, Reverb, Doubling} -> Output.
CableMask parallelCableMask() noexcept;
// Input -> Filter -> Distortion -> Delay 1 -> Delay 2 -> Reverb -> Doubling -> Output.
CableMask serialCableMask() noexcept;

// Orders the six modules so that every module comes after the modules cabled into it, taking
// the lowest-numbered free module first; false when the modules hold a cycle (the order is
// then filled up with the remaining modules in index order).
bool orderModules (const CableMask& mask, int order[6]) noexcept;

// The fixed routing of a "patch" value; "Custom cables" (5) and unknown values give the parallel mask.
CableMask patchToCableMask (int patch) noexcept;

constexpr int customCablesPatch = 5;
