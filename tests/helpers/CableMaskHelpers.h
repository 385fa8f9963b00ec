#pragma once

#include "engine/CableMask.h"

#include <initializer_list>

// A mask from its bytes, node 0 first; missing bytes are 0.
inline CableMask maskOf (std::initializer_list<int> bytes)
{
    CableMask mask;
    int node = 0;
    for (int b : bytes)
        mask[node++] = static_cast<uint8_t> (b);
    return mask;
}
