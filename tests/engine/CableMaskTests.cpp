/*
 * Checks the rules for cable masks and the routing tables derived from them. A mask holds one byte
 * per source node, modules 0 to 5 and then the input at 6, and the bits of a byte name its
 * destinations: bits 0 to 5 are modules, 64 is the input and 128 the output. The table-driven
 * suites fix which masks are valid, then follow a patch number to its mask and on to processing
 * order, connected modules and output sources.
 */
#include "engine/CableMask.h"
#include "engine/RoutingGraph.h"
#include "helpers/CableMaskHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Widens the bytes to int so that they compare with the lists in PatchCase and print as numbers on
// failure.
std::vector<int> bytesOf (const CableMask& mask) { return { mask.bytes.begin(), mask.bytes.end() }; }

std::vector<int> connectedModules (const RoutingTables& t)
{
    std::vector<int> result;
    for (int m = 0; m < moduleCount; ++m)
        if (t.moduleConnected[m])
            result.push_back (m);
    return result;
}
} // namespace

struct ValidityCase
{
    const char* what;
    CableMask mask;
    bool valid;
};

// Readable case names in the test log.
void PrintTo (const ValidityCase& c, std::ostream* os) { *os << c.what; }

class CableMaskValidity : public ::testing::TestWithParam<ValidityCase>
{
};

TEST_P (CableMaskValidity, MatchesTheRules)
{
    EXPECT_EQ (isValidCableMask (GetParam().mask), GetParam().valid) << GetParam().what;
}

// In the three-module cycle, bytes 2, 4 and 1 make 0 -> 1 -> 2 -> 0 while the input feeds module 3
// alone: a cycle is refused even where no signal reaches it. Test names use the index because
// googletest accepts only letters, digits and underscores, and the descriptions contain spaces and
// symbols.
INSTANTIATE_TEST_SUITE_P (
    Masks, CableMaskValidity,
    ::testing::Values (ValidityCase { "all zero", maskOf ({ 0, 0, 0, 0, 0, 0, 0, 0 }), true },
                       ValidityCase { "parallel", parallelCableMask(), true },
                       ValidityCase { "serial", serialCableMask(), true },
                       ValidityCase { "byte 7 set", maskOf ({ 0, 0, 0, 0, 0, 0, 0, 1 }), false },
                       ValidityCase { "input to output", maskOf ({ 0, 0, 0, 0, 0, 0, 128, 0 }), false },
                       ValidityCase { "input to itself", maskOf ({ 0, 0, 0, 0, 0, 0, 64, 0 }), false },
                       ValidityCase { "module into the input", maskOf ({ 64, 0, 0, 0, 0, 0, 0, 0 }), false },
                       ValidityCase { "delay 1 to itself", maskOf ({ 1, 0, 0, 0, 0, 0, 0, 0 }), false },
                       ValidityCase { "delay 1 <-> delay 2", maskOf ({ 2, 1, 0, 0, 0, 0, 0, 0 }), false },
                       ValidityCase { "unreached three-module cycle", maskOf ({ 2, 4, 1, 0, 0, 0, 8, 0 }), false },
                       ValidityCase { "modules to the output only", maskOf ({ 128, 128, 128, 128, 128, 128, 0, 0 }),
                                      true },
                       ValidityCase { "input fans out to every module", maskOf ({ 0, 0, 0, 0, 0, 0, 63, 0 }), true }),
    [] (const auto& testCase) { return "case" + std::to_string (testCase.index); });

// Expected results for one patch number. The order lists all six modules, including those that are
// not in connected.
struct PatchCase
{
    int patch;
    std::vector<int> bytes;
    std::vector<int> order;
    std::vector<int> connected;
    std::vector<int> outputSources;
};

// googletest finds this overload through the namespace of its argument, so it has to stay beside
// PatchCase; without it a failing case prints as raw bytes.
void PrintTo (const PatchCase& c, std::ostream* os) { *os << "patch " << c.patch; }

class FixedRouting : public ::testing::TestWithParam<PatchCase>
{
};

TEST_P (FixedRouting, HasTheDocumentedTables)
{
    const auto& c = GetParam();
    const auto mask = patchToCableMask (c.patch);
    EXPECT_EQ (bytesOf (mask), c.bytes);
    EXPECT_TRUE (isValidCableMask (mask));

    const auto tables = deriveRoutingTables (mask);
    // The order is compared over its full length, while outputSources is compared only up to
    // outputSourceCount.
    EXPECT_EQ (std::vector<int> (tables.processingOrder, tables.processingOrder + moduleCount), c.order);
    EXPECT_EQ (connectedModules (tables), c.connected);
    EXPECT_EQ (std::vector<int> (tables.outputSources, tables.outputSources + tables.outputSourceCount),
               c.outputSources);
}

// Patch 1 traced: byte 6 = 16 sends the input to module 4, byte 4 = 4 leads on to module 2, and
// byte 2 = 128 to the output. Module 2 has to wait for 4, and the expected order 0, 1, 3, 4, 2, 5
// takes the lowest-numbered ready module at each step, idle ones included. Patch 5 is left to the
// fallback test below.
INSTANTIATE_TEST_SUITE_P (
    Patches, FixedRouting,
    ::testing::Values (
        PatchCase {
            0, { 128, 128, 128, 16, 39, 128, 8, 0 }, { 3, 4, 0, 1, 2, 5 }, { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 5 } },
        PatchCase { 1, { 0, 0, 128, 0, 4, 0, 16, 0 }, { 0, 1, 3, 4, 2, 5 }, { 2, 4 }, { 2 } },
        PatchCase { 2, { 0, 0, 0, 32, 0, 128, 8, 0 }, { 0, 1, 2, 3, 4, 5 }, { 3, 5 }, { 5 } },
        PatchCase { 3, { 0, 12, 128, 128, 0, 0, 2, 0 }, { 0, 1, 2, 3, 4, 5 }, { 1, 2, 3 }, { 2, 3 } },
        PatchCase { 4, { 2, 32, 128, 16, 1, 4, 8, 0 }, { 3, 4, 0, 1, 5, 2 }, { 0, 1, 2, 3, 4, 5 }, { 2 } },
        PatchCase { 6, { 0, 0, 16, 0, 128, 0, 4, 0 }, { 0, 1, 2, 3, 4, 5 }, { 2, 4 }, { 4 } }),
    [] (const auto& testCase) { return "patch" + std::to_string (testCase.param.patch); });

TEST (FixedRouting, SerialAndEmptyMasksHaveTheirTables)
{
    const auto serial = deriveRoutingTables (serialCableMask());
    EXPECT_EQ (std::vector<int> (serial.processingOrder, serial.processingOrder + 6),
               (std::vector<int> { 3, 4, 0, 1, 2, 5 }));
    EXPECT_EQ (connectedModules (serial), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    ASSERT_EQ (serial.outputSourceCount, 1);
    EXPECT_EQ (serial.outputSources[0], 5);

    const auto empty = deriveRoutingTables (CableMask {});
    EXPECT_EQ (std::vector<int> (empty.processingOrder, empty.processingOrder + 6),
               (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_TRUE (connectedModules (empty).empty());
    EXPECT_EQ (empty.outputSourceCount, 0);
}

TEST (FixedRouting, CustomAndUnknownPatchesGiveTheParallelMask)
{
    for (int patch : { 0, 5, 7, -1, 100 })
        EXPECT_EQ (patchToCableMask (patch), parallelCableMask()) << patch;
    // Patch 4 is a single chain too, but it ends 1, 5, 2 where the serial order ends 1, 2, 5.
    EXPECT_NE (patchToCableMask (4), serialCableMask());
}

TEST (RoutingTables, ConnectionNeedsBothInputAndOutput)
{
    // Input -> Delay 1 (no way out); Delay 2 -> Output (not fed); Reverb fed and to the output.
    const auto mask = maskOf ({ 0, 128, 128, 0, 0, 0, 1 | 4, 0 });
    ASSERT_TRUE (isValidCableMask (mask));
    const auto tables = deriveRoutingTables (mask);
    // Module 0 has a source but no route out, and module 1 a route out but no source. Module 2 has
    // both: bit 4 in byte 6 and 128 in its own byte.
    EXPECT_EQ (connectedModules (tables), (std::vector<int> { 2 }));
    // Sources are listed whether or not the module is connected.
    EXPECT_EQ (tables.sourceCount[0], 1);
    EXPECT_EQ (tables.sources[0][0], inputNode);
}

TEST (RoutingTables, SumsSourcesInAscendingNodeOrder)
{
    const auto tables = deriveRoutingTables (parallelCableMask());
    // Byte 3 = 16 makes module 3 the one source of module 4, and byte 6 = 8 makes the input the
    // one source of module 3.
    ASSERT_EQ (tables.sourceCount[4], 1);
    EXPECT_EQ (tables.sources[4][0], 3);
    ASSERT_EQ (tables.sourceCount[3], 1);
    EXPECT_EQ (tables.sources[3][0], inputNode);
}

TEST (RoutingTables, RouteSearchEndsOnCycles)
{
    // Even an invalid mask with a cycle terminates thanks to the depth limit.
    const auto mask = maskOf ({ 2, 1, 0, 0, 0, 0, 1, 0 });
    // The mask holds 0 -> 1, 1 -> 0 and input -> 0 with no output bit, so this search can only go
    // round the loop until it gives up.
    EXPECT_FALSE (routeExists (mask, 0, outputBit, 1));
    EXPECT_TRUE (routeExists (mask, inputNode, 1, 1));
}
