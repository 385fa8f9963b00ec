/*
 * Checks how JSON text becomes a list of labels, first with small literals that fix the parsing
 * and conversion rules, then with the shipped layout resource. Both routes end in
 * appendLayoutLabels, which adds to a vector the caller owns, so the two helpers hand it a fresh
 * one. Boxes arrive as corner coordinates with y pointing up and are expected in pixels with y
 * pointing down. Two of the shipped tests identify labels by their place in the array, so
 * reordering the resource breaks them even when its content stays the same.
 */
#include "editor/EmbeddedResources.h"
#include "editor/TextLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace
{
// Parses one literal into a new list. The length travels beside the pointer, so nothing here
// relies on a terminating zero.
std::vector<LayoutLabel> build (const std::string& json)
{
    std::vector<LayoutLabel> labels;
    appendLayoutLabels (json.data(), static_cast<int> (json.size()), labels);
    return labels;
}

std::vector<LayoutLabel> shippedLabels()
{
    // The lookup writes the byte count through this argument. Null data or a zero count adds no
    // labels, so a failed lookup would show up as a wrong label count in the tests that use this
    // helper.
    int size = 0;
    const char* data = getNamedResource ("textlayout_json", size);
    std::vector<LayoutLabel> labels;
    appendLayoutLabels (data, size, labels);
    return labels;
}

// Pixels per layout unit. The span from -8.7 to 8.7 times this is 2200 pixels, so x maps to (x +
// 8.7) * pixels and y to 740 - y * pixels, which puts the layout origin at (1100, 740).
constexpr float pixels = 126.43678f;
} // namespace

TEST (LayoutLabels, TextThatIsNotAnArrayGivesNoLabels)
{
    // Covers an empty array, a cut-off array, plain values and broken text. The object with a
    // bounds key shows that bounds count only on elements of a top-level array, not on the
    // top-level value itself.
    const char* const texts[] = {
        "[]", "{}", "", "not json", "[1, 2", "42", "\"text\"", "{\"bounds\": [1, 2]}", "null"
    };
    for (const auto* text : texts)
        EXPECT_TRUE (build (text).empty()) << text;

    std::vector<LayoutLabel> labels;
    // Null data must add nothing whatever the count says, and a zero count must win over text that
    // would otherwise yield a label: an empty bounds array is enough for one, as
    // LabelsAreAppendedInArrayOrder shows.
    appendLayoutLabels (nullptr, 0, labels);
    appendLayoutLabels (nullptr, 10, labels);
    appendLayoutLabels ("[{\"bounds\":[]}]", 0, labels);
    EXPECT_TRUE (labels.empty());
}

TEST (LayoutLabels, ElementsWithoutABoundsArrayAreSkipped)
{
    // An element has to be an object whose bounds value is an array. The bare [1, 2, 3, 4] has
    // four numbers but no key, and number, string and object forms of bounds are dropped rather
    // than converted, which leaves KEPT as the one label.
    const auto labels = build (R"([
        1, "x", [1, 2, 3, 4], null,
        {"text": "NO BOUNDS", "x": 1, "y": 2, "size": 0.1},
        {"text": "NUMBER", "bounds": 3},
        {"text": "STRING", "bounds": "1, 2, 3, 4"},
        {"text": "OBJECT", "bounds": {"0": 1}},
        {"text": "KEPT", "bounds": [0, 0, 0, 0]}
    ])");

    ASSERT_EQ (labels.size(), 1u);
    EXPECT_EQ (labels[0].text, juce::String ("KEPT"));
}

TEST (LayoutLabels, AShortBoundsArrayReadsZerosForTheMissingCorners)
{
    // Entries are read as minX, minY, maxX, maxY. With two given, the corners are (1, 2) and (0,
    // 0), so the box spans x 0 to 1 and y 0 to 2: left is 8.7 * 126.43678 = 1100 and top is 740 -
    // 2 * 126.43678 = 487.126.
    const auto labels = build (R"([{"bounds": [1, 2]}])");
    ASSERT_EQ (labels.size(), 1u);
    const auto& box = labels[0].bounds;
    EXPECT_NEAR (box.getX(), 1100.0f, 1.0e-3f);
    EXPECT_NEAR (box.getY(), 487.126f, 1.0e-3f);
    EXPECT_NEAR (box.getWidth(), 126.437f, 1.0e-3f);
    EXPECT_NEAR (box.getHeight(), 252.874f, 1.0e-3f);
    EXPECT_NEAR (box.getRight(), 1226.437f, 1.0e-3f);
    EXPECT_NEAR (box.getBottom(), 740.0f, 1.0e-3f);

    // Missing keys read as empty text and zeros.
    EXPECT_TRUE (labels[0].text.isEmpty());
    EXPECT_EQ (labels[0].x, 0.0f);
    EXPECT_EQ (labels[0].y, 0.0f);
    EXPECT_EQ (labels[0].size, 0.0f);
}

TEST (LayoutLabels, BoxesConvertToDesignPixels)
{
    // One bounds array as JSON text with the pixel box expected from it. The top edge comes from
    // the larger y, because the axis flips.
    struct Case
    {
        const char* bounds;
        float left, top, width, height;
    };

    // [1, 0, 3, 2, 99] gives left 9.7 * pixels, about 1226.44, and top 740 - 2 * pixels, about
    // 487.13; the fifth entry has no effect. [1] leaves the other three values at zero and so
    // arrives with its x corners swapped. The string "1" and true both count as 1.
    const Case cases[] = {
        { "[0, 0, 0, 0]", 1100.0f, 740.0f, 0.0f, 0.0f },
        { "[-8.7, -5.8529, 8.7, 5.8529]", 0.0f, 740.0f - 5.8529f * pixels, 2200.0f, 2.0f * 5.8529f * pixels },
        // A box given with its corners swapped still spans the same rectangle.
        { "[3, 2, 1, 0]", (1.0f + 8.7f) * pixels, 740.0f - 2.0f * pixels, 2.0f * pixels, 2.0f * pixels },
        { "[1, 0, 3, 2, 99]", (1.0f + 8.7f) * pixels, 740.0f - 2.0f * pixels, 2.0f * pixels, 2.0f * pixels },
        { "[1]", 1100.0f, 740.0f, (1.0f + 8.7f) * pixels - 1100.0f, 0.0f },
        { "[\"1\", true, 0, 0]", 1100.0f, 740.0f - pixels, (1.0f + 8.7f) * pixels - 1100.0f, pixels },
    };

    for (const auto& c : cases)
    {
        const auto labels = build (std::string ("[{\"text\": \"T\", \"bounds\": ") + c.bounds + "}]");
        ASSERT_EQ (labels.size(), 1u) << c.bounds;
        EXPECT_NEAR (labels[0].bounds.getX(), c.left, 2.0e-3f) << c.bounds;
        EXPECT_NEAR (labels[0].bounds.getY(), c.top, 2.0e-3f) << c.bounds;
        EXPECT_NEAR (labels[0].bounds.getWidth(), c.width, 2.0e-3f) << c.bounds;
        EXPECT_NEAR (labels[0].bounds.getHeight(), c.height, 2.0e-3f) << c.bounds;
    }
}

TEST (LayoutLabels, FieldsAreReadAsTheirJsonValuesConvert)
{
    // Fields are converted rather than checked for type: the number 12 becomes text, the string
    // "1.5" a number, true becomes 1 and null becomes 0. Extra keys such as name and z don't stop
    // an element from being read.
    const auto labels = build (R"([
        {"name": "ignored", "z": 9, "text": "A", "x": -6.42, "y": 0.05, "size": 0.13, "bounds": [0, 0, 0, 0]},
        {"text": 12, "x": "1.5", "y": true, "size": null, "bounds": [0, 0, 0, 0]},
        {"text": "Ünïcode →", "bounds": [0, 0, 0, 0]}
    ])");

    ASSERT_EQ (labels.size(), 3u);
    EXPECT_EQ (labels[0].text, juce::String ("A"));
    EXPECT_EQ (labels[0].x, -6.42f);
    EXPECT_EQ (labels[0].y, 0.05f);
    EXPECT_EQ (labels[0].size, 0.13f);
    EXPECT_EQ (labels[1].text, juce::String ("12"));
    EXPECT_EQ (labels[1].x, 1.5f);
    EXPECT_EQ (labels[1].y, 1.0f);
    EXPECT_EQ (labels[1].size, 0.0f);
    // The expected text has to go through fromUTF8, because the plain char constructor of
    // juce::String is meant for ASCII.
    EXPECT_EQ (labels[2].text, juce::String::fromUTF8 ("Ünïcode →"));
}

TEST (LayoutLabels, LabelsAreAppendedInArrayOrder)
{
    // The list starts with one label, so the test notices if loading clears or overwrites what is
    // there. The element without bounds is dropped and leaves no gap: "3" follows "1" directly.
    std::vector<LayoutLabel> labels (1);
    labels[0].text = "existing";
    const std::string json = R"([{"text": "1", "bounds": []}, {"text": "2"}, {"text": "3", "bounds": [0]}])";
    appendLayoutLabels (json.data(), static_cast<int> (json.size()), labels);

    ASSERT_EQ (labels.size(), 3u);
    EXPECT_EQ (labels[0].text, juce::String ("existing"));
    EXPECT_EQ (labels[1].text, juce::String ("1"));
    EXPECT_EQ (labels[2].text, juce::String ("3"));
}

TEST (LayoutLabels, OnlyTheGivenByteCountIsRead)
{
    // The buffer runs on past the array with no zero byte in between, so the count is the only
    // thing that marks the end.
    const std::string json = R"([{"text": "A", "bounds": [0, 0, 0, 0]}]garbage)";
    std::vector<LayoutLabel> labels;
    appendLayoutLabels (json.data(), static_cast<int> (std::strlen (R"([{"text": "A", "bounds": [0, 0, 0, 0]}])")),
                        labels);
    EXPECT_EQ (labels.size(), 1u);
}

TEST (ShippedLayout, HoldsTheLegendsInOrder)
{
    // The order is nearly alphabetical but not quite: FREQ / RESO stands before DRIVE, and Custom
    // Patch after FUZZ. Repeated texts are separate labels, so sorting or removing repeats would
    // break the match. An index into this list is also the index used by the pinned rows below,
    // for example 108 for INIT / NORMAL ROUTING.
    const char* const texts[] = {
        "CLEAR PATCHING",
        "+",
        "+",
        "+",
        "+",
        "-",
        "-",
        "-",
        "-",
        "0 dB",
        "0 dB",
        "0 ms",
        "1/4",
        "1/8",
        "2300 ms",
        "14202 Hz",
        "24 dB",
        "24 dB",
        "25",
        "25",
        "250 Hz",
        "50",
        "50",
        "50",
        "6000 Hz",
        "64 Hz",
        "80",
        "BYPASS",
        "CHARACTER",
        "CHORUS",
        "CRUNCH",
        "DELAY 1",
        "DELAY 1",
        "DELAY 2",
        "DELAY 2",
        "DISTORTION",
        "DOT",
        "DOT",
        "DOUBLE",
        "DOUBLING",
        "DRAG TO PATCH",
        "FREQ / RESO",
        "DRIVE",
        "DRIVE",
        "FEEDBACK",
        "FEEDBACK",
        "FILTER",
        "FILTER",
        "FUZZ",
        "Custom Patch",
        "MIREL PLATE",
        "v1.0.0",
        "HALL",
        "HIGH CUT",
        "HIGH PASS",
        "I",
        "I",
        "I",
        "I",
        "I",
        "I",
        "IN",
        "IN",
        "IN",
        "IN",
        "IN",
        "IN",
        "IN",
        "IN",
        "INPUT",
        "INPUT",
        "DECAY",
        "LEVEL",
        "LEVEL",
        "LEVEL",
        "LEVEL",
        "LOAD",
        "LOW CUT",
        "LOW PASS",
        "MIX",
        "MODULAR FX RACK",
        "NEW",
        "OUT",
        "OUT",
        "OUT",
        "OUT",
        "OUT",
        "OUT",
        "OUT",
        "OUT",
        "OUTPUT",
        "OUTPUT",
        "LEVEL",
        "PATCHBAY",
        "STEREO",
        "STEREO",
        "PONG",
        "PONG",
        "PLATE",
        "PRE-DELAY",
        "PRESETS",
        "REVERB",
        "REVERB TIME / ms",
        "REVERB",
        "ROOM",
        "SAVE",
        "SPREAD",
        "MONO",
        "INIT / NORMAL ROUTING",
        "MONO",
        "STRAIGHT",
        "STRAIGHT",
        "SYNC",
        "SYNC",
        "TIGHT",
        "TIME",
        "TIME",
        "TIME",
        "TIME",
        "TONE",
        "TONE",
        "TRIPLET",
        "TRIPLET",
        "WARM",
        "WIDE",
        "23 ms",
        "28 ms",
        "80",
        "LEFT VOICE",
        "RIGHT VOICE",
    };

    const auto labels = shippedLabels();
    // This has to stop the test on a mismatch, since the loop indexes texts with the label index.
    // The fixed number after it still fails when an entry is dropped from the list and the
    // resource together.
    ASSERT_EQ (labels.size(), std::size (texts));
    ASSERT_EQ (labels.size(), 130u);

    for (size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ (labels[i].text, juce::String::fromUTF8 (texts[i])) << i;
        // The limits are inclusive and some labels sit right on them: index 80 has x = -7.03,
        // index 9 has y = -5.25 and index 100 has y = 5.23.
        EXPECT_GE (labels[i].x, -7.03f) << i;
        EXPECT_LE (labels[i].x, 6.94f) << i;
        EXPECT_GE (labels[i].y, -5.25f) << i;
        EXPECT_LE (labels[i].y, 5.23f) << i;
        EXPECT_GT (labels[i].size, 0.0f) << i;
        // Loading accepts short or degenerate bounds and gives a box without area, so the shipped
        // data needs this check of its own.
        EXPECT_GT (labels[i].bounds.getWidth(), 0.0f) << i;
        EXPECT_GT (labels[i].bounds.getHeight(), 0.0f) << i;
    }
}

TEST (ShippedLayout, PinnedRowsKeepTheirPlaces)
{
    // Anchor, size and box of one label in layout units, found by its place in the array. The
    // corners follow the order of the JSON bounds, with y pointing up.
    struct Row
    {
        int index;
        float x, y, size, minX, minY, maxX, maxY;
    };

    // Row 9 traced: left is (2.449 + 8.7) * 126.43678 = 1409.64, top is 740 + 5.213 * 126.43678 =
    // 1399.11 because the upper edge uses maxY = -5.213, and width is 0.202 * 126.43678 = 25.54.
    const Row rows[] = {
        { 9, 2.55f, -5.25f, 0.115f, 2.449f, -5.287f, 2.651f, -5.213f },
        { 10, 6.65f, -5.25f, 0.115f, 6.549f, -5.287f, 6.751f, -5.213f },
        { 11, 3.1f, 0.37f, 0.13f, 2.978f, 0.328f, 3.223f, 0.412f },
        { 12, 1.19f, 1.44f, 0.15f, 1.103f, 1.382f, 1.281f, 1.493f },
        { 13, -1.19f, 1.44f, 0.15f, -1.276f, 1.382f, -1.103f, 1.493f },
        { 14, 4.04f, 0.37f, 0.13f, 3.816f, 0.328f, 4.263f, 0.412f },
        { 15, 4.04f, -0.49f, 0.13f, 3.801f, -0.532f, 4.281f, -0.448f },
        { 16, -6.42f, 0.05f, 0.13f, -6.568f, 0.008f, -6.274f, 0.092f },
        { 17, -5.48f, 0.05f, 0.13f, -5.628f, 0.008f, -5.334f, 0.092f },
        { 18, -1.66f, -0.48f, 0.13f, -1.723f, -0.522f, -1.6f, -0.438f },
        { 19, 0.72f, -0.48f, 0.13f, 0.657f, -0.522f, 0.78f, -0.438f },
        { 20, -6.42f, 0.42f, 0.13f, -6.605f, 0.378f, -6.238f, 0.462f },
        { 21, -0.72f, -0.48f, 0.13f, -0.784f, -0.522f, -0.655f, -0.438f },
        { 22, 1.66f, -0.48f, 0.13f, 1.596f, -0.522f, 1.725f, -0.438f },
        { 23, 4.6f, -5.25f, 0.115f, 4.544f, -5.287f, 4.657f, -5.213f },
        { 24, -5.48f, 0.42f, 0.13f, -5.703f, 0.378f, -5.257f, 0.462f },
        { 25, 3.1f, -0.49f, 0.13f, 2.951f, -0.532f, 3.249f, -0.448f },
        { 26, -3.57f, 0.73f, 0.13f, -3.636f, 0.688f, -3.503f, 0.772f },
        { 29, 6.55f, 1.61f, 0.13f, 6.314f, 1.567f, 6.785f, 1.652f },
        { 42, -3.57f, 2.22f, 0.13f, -3.724f, 2.179f, -3.414f, 2.261f },
        { 43, -2.87f, -2.03f, 0.105f, -2.994f, -2.062f, -2.745f, -1.998f },
        { 49, 0.0f, 4.75f, 0.17f, -0.469f, 4.696f, 0.468f, 4.804f },
        { 50, 3.57f, 1.72f, 0.147f, 3.105f, 1.672f, 4.031f, 1.768f },
        { 55, -0.43f, 3.195f, 0.105f, -0.434f, 3.163f, -0.426f, 3.227f },
        { 56, 1.95f, 3.195f, 0.105f, 1.946f, 3.163f, 1.954f, 3.227f },
        { 57, 4.34f, 3.195f, 0.09f, 4.337f, 3.167f, 4.343f, 3.223f },
        { 58, -5.18f, 3.195f, 0.12f, -5.184f, 3.158f, -5.176f, 3.232f },
        { 59, -2.81f, 3.195f, 0.09f, -2.813f, 3.167f, -2.807f, 3.223f },
        { 60, 6.72f, 3.195f, 0.09f, 6.717f, 3.167f, 6.723f, 3.223f },
        { 68, -7.0f, -4.83f, 0.08f, -7.03f, -4.855f, -6.97f, -4.805f },
        { 70, 2.55f, -4.47f, 0.11f, 2.42f, -4.505f, 2.688f, -4.436f },
        { 79, 4.6f, -4.47f, 0.11f, 4.525f, -4.504f, 4.683f, -4.436f },
        { 80, -7.03f, 4.23f, 0.205f, -7.013f, 4.164f, -5.386f, 4.295f },
        { 89, -7.0f, -5.12f, 0.08f, -7.068f, -5.146f, -6.929f, -5.095f },
        { 91, 6.65f, -4.47f, 0.11f, 6.467f, -4.505f, 6.836f, -4.435f },
        { 100, 0.0f, 5.23f, 0.14f, -0.247f, 5.184f, 0.252f, 5.276f },
        { 108, 0.0f, -3.88f, 0.073f, -0.369f, -3.908f, 0.373f, -3.855f },
        { 114, 5.35f, 1.61f, 0.13f, 5.185f, 1.568f, 5.515f, 1.652f },
        { 124, 5.95f, 1.61f, 0.13f, 5.806f, 1.569f, 6.085f, 1.651f },
        { 125, 5.48f, 2.28f, 0.17f, 5.285f, 2.226f, 5.674f, 2.334f },
        { 126, 6.42f, 2.28f, 0.17f, 6.22f, 2.226f, 6.619f, 2.334f },
        { 127, 5.95f, -0.34f, 0.13f, 5.885f, -0.381f, 6.016f, -0.299f },
    };

    const auto labels = shippedLabels();
    // Guards the indexing in the loop, where the largest index is 127.
    ASSERT_EQ (labels.size(), 130u);

    for (const auto& row : rows)
    {
        const auto& label = labels[static_cast<size_t> (row.index)];
        // Position and size stay in layout units and compare exactly; the box alone is converted
        // to pixels.
        EXPECT_EQ (label.x, row.x) << row.index;
        EXPECT_EQ (label.y, row.y) << row.index;
        EXPECT_EQ (label.size, row.size) << row.index;
        EXPECT_NEAR (label.bounds.getX(), (row.minX + 8.7f) * pixels, 1.0e-3f) << row.index;
        EXPECT_NEAR (label.bounds.getY(), 740.0f - row.maxY * pixels, 1.0e-3f) << row.index;
        // Both edges contribute rounding to a width or height, so the tolerance is twice that of a
        // single edge.
        EXPECT_NEAR (label.bounds.getWidth(), (row.maxX - row.minX) * pixels, 2.0e-3f) << row.index;
        EXPECT_NEAR (label.bounds.getHeight(), (row.maxY - row.minY) * pixels, 2.0e-3f) << row.index;
    }

    // The routing caption's size label gives its font height and box (10.706666 px, 442.52875 x 15.690804).
    EXPECT_NEAR (labels[108].size * pixels * 1.16f, 10.706666f, 1.0e-4f);
    // The size of 0.073 units is about 9.23 pixels; times 1.16 that gives the font height, and
    // times 1.7 the box height.
    EXPECT_NEAR (labels[108].size * 1.7f * pixels, 15.690804f, 1.0e-4f);
}

TEST (ShippedLayout, EveryElementCarriesAllKeysWithinTheDepthRange)
{
    // Reads the raw JSON instead of the loaded labels, because loading turns a missing key into
    // empty text or zero and would hide the gap.
    int size = 0;
    const char* data = getNamedResource ("textlayout_json", size);
    ASSERT_NE (data, nullptr);
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (data, size));
    ASSERT_TRUE (parsed.isArray());
    ASSERT_EQ (parsed.size(), 130);

    for (int i = 0; i < parsed.size(); ++i)
    {
        const auto& element = parsed[i];
        ASSERT_TRUE (element.isObject()) << i;
        for (const auto* key : { "name", "text", "x", "y", "z", "size", "bounds" })
            EXPECT_TRUE (element.hasProperty (key)) << i << " " << key;

        const auto z = static_cast<double> (element["z"]);
        EXPECT_GE (z, 0.16) << i;
        EXPECT_LE (z, 0.28) << i;
        // size() is 0 for a value that isn't an array, so this also fails for bounds of another
        // type.
        EXPECT_EQ (element["bounds"].size(), 4) << i;
    }
}

TEST (ShippedLayout, TheModuleAreaLegendsComeToSeventyTwo)
{
    // The lettering the editor draws itself: the module area, the names above the bottom dials
    // and every "DRIVE", less the default texts that live values replace.
    const char* const live[] = { "1/4",  "1/8",     "25",    "50",       "80",          "250 Hz", "6000 Hz", "24 dB",
                                 "0 ms", "2300 ms", "64 Hz", "14202 Hz", "MIREL PLATE", "23 ms",  "28 ms",   "0 dB" };
    int drawn = 0;
    for (const auto& label : shippedLabels())
    {
        // The limits are exclusive. DRIVE needs its own text test because the one at index 43 has
        // y = -2.03, below the area. The row at y = -4.47 brings in INPUT, MIX and OUTPUT at
        // indices 70, 79 and 91.
        const bool moduleArea = label.x > -7.1f && label.x < 7.1f && label.y > -1.5f && label.y < 3.6f;
        const bool taken =
            moduleArea || (label.x > 2.0f && std::abs (label.y + 4.47f) < 0.02f) || label.text == "DRIVE";
        bool isLive = false;
        // Matches by text alone, wherever the label stands. Index 26, "80" at (-3.57, 0.73), lies
        // inside the module area and still isn't counted.
        for (const auto* text : live)
            isLive = isLive || label.text == text;
        drawn += taken && ! isLive ? 1 : 0;
    }
    EXPECT_EQ (drawn, 72);
}
