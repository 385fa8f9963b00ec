#pragma once

#include "engine/CableMask.h"
#include "engine/ModuleIndex.h"

// What the render loop needs of a mask: the order in which the modules run, the sources
// summed into each module and into the output, and which modules lie on a route from the
// input to the output.
struct RoutingTables
{
    int processingOrder[moduleCount] = {};
    int sourceCount[moduleCount] = {};
    int sources[moduleCount][7] = {};
    int outputSources[7] = {};
    int outputSourceCount = 0;
    bool moduleConnected[moduleCount] = {};
};

// Depth-limited search along the cables of the mask; nodes 0..7, callers start at depth 1.
bool routeExists (const CableMask& mask, int from, int to, int depth) noexcept;

// Derives every table from a valid mask.
RoutingTables deriveRoutingTables (const CableMask& mask) noexcept;
