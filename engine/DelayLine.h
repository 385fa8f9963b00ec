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

    // Where an interpolated read of delaySamples falls: samples i and j = i + 1 (wrapped),
    // weighted by frac. Lines of equal size and write position share it.
    struct ReadPosition
    {
        int i;
        int j;
        float frac;
    };

    ReadPosition readPosition (float delaySamples) const noexcept
    {
        return readPosition (delaySamples, size(), static_cast<float> (size() - 2));
    }

    // The same for a caller that keeps the size n and the longest read n - 2 at hand.
    ReadPosition readPosition (float delaySamples, int n, float longestRead) const noexcept
    {
        return positionBehind (writeIndex, delaySamples, n, longestRead);
    }

    // The same from a write position that the caller keeps.
    static ReadPosition positionBehind (int writeIndex, float delaySamples, int n, float longestRead) noexcept
    {
        float d = delaySamples;
        if (d > longestRead)
            d = longestRead;
        else if (! (d >= 1.0f)) // also catches NaN
            d = 1.0f;

        double p = static_cast<double> (writeIndex) - static_cast<double> (d);
        if (p < 0.0)
            p += n;

        const int i = static_cast<int> (p);
        return { i, (i + 1 == n) ? 0 : i + 1, static_cast<float> (p - i) };
    }

    float readAt (const ReadPosition& r) const noexcept { return readAt (buffer.data(), r); }

    static float readAt (const float* samples, const ReadPosition& r) noexcept
    {
        const float a = samples[r.i];
        return a + (samples[r.j] - a) * r.frac;
    }

    // Linear interpolation, delay clamped to 1 .. N - 2.
    float readInterpolated (float delaySamples) const noexcept { return readAt (readPosition (delaySamples)); }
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
