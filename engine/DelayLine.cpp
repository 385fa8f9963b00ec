#include "DelayLine.h"

#include <algorithm>

void DelayLine::prepare (int lengthInSamples)
{
    buffer.assign (static_cast<size_t> (std::max (lengthInSamples, 4)), 0.0f);
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

float DelayLine::readInterpolated (float delaySamples) const noexcept
{
    const int n = size();
    float d = delaySamples;
    if (d > static_cast<float> (n - 2))
        d = static_cast<float> (n - 2);
    else if (! (d >= 1.0f)) // also catches NaN
        d = 1.0f;

    double p = static_cast<double> (writeIndex) - static_cast<double> (d);
    if (p < 0.0)
        p += n;

    const int i = static_cast<int> (p);
    const float frac = static_cast<float> (p - i);
    const int j = (i + 1 == n) ? 0 : i + 1;
    const float a = buffer[static_cast<size_t> (i)];
    return a + (buffer[static_cast<size_t> (j)] - a) * frac;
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
