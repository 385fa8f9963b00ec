/*
 * Turns a cable mask into the tables the render loop works from. deriveRoutingTables takes the
 * module order from orderModules, marks the modules on a route from input to output with
 * routeExists, then lists direct sources.
 */
#include "engine/RoutingGraph.h"

bool routeExists (const CableMask& mask, int from, int to, int depth) noexcept
{
    // Ends the search on a cyclic mask. From depth 1 at most six cables are followed, and at depth
    // 8 even a match counts as no route.
    if (depth > 7)
        return false;
    if (from == to)
        return true;

    for (int b = 0; b < 8; ++b)
        if (mask.hasCable (from, b) && routeExists (mask, b, to, depth + 1))
            return true;

    return false;
}

RoutingTables deriveRoutingTables (const CableMask& mask) noexcept
{
    RoutingTables tables;

    orderModules (mask, tables.processingOrder);

    for (int i = 0; i < moduleCount; ++i)
    {
        bool fedFromInput = false;
        for (int j = 0; j < 8 && ! fedFromInput; ++j)
            if (mask.hasCable (inputNode, j) && routeExists (mask, j, i, 1))
                fedFromInput = true;

        bool reachesOutput = false;
        for (int k = 0; k < 8 && ! reachesOutput; ++k)
            if (mask.hasCable (i, k) && routeExists (mask, k, outputBit, 1))
                reachesOutput = true;

        tables.moduleConnected[i] = fedFromInput && reachesOutput;
    }

    // sourceCount doubles as the next free slot, so it must start at 0; sources come out in
    // ascending node order.
    for (int i = 0; i < moduleCount; ++i)
        for (int n = 0; n <= inputNode; ++n)
            if (mask.hasCable (n, i))
                tables.sources[i][tables.sourceCount[i]++] = n;

    for (int n = 0; n <= inputNode; ++n)
        if (mask.hasCable (n, outputBit))
            tables.outputSources[tables.outputSourceCount++] = n;

    return tables;
}
