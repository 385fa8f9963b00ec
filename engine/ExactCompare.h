#pragma once

#include <cstdint>
#include <cstring>

// Exact comparisons that are meant: a cached input against its new value, a glide that has
// reached its fixed point. Spelled out so that they read as intended, not as a slip.
template <typename T>
constexpr bool exactlyEqual (T a, T b) noexcept
{
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
#endif
    return a == b;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

// The same bits: tells +0 from -0 and a NaN from nothing.
inline bool sameBits (float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

inline bool sameBits (double a, double b) noexcept
{
    uint64_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}
