#pragma once

#include <cstddef>
#include <vector>

// A circular delay line. Reads come before the write of the current sample, so a
// delay of d samples returns the input written d samples earlier.
struct DelayLine
{
    std::vector<float> buffer;
    int writeIndex = 0;

    // Sizes the line and clears it (allocates; never while audio runs).
    void prepare (int lengthInSamples);
    // Zeroes the samples and the write position.
    void clear() noexcept;

    int size() const noexcept { return static_cast<int> (buffer.size()); }

    // Linear interpolation, delay clamped to 1 .. N - 2.
    float readInterpolated (float delaySamples) const noexcept;
    // Integer read, delay clamped to 1 .. N - 1.
    float readInteger (int delaySamples) const noexcept;

    void write (float x) noexcept
    {
        buffer[static_cast<size_t> (writeIndex)] = x;
        if (++writeIndex == size())
            writeIndex = 0;
    }
};

struct StereoDelayLine
{
    DelayLine left;
    DelayLine right;
};
