/*
 * Checks the images, font and layout data built into the plug-in against the panel geometry.
 * Expected names and sizes are listed by hand in helpers; the tests look each one up by name,
 * decode it and compare pixels. Strips cover only some rows of the panel, while the geometry uses
 * full panel coordinates, so the strip's top row is added or subtracted whenever the two meet.
 * Pairs of pictures must be identical outside the area where they are meant to differ, so that one
 * can be drawn over the other without a visible seam.
 */
#include "editor/EmbeddedResources.h"
#include "editor/PanelGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using namespace panel;

struct ImageSpec
{
    std::string name;
    int width, height;
};

// Source digit first, then destination, so "cable01_png" runs from 0 to 1. Left out are a node to
// itself, destination 6, and 6 to 7. That leaves six destinations for each of seven sources, 42
// names. The rule is spelled out here and must agree with isPossibleCable, which the cable image
// test uses.
std::vector<std::string> cableNames()
{
    std::vector<std::string> names;
    for (int s = 0; s <= 6; ++s)
        for (int d = 0; d <= 7; ++d)
            if (d != s && d != 6 && ! (s == 6 && d == 7))
                names.push_back ("cable" + std::to_string (s) + std::to_string (d) + "_png");
    return names;
}

std::vector<ImageSpec> imageSpecs()
{
    std::vector<ImageSpec> specs = {
        { "approved_png", 2200, 1480 }, { "underlay_png", 2200, 1480 }, { "nocables_png", 2200, 1480 },
        { "knobs_png", 2200, 1480 },    { "meterlit_png", 2200, 148 },  { "meterdark_png", 2200, 148 },
        { "version_png", 2200, 74 },
    };

    // Each digit has a full-width strip of its own, with the digit repeated in all the cells.
    for (int d = 0; d <= 9; ++d)
        specs.push_back ({ "digit" + std::to_string (d) + "_png", 2200, 74 });

    for (const auto& name : cableNames())
        specs.push_back ({ name, 2200, 266 });

    // Frame sides of the shipped strips, which fix how large each dial is drawn.
    const std::pair<const char*, int> sides[] = {
        { "drive", 180 },      { "spread", 177 },        { "delay1Time", 144 },
        { "delay2Time", 144 }, { "input", 93 },          { "mix", 93 },
        { "output", 93 },      { "amount4", 87 },        { "amount3", 83 },
        { "amount5", 83 },     { "amount2", 80 },        { "delay1Feedback", 77 },
        { "delay1Tone", 77 },  { "delay2Feedback", 77 }, { "delay2Tone", 77 },
    };

    // A strip is 61 square frames side by side, so "drive" with side 180 must be 180 * 61 = 10980
    // pixels wide and 180 high.
    for (const auto& [id, side] : sides)
        specs.push_back ({ std::string ("dial") + id + "_jpg", side * 61, side });

    return specs;
}

std::vector<std::string> allResourceNames()
{
    std::vector<std::string> names;
    for (const auto& spec : imageSpecs())
        names.push_back (spec.name);
    names.push_back ("FigtreeRegular_ttf");
    names.push_back ("textlayout_json");
    return names;
}

// An unknown name or data that cannot be decoded gives an invalid image, so callers assert isValid
// before they touch pixels.
juce::Image loadImage (const std::string& name)
{
    int size = 0;
    const char* data = getNamedResource (name.c_str(), size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size)) : juce::Image();
}

// Reads the stored, premultiplied pixel with no conversion. This is only right for images with an
// alpha channel, which the PNGs have; the JPEG dial strips are read with getPixelColour instead.
// Coordinates are not checked, so they must lie inside the image.
juce::PixelARGB pixel (const juce::Image::BitmapData& data, int x, int y)
{
    return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
}

// Exact equality, alpha included. This suits PNG, which loses nothing.
bool samePixel (juce::PixelARGB a, juce::PixelARGB b) { return a.getNativeARGB() == b.getNativeARGB(); }

// The right and bottom edges are excluded: left 10 with width 5 covers 10 to 14.
bool inside (int x, int y, int left, int top, int width, int height)
{
    return x >= left && y >= top && x < left + width && y < top + height;
}
} // namespace

TEST (ResourceNameHash, MatchesTheDocumentedExamples)
{
    // The hash multiplies by 31 and adds the next character, in 32 bits that wrap around.
    EXPECT_EQ (resourceNameHash ("approved_png"), 0x13C214A1u);
    // The single byte counts as -1, which wraps to all ones in the unsigned result.
    EXPECT_EQ (resourceNameHash ("\xff"), 0xFFFFFFFFu);
    EXPECT_EQ (resourceNameHash (""), 0u);
    // Null gives the same result as the empty string instead of being read.
    EXPECT_EQ (resourceNameHash (nullptr), 0u);
    // A byte above 0x7f counts as negative.
    EXPECT_EQ (resourceNameHash ("a\x80"), 97u * 31u - 128u);
}

TEST (ResourceNameHash, AllNamesOfTheSetDiffer)
{
    // A set drops duplicates, so it ends up as large as the name list only if no two names share a
    // hash.
    std::set<uint32_t> hashes;
    for (const auto& name : allResourceNames())
        hashes.insert (resourceNameHash (name.c_str()));

    // 7 whole-width pictures, 10 digits, 42 cables and 15 dials make 74; the typeface and the text
    // layout bring it to 76. Adding a resource changes both counts.
    EXPECT_EQ (allResourceNames().size(), 76u);
    EXPECT_EQ (hashes.size(), 76u);
}

TEST (NamedResource, EveryNameOfTheSetIsFound)
{
    for (const auto& name : allResourceNames())
    {
        // Starts at an impossible size, so a lookup that finds the data but forgets to set the
        // size fails too.
        int size = -1;
        const char* data = getNamedResource (name.c_str(), size);
        EXPECT_NE (data, nullptr) << name;
        EXPECT_GT (size, 0) << name;
    }
}

TEST (NamedResource, NullEmptyAndUnknownNamesGiveNothing)
{
    // Near misses: wrong case, missing or altered suffix, a trailing space, and cables the naming
    // rule excludes, such as "cable00_png" and "cable67_png". Names must match exactly.
    const char* const absent[] = {
        "",
        "Approved_png",
        "APPROVED_PNG",
        "approved",
        "approved.png",
        "approved_png ",
        "cable00_png",
        "cable11_png",
        "cable06_png",
        "cable56_png",
        "cable67_png",
        "cable77_png",
        "cable70_png",
        "cable66_png",
        "cable-0-1.png",
        "dialDrive_jpg",
        "dialdelay1Ms_jpg",
        "dialamount0_jpg",
        "digit10_png",
        "figtreeregular_ttf",
    };

    for (const auto* name : absent)
    {
        // Starts non-zero to show that a failed lookup clears the size and does not leave the
        // caller's old value.
        int size = 123;
        EXPECT_EQ (getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = 123;
    EXPECT_EQ (getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (NamedResource, RepeatedLookupsReturnTheSameBytesInPlace)
{
    int first = 0, second = 0;
    const char* a = getNamedResource ("approved_png", first);
    const char* b = getNamedResource ("approved_png", second);
    // The same address both times means the data is handed out in place, not copied, so callers
    // have nothing to free.
    EXPECT_EQ (a, b);
    EXPECT_EQ (first, second);
}

TEST (NamedResource, TheTypefaceLoads)
{
    int size = 0;
    const char* data = getNamedResource ("FigtreeRegular_ttf", size);
    ASSERT_NE (data, nullptr);
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    ASSERT_NE (typeface, nullptr);
    // The name is read from the font data itself, so this also shows that the right font is
    // embedded.
    EXPECT_EQ (typeface->getName(), juce::String ("Figtree"));
}

TEST (PanelArt, ImagesHaveTheirKindsAndSizes)
{
    for (const auto& spec : imageSpecs())
    {
        int size = 0;
        const auto* data = reinterpret_cast<const unsigned char*> (getNamedResource (spec.name.c_str(), size));
        ASSERT_NE (data, nullptr) << spec.name;
        // The header checks below read up to byte 28, so a shorter block has to stop the test
        // here.
        ASSERT_GT (size, 32) << spec.name;

        const bool isJpeg = spec.name.size() > 4 && spec.name.substr (spec.name.size() - 4) == "_jpg";
        if (isJpeg)
        {
            // JPEG data starts with the bytes FF D8.
            EXPECT_EQ (data[0], 0xff) << spec.name;
            EXPECT_EQ (data[1], 0xd8) << spec.name;
        }
        else
        {
            // PNG signature, then IHDR: 8-bit, RGBA (colour type 6), not interlaced.
            EXPECT_EQ (std::string (reinterpret_cast<const char*> (data) + 1, 3), "PNG") << spec.name;
            // The signature takes 8 bytes and the chunk length 4, so the chunk type is at 12.
            // Width and height follow at 16 and 20, which puts the bit depth at 24, the colour
            // type at 25 and the interlace method at 28.
            EXPECT_EQ (std::string (reinterpret_cast<const char*> (data) + 12, 4), "IHDR") << spec.name;
            EXPECT_EQ (data[24], 8) << spec.name;
            EXPECT_EQ (data[25], 6) << spec.name;
            EXPECT_EQ (data[28], 0) << spec.name;
        }

        // A good header is not enough: the whole picture must decode and have the listed size,
        // which the pixel loops in the other tests depend on.
        const auto image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
        ASSERT_TRUE (image.isValid()) << spec.name;
        EXPECT_EQ (image.getWidth(), spec.width) << spec.name;
        EXPECT_EQ (image.getHeight(), spec.height) << spec.name;

        if (isJpeg)
        {
            EXPECT_EQ (image.getWidth() / 61, image.getHeight()) << spec.name;
        }
    }
}

TEST (PanelArt, DialStripsMatchTheDialTable)
{
    for (const auto& dial : dials)
    {
        const auto strip = loadImage (std::string ("dial") + dial.id + "_jpg");
        ASSERT_TRUE (strip.isValid()) << dial.id;
        // Ties the picture to the table used for drawing: if the two disagreed, frames would be
        // cut at the wrong columns.
        EXPECT_EQ (strip.getWidth() / dialFrameCount, dial.frameSide) << dial.id;

        // The first and the last frame show the cap turned differently.
        const int side = dial.frameSide;
        const juce::Image::BitmapData data (strip, juce::Image::BitmapData::readOnly);
        int differing = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                // Frames are numbered 0 to 60, so the last one starts at 60 * side; for a side of
                // 180 that is column 10800.
                const auto a = data.getPixelColour (x, y), b = data.getPixelColour (x + 60 * side, y);
                // JPEG is lossy, so small differences in brightness mean nothing and only clear
                // ones are counted.
                if (std::abs (a.getBrightness() - b.getBrightness()) > 0.2f)
                    ++differing;
            }
        // The required number grows with the dial: a frame of side 180 needs at least 181 clearly
        // different pixels.
        EXPECT_GT (differing, side) << dial.id;
    }
}

TEST (PanelArt, ApprovedEqualsNoCablesOutsideThePatchBayBand)
{
    const auto approved = loadImage ("approved_png");
    const auto noCables = loadImage ("nocables_png");
    ASSERT_TRUE (approved.isValid() && noCables.isValid());

    const juce::Image::BitmapData a (approved, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (noCables, juce::Image::BitmapData::readOnly);
    int outsideDifferences = 0, insideDifferences = 0;

    for (int y = 0; y < designHeight; ++y)
        for (int x = 0; x < designWidth; ++x)
        {
            const bool same = samePixel (pixel (a, x, y), pixel (b, x, y));
            // The band is given in panel coordinates, and these two pictures cover the whole
            // panel, so no offset is needed.
            if (inside (x, y, cableBandArea.x, cableBandArea.y, cableBandArea.w, cableBandArea.h))
                insideDifferences += same ? 0 : 1;
            else
                outsideDifferences += same ? 0 : 1;
        }

    // Not one pixel may differ, or switching between the two pictures would show outside the patch
    // bay.
    EXPECT_EQ (outsideDifferences, 0);
    EXPECT_GT (insideDifferences, 10000); // the default cables are plugged
}

TEST (PanelArt, CableImagesHoldOneCableInsideTheBand)
{
    for (int s = 0; s <= 6; ++s)
        for (int d = 0; d <= 7; ++d)
        {
            if (! isPossibleCable (s, d))
                continue;

            const auto name = "cable" + std::to_string (s) + std::to_string (d) + "_png";
            const auto image = loadImage (name);
            ASSERT_TRUE (image.isValid()) << name;
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

            // Counts whatever is not fully transparent outside the band; even a faint shadow there
            // would be drawn over the panel around it.
            int strayPixels = 0;
            for (int y = 0; y < cableStripHeight; ++y)
                for (int x = 0; x < designWidth; ++x)
                    if (! inside (x, y + cableStripTop, cableBandArea.x, cableBandArea.y, cableBandArea.w,
                                  cableBandArea.h)
                        && pixel (data, x, y).getAlpha() != 0)
                        ++strayPixels;

            EXPECT_EQ (strayPixels, 0) << name;

            // Plugged at both ends: opaque at the output jack of s and the input jack of d.
            const int outY = static_cast<int> (outputJackRowY) - cableStripTop;
            const int inY = static_cast<int> (inputJackRowY) - cableStripTop;
            EXPECT_EQ (pixel (data, static_cast<int> (jackX (s)), outY).getAlpha(), 255) << name;
            EXPECT_EQ (pixel (data, static_cast<int> (jackX (d)), inY).getAlpha(), 255) << name;

            // ... and nowhere near the jacks of a node it does not connect.
            for (int other = 0; other < routingNodeCount; ++other)
                if (other != s && other != d && nodeHasOutputJack (other))
                {
                    // Looks 14 rows above the output jacks. Both ends of the cable are skipped, as
                    // its plugs may cover that spot, and so are nodes without an output jack.
                    EXPECT_EQ (pixel (data, static_cast<int> (jackX (other)), outY - 14).getAlpha(), 0)
                        << name << " at " << other;
                }
        }
}

TEST (PanelArt, DigitStripsDifferOnlyInsideTheCells)
{
    std::vector<juce::Image> strips;
    for (int d = 0; d <= 9; ++d)
    {
        strips.push_back (loadImage ("digit" + std::to_string (d) + "_png"));
        ASSERT_TRUE (strips.back().isValid()) << d;
    }

    // Takes strip coordinates; adding the strip's top makes the row comparable with the cell
    // rectangles, which are in panel coordinates.
    auto inCell = [] (int x, int y)
    {
        for (int cell = 0; cell < digitCellCount; ++cell)
            if (inside (x, y + digitStripTop, digitCellLeft[cell], digitCellTop, digitCellWidth, digitCellHeight))
                return true;
        return false;
    };

    // Strip 8 is the common reference. If each other strip equals it outside the cells, they all
    // equal one another there.
    const juce::Image::BitmapData reference (strips[8], juce::Image::BitmapData::readOnly);
    for (int d = 0; d <= 9; ++d)
    {
        if (d == 8)
            continue;

        const juce::Image::BitmapData data (strips[static_cast<size_t> (d)], juce::Image::BitmapData::readOnly);
        int outside = 0, insideCells = 0;
        for (int y = 0; y < digitStripHeight; ++y)
            for (int x = 0; x < designWidth; ++x)
            {
                // The conditional below picks the counter to increase, so each pixel is booked
                // either inside or outside the cells.
                const bool same = samePixel (pixel (reference, x, y), pixel (data, x, y));
                (inCell (x, y) ? insideCells : outside) += same ? 0 : 1;
            }

        EXPECT_EQ (outside, 0) << d;
        // At least one pixel must differ, which catches the same picture stored under two digits.
        EXPECT_GT (insideCells, 0) << d;
    }

    // Every cell shows the strip's digit: the four cells of one strip look alike.
    const juce::Image::BitmapData two (strips[2], juce::Image::BitmapData::readOnly);
    // Cell 0 is the pattern and the others are compared with it at the same offset from their own
    // left edge. The rows run in panel coordinates here, so the strip's top is subtracted on
    // reading.
    for (int cell = 1; cell < digitCellCount; ++cell)
    {
        int unlike = 0;
        for (int y = digitCellTop; y < digitCellTop + digitCellHeight; ++y)
            for (int x = 0; x < digitCellWidth; ++x)
            {
                const auto a = two.getPixelColour (digitCellLeft[0] + x, y - digitStripTop);
                const auto b = two.getPixelColour (digitCellLeft[cell] + x, y - digitStripTop);
                if (std::abs (a.getBrightness() - b.getBrightness()) > 0.25f)
                    ++unlike;
            }
        // A few edge pixels may differ: up to 19 per cell are accepted, each counted only if its
        // brightness is off by more than 0.25.
        EXPECT_LT (unlike, 20) << cell;
    }
}

TEST (PanelArt, MeterStripsDifferOnlyInsideTheSegments)
{
    const auto lit = loadImage ("meterlit_png");
    const auto dark = loadImage ("meterdark_png");
    ASSERT_TRUE (lit.isValid() && dark.isValid());
    const juce::Image::BitmapData a (lit, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (dark, juce::Image::BitmapData::readOnly);

    // The segment rectangles are in panel coordinates, so the strip's top is added to the row
    // before the test.
    auto inSegment = [] (int x, int y)
    {
        for (int row = 0; row < 2; ++row)
            for (int segment = 0; segment < meterSegmentCount; ++segment)
            {
                const auto r = meterSegmentRect (row, segment);
                if (inside (x, y + meterStripTop, r.x, r.y, r.w, r.h))
                    return true;
            }
        return false;
    };

    int outside = 0;
    for (int y = 0; y < meterStripHeight; ++y)
        for (int x = 0; x < designWidth; ++x)
            if (! inSegment (x, y) && ! samePixel (pixel (a, x, y), pixel (b, x, y)))
                ++outside;
    EXPECT_EQ (outside, 0);

    // Every segment is brighter lit than dark.
    for (int row = 0; row < 2; ++row)
        for (int segment = 0; segment < meterSegmentCount; ++segment)
        {
            const auto r = meterSegmentRect (row, segment);
            // The middle of the segment, away from its edges; only the row needs shifting, as the
            // strip spans the full width of the panel.
            const int cx = r.x + r.w / 2, cy = r.y + r.h / 2 - meterStripTop;
            // The margin of 0.3 asks for a difference that can be seen, not merely a pixel that is
            // not the same.
            EXPECT_GT (a.getPixelColour (cx, cy).getBrightness(), b.getPixelColour (cx, cy).getBrightness() + 0.3f)
                << row << " " << segment;
        }
}

TEST (PanelArt, UnderlayIsTheBarePanel)
{
    const auto approved = loadImage ("approved_png");
    const auto underlay = loadImage ("underlay_png");
    ASSERT_TRUE (approved.isValid() && underlay.isValid());
    const juce::Image::BitmapData a (approved, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData u (underlay, juce::Image::BitmapData::readOnly);

    // Lamps lit in the art and out in the underlay: the power lamps and the art selector slots.
    for (int column = 0; column < moduleColumnCount; ++column)
    {
        // One sample at the lamp's centre is enough, since a lit lamp must be clearly brighter
        // there than an unlit one.
        const auto lamp = powerLampRect (column);
        const int x = static_cast<int> (lamp.centreX()), y = static_cast<int> (lamp.centreY());
        EXPECT_GT (a.getPixelColour (x, y).getBrightness(), u.getPixelColour (x, y).getBrightness() + 0.3f) << column;
    }

    // A negative slot means the row has no lit lamp in the art, so there is nothing to compare.
    for (const auto& row : selectorRows)
        if (row.artSlot >= 0)
        {
            const auto lamp = selectorLamp (row, row.artSlot);
            const int x = static_cast<int> (lamp.centreX()), y = static_cast<int> (lamp.centreY());
            EXPECT_GT (a.getPixelColour (x, y).getBrightness(), u.getPixelColour (x, y).getBrightness() + 0.3f);
        }

    // No dial caps: the centre of each dial differs between the two.
    for (const auto& dial : dials)
    {
        // The dial table is in scene coordinates and has to be converted to picture pixels first;
        // the lamp rectangles above need no conversion.
        const int x = static_cast<int> (sceneToDesignX (dial.x)), y = static_cast<int> (sceneToDesignY (dial.y));
        EXPECT_FALSE (samePixel (pixel (a, x, y), pixel (u, x, y))) << dial.id;
    }

    // Nothing changes in the rows above the panel's module area apart from the printed lettering,
    // so the preset window that painting clears is the same in both.
    const auto box = presetNameBox;
    int differing = 0;
    // The outermost pixels of the box are left out on each side, because its edges need not fall
    // on whole pixels.
    for (int y = static_cast<int> (box.y) + 1; y < static_cast<int> (box.bottom()) - 1; ++y)
        for (int x = static_cast<int> (box.x) + 1; x < static_cast<int> (box.right()) - 1; ++x)
            differing += samePixel (pixel (a, x, y), pixel (u, x, y)) ? 0 : 1;
    EXPECT_EQ (differing, 0);
}
