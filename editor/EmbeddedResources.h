#pragma once

#include <cstdint>

/** The hash that identifies an embedded resource by name: h = h * 31 + c over the name's bytes,
    each byte taken as a signed char, modulo 2^32. Null gives 0. */
uint32_t resourceNameHash (const char* name) noexcept;

/** The embedded resource with this name (such as "approved_png"), read in place: its first byte,
    with its byte count in sizeInBytes; null and 0 when the name is null, empty or unknown.
    Allocates nothing and keeps no state, so painting code may call it. */
const char* getNamedResource (const char* name, int& sizeInBytes);
