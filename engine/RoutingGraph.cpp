#include "engine/RoutingGraph.h"

bool routeExists (const CableMask& mask, int from, int to, int depth) noexcept
{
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

    int inDegree[moduleCount] = {};
    for (int i = 0; i < moduleCount; ++i)
        for (int j = 0; j < moduleCount; ++j)
            if (mask.hasCable (i, j))
                ++inDegree[j];

    bool taken[moduleCount] = {};
    for (int pass = 0; pass < moduleCount; ++pass)
    {
        int next = -1;
        for (int m = 0; m < moduleCount && next < 0; ++m)
            if (! taken[m] && inDegree[m] == 0)
                next = m;

        if (next < 0) // only a mask with a cycle gets here; keep the order complete regardless
            for (int m = 0; m < moduleCount && next < 0; ++m)
                if (! taken[m])
                    next = m;

        tables.processingOrder[pass] = next;
        taken[next] = true;
        for (int j = 0; j < moduleCount; ++j)
            if (mask.hasCable (next, j))
                --inDegree[j];
    }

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

    for (int i = 0; i < moduleCount; ++i)
        for (int n = 0; n <= inputNode; ++n)
            if (mask.hasCable (n, i))
                tables.sources[i][tables.sourceCount[i]++] = n;

    for (int n = 0; n <= inputNode; ++n)
        if (mask.hasCable (n, outputBit))
            tables.outputSources[tables.outputSourceCount++] = n;

    return tables;
}
