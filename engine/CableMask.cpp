/*
 * Builds, checks and orders routing masks. Validation rules out forbidden bits first and leaves
 * longer cycles to orderModules, which repeatedly takes a module whose incoming cables have all
 * been served. The numbered patches are built cable by cable through that same check, while the
 * parallel and serial masks are written out as finished bytes.
 */
#include "engine/CableMask.h"

#include "engine/ModuleIndex.h"

bool orderModules (const CableMask& mask, int order[6]) noexcept
{
    // Cables from the input do not count toward a module's in-degree.
    int inDegree[moduleCount] = {};
    for (int i = 0; i < moduleCount; ++i)
        for (int j = 0; j < moduleCount; ++j)
            if (mask.hasCable (i, j))
                ++inDegree[j];

    bool acyclic = true;
    bool taken[moduleCount] = {};
    for (int pass = 0; pass < moduleCount; ++pass)
    {
        int next = -1;
        for (int m = 0; m < moduleCount && next < 0; ++m)
            if (! taken[m] && inDegree[m] == 0)
                next = m;

        if (next < 0)
        {
            // Each module left is on a cycle or behind one, so the lowest untaken index is forced.
            // With only the cables 0 to 1 and 1 to 0, modules 2 to 5 go first, then 0 is forced,
            // which frees 1.
            acyclic = false;
            for (int m = 0; m < moduleCount && next < 0; ++m)
                if (! taken[m])
                    next = m;
        }

        order[pass] = next;
        taken[next] = true;
        for (int j = 0; j < moduleCount; ++j)
            if (mask.hasCable (next, j))
                --inDegree[j];
    }

    return acyclic;
}

bool isValidCableMask (const CableMask& mask) noexcept
{
    if (mask[7] != 0)
        return false;

    // Below 64 leaves bits 6 and 7 clear, so the input can reach modules only: 8 passes as a cable
    // into module 3, 128 is refused.
    if (mask[inputNode] >= 64)
        return false;

    for (int i = 0; i <= inputNode; ++i)
    {
        if (mask.hasCable (i, inputNode))
            return false;
        if (i < moduleCount && mask.hasCable (i, i))
            return false;
    }

    int order[moduleCount];
    return orderModules (mask, order);
}

// In signal order: byte 6 feeds module 3, whose 16 feeds module 4; there 39 = 1 + 2 + 4 + 32 fans
// out to 0, 1, 2 and 5, which each hold 128 for the output.
CableMask parallelCableMask() noexcept { return { { 128, 128, 128, 16, 39, 128, 8, 0 } }; }

// One bit per node, followed from byte 6: 3, 4, 0, 1, 2, 5, then the output.
CableMask serialCableMask() noexcept { return { { 2, 4, 32, 16, 1, 128, 8, 0 } }; }

namespace
{
struct Cable
{
    int source, destination;
};

template <size_t count>
CableMask buildMask (const Cable (&cables)[count]) noexcept
{
    CableMask mask;
    for (const auto& cable : cables)
    {
        // A cable that would break a rule is undone alone and the later ones are still tried, so
        // the mask is valid after each step.
        const auto before = mask;
        mask[cable.source] = static_cast<uint8_t> (mask[cable.source] | (1u << cable.destination));
        if (! isValidCableMask (mask))
            mask = before;
    }
    return mask;
}
} // namespace

CableMask patchToCableMask (int patch) noexcept
{
    switch (patch)
    {
        case 1:
        {
            const Cable cables[] = { { inputNode, distortionModule },
                                     { distortionModule, reverbModule },
                                     { reverbModule, outputBit } };
            return buildMask (cables);
        }
        case 2:
        {
            const Cable cables[] = { { inputNode, filterModule },
                                     { filterModule, doublingModule },
                                     { doublingModule, outputBit } };
            return buildMask (cables);
        }
        case 3:
        {
            const Cable cables[] = { { inputNode, delay2Module },
                                     { delay2Module, reverbModule },
                                     { delay2Module, filterModule },
                                     { reverbModule, outputBit },
                                     { filterModule, outputBit } };
            return buildMask (cables);
        }
        case 4:
        {
            const Cable cables[] = { { inputNode, filterModule },        { filterModule, distortionModule },
                                     { distortionModule, delay1Module }, { delay1Module, delay2Module },
                                     { delay2Module, doublingModule },   { doublingModule, reverbModule },
                                     { reverbModule, outputBit } };
            return buildMask (cables);
        }
        case 6:
        {
            const Cable cables[] = { { inputNode, reverbModule },
                                     { reverbModule, distortionModule },
                                     { distortionModule, outputBit } };
            return buildMask (cables);
        }
        default:
            return parallelCableMask();
    }
}
