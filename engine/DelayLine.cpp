/*
 * Sizes, zeroes and reads a circular sample buffer; prepare must come before any read.
 */
#include "DelayLine.h"

#include <algorithm>

void DelayLine::prepare (int lengthInSamples)
{
    // At least 4 samples keep the clamp range in readInteger valid.
    buffer.assign (static_cast<size_t> (std::max (lengthInSamples, 4)), 0.0f);
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

float DelayLine::readInteger (int delaySamples) const noexcept
{
    const int n = size();
    const int d = std::clamp (delaySamples, 1, n - 1);
    int p = writeIndex - d;
    if (p < 0)
        p += n;
    return buffer[static_cast<size_t> (p)];
}
