#pragma once

#include <functional>

// An exact comparison of two floating-point values, for the places where exactness is the point
// (a value unchanged since the last look, a setting equal to a reference). Spelled out so that the
// compiler's warning on == between floats keeps flagging the accidental ones.
template <typename Float>
constexpr bool exactlyEqual (Float a, Float b) noexcept
{
    return std::equal_to<Float>() (a, b);
}
