/*
 * Paints the editor off screen for given parameter values and compares the pixels with the art
 * each layer is drawn from, or checks the text, colour and geometry helpers behind a layer.
 * PaintFixture sets parameters by plain value, and paint() returns the image. Checks that need no
 * picture stand before SKIP_WITHOUT_ART, so they also run in a build without the art. Most
 * comparisons ask for a difference of 0, while blends and scaled or compressed art get a small
 * tolerance. The later tests cover typed values, the characters of the embedded font, the font and
 * image caches, and optional PNG output.
 */
#include "editor/DeviceArtCache.h"
#include "editor/EmbeddedResources.h"
#include "editor/FilterResponse.h"
#include "editor/PanelFont.h"
#include "editor/PanelGeometry.h"
#include "helpers/EditorTestSupport.h"
#include "processor/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

// What the paint pass draws for given parameter values. Painted at the design size, so component
// pixels are design pixels and every layer can be compared with the art it is drawn from.

namespace
{
using Slot = HardwareEditor::SlotDrawing;

// The lookup gives null for a resource that was not built in. The size has to be passed but is not
// used.
bool artIsEmbedded()
{
    int size = 0;
    return getNamedResource ("approved_png", size) != nullptr;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body; in a
// helper the test would go on. The caller's semicolon ends the statement.
#define SKIP_WITHOUT_ART()                                                                                             \
    if (! artIsEmbedded())                                                                                             \
    GTEST_SKIP() << "built without the panel art"

/** Largest difference of any colour channel between an area of a and the same area of b, where
    b is offset by bOffset (b's pixel (x + dx, y + dy) against a's (x, y)). */
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area,
                       juce::Point<int> bOffset = {})
{
    // Starts at 0, so an empty area counts as identical: areas computed from other values must not
    // be empty for a check against 0 to mean anything. Alpha is not compared, and getPixelAt gives
    // transparent black outside an image.
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x + bOffset.x, y + bOffset.y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue());
        }
    // The average is per channel, hence the 3. The area must not be empty, as its size is the
    // divisor.
    return sum / (3.0 * area.getWidth() * area.getHeight());
}

// Drops the alpha byte, so expected colours are written as 0xRRGGBB.
juce::uint32 rgbAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB() & 0xffffffu; }

juce::Rectangle<int> toInt (const panel::DesignRect& r)
{
    // Position and size are rounded separately, halves to the even number. The right edge can thus
    // differ from the rounded exact edge: x 0.4 and width 1.4 give 0 and 1, though 1.8 rounds to
    // 2.
    return { panel::roundHalfEven (r.x), panel::roundHalfEven (r.y), panel::roundHalfEven (r.w),
             panel::roundHalfEven (r.h) };
}

juce::Rectangle<int> padArea() { return toInt (panel::filterPadArea); }

struct PaintFixture : EditorFixture
{
    // Lets the editor's timer step run once before each test body.
    void SetUp() override { tick(); }

    void setFilter (const FilterPadSettings& s)
    {
        setPlain ("filterHP", s.hpHz);
        setPlain ("filterLP", s.lpHz);
        setPlain ("filterHPRes", s.hpResonance);
        setPlain ("filterLPRes", s.lpResonance);
        // Slopes are choice indices, not decibels: 0, 1 and 2 read as 12, 24 and 48 dB in the
        // legend test.
        setPlain ("filterHPSlope", s.hpSlope);
        setPlain ("filterLPSlope", s.lpSlope);
    }

    // The state that the panel art shows wherever painting can match it exactly.
    void setArtState()
    {
        // The IDs are "on0" to "on5". The temporary string lives until the end of the call, so the
        // raw pointer stays valid for setPlain.
        for (int i = 0; i < 6; ++i)
            setPlain (("on" + juce::String (i)).toRawUTF8(), 1.0f);
        setFilter (FilterPadSettings::art());
        setPlain ("driveMode", 1.0f);
        setPlain ("verbMode", 2.0f);
        setPlain ("doubleMode", 1.0f);
        setPlain ("decay", 2.3f);
        setPlain ("delay1Division", 3.0f); // 1/8
    }
};
} // namespace

//==============================================================================
TEST (PanelPainting, MeterLevelsLightSegments)
{
    struct MeterCase
    {
        float level;
        int lit;
    };
    // The counts agree with 23 segments over 60 dB, rounded down: 0.5 is -6.02 dB, so 23 * 53.98 /
    // 60 = 20.69 lights 20, and 0.1 is -20 dB, so 15.33 lights 15. At 0.0011, just above -60 dB,
    // the first segment is not yet full. Levels outside 0 to 1 are held at the ends.
    const MeterCase cases[] = { { 0.0f, 0 },  { 1.0f, 23 }, { 0.5f, 20 }, { 0.001f, 0 },
                                { 2.0f, 23 }, { -1.0f, 0 }, { 0.1f, 15 }, { 0.0011f, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (HardwareEditor::litSegmentsForLevel (c.level), c.lit) << c.level;
}

TEST_F (PaintFixture, MeterSegmentsShowTheLitOrDarkArtOfTheirPlace)
{
    SKIP_WITHOUT_ART();
    // The levels are written straight into the editor, so the test does not depend on how peaks
    // reach the meters. By the table above, 0.5 means 20 lit segments.
    editor->meterLevels[0] = 0.5f;
    editor->meterLevels[1] = 0.0f;
    const auto image = paint();

    for (int row = 0; row < 2; ++row)
        for (int segment = 0; segment < panel::meterSegmentCount; ++segment)
        {
            const auto r = panel::meterSegmentRect (row, segment);
            const bool lit = row == 0 && segment < 20;
            const auto& art = lit ? editor->meterLitImage : editor->meterDarkImage;
            // The lit and dark images are strips whose top row is design row meterStripTop.
            // Columns match the panel, so only y is shifted.
            EXPECT_EQ (largestDifference (image, art, { r.x, r.y, r.w, r.h }, { 0, -panel::meterStripTop }), 0)
                << "row " << row << " segment " << segment;
        }
}

TEST_F (PaintFixture, DialsDriveTheirParameters)
{
    struct IdCase
    {
        int dial;
        float delay1Mode;
        const char* id;
    };
    // Dials 9 and 12 change parameter with their delay's mode: a note division when it is 1,
    // milliseconds when it is 0. The row for dial 12 sets delay 1 to milliseconds and still
    // expects a division, so each dial has to follow its own delay.
    const IdCase cases[] = {
        { 0, 1, "drive" },           { 1, 1, "level4" },          { 5, 1, "level5" },
        { 8, 1, "output" },          { 9, 1, "delay1Division" },  { 9, 0, "delay1Ms" },
        { 12, 0, "delay2Division" }, { 10, 0, "delay1Feedback" }, { 14, 1, "delay2Tone" },
    };
    for (const auto& c : cases)
    {
        setPlain ("delay1Mode", c.delay1Mode);
        EXPECT_EQ (editor->dialParameterId (c.dial), c.id) << c.dial;
    }
}

TEST_F (PaintFixture, DialFramesFollowTheNormalisedValue)
{
    SKIP_WITHOUT_ART();
    struct FrameCase
    {
        int dial;
        const char* id;
        float plain;
        int frame;
    };
    // The frame is the normalised value times 60: division 3 of 0 to 6 is 0.5 and gives frame 30,
    // and input at its minimum of -24 gives frame 0.
    const FrameCase cases[] = {
        { 0, "drive", 50.0f, 30 },         { 0, "drive", 100.0f, 60 },        { 7, "mix", 0.0f, 0 },
        { 1, "level4", 100.0f, 30 },       { 9, "delay1Division", 3.0f, 30 }, { 9, "delay1Division", 6.0f, 60 },
        { 12, "delay2Division", 0.0f, 0 }, { 6, "input", -24.0f, 0 },
    };
    for (const auto& c : cases)
    {
        setPlain (c.id, c.plain);
        const auto image = paint();
        const auto& dial = editor->dials[static_cast<size_t> (c.dial)];
        ASSERT_TRUE (dial.filmstrip.isValid()) << dial.id;
        // The frames lie side by side in one row, so a frame's side is the strip's width divided
        // by the frame count.
        const int side = dial.filmstrip.getWidth() / panel::dialFrameCount;
        const auto origin = panel::dialFrameOrigin (dial.x, dial.y, side);
        // The cap itself; legends drawn later may reach into the frame's corners.
        const auto cap = juce::Rectangle<int> (origin.x, origin.y, side, side).reduced (side / 4);
        // The offset moves panel column origin.x to strip column frame * side, the left edge of
        // the expected frame, and row origin.y to row 0.
        EXPECT_EQ (largestDifference (image, dial.filmstrip, cap, { c.frame * side - origin.x, -origin.y }), 0)
            << dial.id << " at " << c.plain;
    }
}

TEST_F (PaintFixture, MixHandleFollowsTheAmount)
{
    // The centre moves linearly over 208.62 pixels as the amount goes from 0 to 100. For the
    // second handle at 50 that is 1146.15 + 104.31 = 1250.46.
    EXPECT_FLOAT_EQ (HardwareEditor::mixHandleCentreX (0, 0.0f), 845.22986f);
    EXPECT_FLOAT_EQ (HardwareEditor::mixHandleCentreX (0, 100.0f), 845.22986f + 208.62068f);
    EXPECT_FLOAT_EQ (HardwareEditor::mixHandleCentreX (1, 0.0f), 1146.1494f);
    EXPECT_NEAR (HardwareEditor::mixHandleCentreX (1, 50.0f), 1250.4597f, 1e-3f);

    SKIP_WITHOUT_ART();
    // At 37 % the grip's 1.3 px line covers pixel column 922 whole.
    setPlain ("amount0", 37.0f);
    const auto image = paint();
    ASSERT_NEAR (HardwareEditor::mixHandleCentreX (0, 37.0f), 922.42f, 0.01f);
    EXPECT_EQ (rgbAt (image, 922, 908), 0x35453bu);
    EXPECT_NE (rgbAt (image, 918, 908), 0x35453bu);
}

TEST_F (PaintFixture, SwitchTextFollowsTheInsertParameter)
{
    SKIP_WITHOUT_ART();
    const auto box = toInt (panel::insertSwitch (0));
    setPlain ("insert0", 0.0f);
    const auto returnMode = paint();
    setPlain ("insert0", 1.0f);
    const auto insertMode = paint();
    // A floor on the difference, so the test fails if the switch shows the same text in both
    // modes.
    EXPECT_GT (largestDifference (returnMode, insertMode, box), 40);
    // Only the text changes: nothing outside the switch box.
    EXPECT_EQ (largestDifference (returnMode, insertMode, box.withX (box.getRight() + 60)), 0);

    // The two texts as they would be drawn on the strip.
    for (const auto& [text, painted] :
         { std::pair<const char*, const juce::Image*> { "RETURN", &returnMode }, { "INSERT", &insertMode } })
    {
        juce::Image reference (juce::Image::RGB, 2200, 1480, true);
        // The reference starts as a copy of the painted image; then the art and the text are drawn
        // again within the switch box. A match means the box holds nothing but the art and that
        // text.
        juce::Graphics g (reference);
        g.drawImageAt (*painted, 0, 0);
        g.reduceClipRegion (box);
        g.drawImageAt (editor->panelImage, 0, 0);
        g.setFont (makePanelFont (editor->panelTypeface, 14.666667f));
        g.setColour (juce::Colour (0xff151a17));
        // The text is laid out in the unrounded rectangle while the clip uses the rounded one.
        // Centring in the rounded box could shift the glyphs by part of a pixel.
        const auto exact = panel::insertSwitch (0);
        g.drawText (text, juce::Rectangle<float> (exact.x, exact.y, exact.w, exact.h), juce::Justification::centred,
                    true);
        EXPECT_EQ (largestDifference (*painted, reference, box), 0) << text;
    }
}

TEST_F (PaintFixture, PowerOffCoversTheSwitchAndPutsOutTheLamp)
{
    SKIP_WITHOUT_ART();
    // The modules are all switched on first, so that the single one turned off below is the only
    // difference from the art.
    for (int i = 0; i < 6; ++i)
        setPlain (("on" + juce::String (i)).toRawUTF8(), 1.0f);
    setPlain ("on4", 0.0f); // Distortion: panel column 1
    const auto image = paint();

    for (int column = 0; column < 6; ++column)
    {
        const auto lamp = panel::powerLampRect (column);
        const auto sw = panel::powerSwitchRect (column);
        const int lx = static_cast<int> (lamp.centreX()), ly = static_cast<int> (lamp.centreY());
        const int sx = static_cast<int> (sw.centreX()), sy = static_cast<int> (sw.centreY());
        const auto art = editor->panelImage.getPixelAt (sx, sy);
        if (column == 1)
        {
            EXPECT_EQ (rgbAt (image, lx, ly), 0x2c3933u);
            const auto shown = image.getPixelAt (sx, sy);
            // The cover is black at alpha 102 of 255, so 60 % of the art remains: a channel of 200
            // becomes 120. The tolerance allows for rounding in the blend.
            EXPECT_NEAR (shown.getRed(), art.getRed() * (1.0f - 102.0f / 255.0f), 1.5f);
            EXPECT_NEAR (shown.getBlue(), art.getBlue() * (1.0f - 102.0f / 255.0f), 1.5f);
        }
        else
        {
            // The columns that are on must show the art's pixel exactly, in the lamp as well as in
            // the switch, so nothing may be drawn over them.
            EXPECT_EQ (rgbAt (image, lx, ly), editor->panelImage.getPixelAt (lx, ly).getARGB() & 0xffffffu) << column;
            EXPECT_EQ (rgbAt (image, sx, sy), art.getARGB() & 0xffffffu) << column;
        }
    }
}

TEST_F (PaintFixture, BypassGlowsOnlyWhenOn)
{
    SKIP_WITHOUT_ART();
    // Four pixels are taken off each side, to keep the lamp's blended rim out of the comparison.
    const auto lamp = toInt (panel::bypassLamp).reduced (4);
    setPlain ("bypass", 0.0f);
    const auto off = paint();
    EXPECT_EQ (largestDifference (off, editor->panelImage, lamp), 0);

    setPlain ("bypass", 1.0f);
    const auto on = paint();
    const auto art = editor->panelImage.getPixelAt (lamp.getCentreX(), lamp.getCentreY());
    // The glow is laid over the art at alpha 64 of 255, about a quarter of the way to its own
    // colour: a channel of 100 under 246 becomes about 137.
    const auto expected = art.interpolatedWith (juce::Colour (0xfff6d2a0), 64.0f / 255.0f);
    const auto shown = on.getPixelAt (lamp.getCentreX(), lamp.getCentreY());
    EXPECT_NEAR (shown.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (shown.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (shown.getBlue(), expected.getBlue(), 2);
}

TEST_F (PaintFixture, WiderWindowsGetBlackBars)
{
    SKIP_WITHOUT_ART();
    struct BarCase
    {
        int width, height;
        juce::Point<int> offset;
    };
    // The design area is centred: (3000 - 2200) / 2 = 400 pixels of bar on each side, or (2000 -
    // 1480) / 2 = 260 above and below.
    for (const auto& c : { BarCase { 3000, 1480, { 400, 0 } }, BarCase { 2200, 2000, { 0, 260 } } })
    {
        const auto image = paint (c.width, c.height);
        EXPECT_EQ (rgbAt (image, 0, 0), 0u);
        EXPECT_EQ (rgbAt (image, c.width - 1, c.height - 1), 0u);
        // The last bar pixel next to the design area. The added comparison turns -1 into 0 on the
        // axis without bars, giving (399, 0) and (0, 259).
        EXPECT_EQ (rgbAt (image, c.offset.x - 1 + (c.offset.x == 0), c.offset.y - 1 + (c.offset.y == 0)), 0u);
        // The design area itself is the art, offset.
        const juce::Rectangle<int> corner (c.offset.x, c.offset.y, 120, 120);
        // The negated offset takes window pixel (400, 0) back to art pixel (0, 0).
        EXPECT_EQ (largestDifference (image, editor->panelImage, corner, -c.offset), 0) << c.width;
    }
}

//==============================================================================
TEST_F (PaintFixture, ValueLegendsShowLiveValues)
{
    struct LegendCase
    {
        std::vector<std::pair<const char*, float>> values;
        int legend; // index in drawing order
        const char* text;
    };
    // Values stay set from one case to the next, so the delay time cases state the mode they rely
    // on. Decay is held in seconds and shown in whole milliseconds: 2.301 reads 2301 ms.
    const LegendCase cases[] = {
        { { { "delay1Mode", 1 }, { "delay1Division", 4 } }, 0, "1/4" },
        { { { "delay1Mode", 1 }, { "delay1Division", 0 } }, 0, "1/64" },
        { { { "delay1Mode", 0 }, { "delay1Ms", 250 } }, 0, "250 ms" },
        { { { "delay1Mode", 0 }, { "delay1Ms", 4000 } }, 0, "4000 ms" },
        { { { "delay2Mode", 0 }, { "delay2Ms", 2500 } }, 3, "2500 ms" },
        { { { "delay2Mode", 1 }, { "delay2Division", 6 } }, 3, "1/1" },
        { { { "delay1Feedback", 37 } }, 1, "37" },
        { { { "delay2Tone", 12 } }, 5, "12" },
        { { { "drive", 80 } }, 6, "80" },
        { { { "spread", 3 } }, 7, "3" },
        { { { "filterHP", 250 } }, 8, "250 Hz" },
        { { { "filterLP", 18000 } }, 9, "18000 Hz" },
        { { { "filterHPSlope", 0 } }, 10, "12 dB" },
        { { { "filterLPSlope", 2 } }, 11, "48 dB" },
        { { { "filterLPSlope", 1 } }, 11, "24 dB" },
        { { { "predelay", 23 } }, 12, "23 ms" },
        { { { "decay", 0.3f } }, 13, "300 ms" },
        { { { "decay", 2.3f } }, 13, "2300 ms" },
        { { { "decay", 2.301f } }, 13, "2301 ms" },
        { { { "hpf", 64 } }, 14, "64 Hz" },
        { { { "lpf", 2000 } }, 15, "2000 Hz" },
        { { { "verbMode", 0 } }, 16, "MIREL ROOM" },
        { { { "verbMode", 1 } }, 16, "MIREL HALL" },
        { { { "verbMode", 2 } }, 16, "MIREL PLATE" },
        { { { "doubleLeftMs", 23 } }, 17, "23 ms" },
        { { { "doubleRightMs", 50 } }, 18, "50 ms" },
        { { { "input", 0 } }, 19, "0 dB" },
        { { { "input", -24 } }, 19, "-24 dB" },
        { { { "mix", 50 } }, 20, "50" },
        { { { "output", 12 } }, 21, "12 dB" },
    };
    for (const auto& c : cases)
    {
        for (const auto& [id, value] : c.values)
            setPlain (id, value);
        const auto legends = editor->valueLegends();
        // Fatal, because the cases index the list by drawing order; a legend added or removed
        // shifts the indices used in this test.
        ASSERT_EQ (legends.size(), 22u);
        EXPECT_EQ (legends[static_cast<size_t> (c.legend)].text, c.text) << c.legend;
    }

    // Places and inks of a few, as the panel shows them.
    const auto legends = editor->valueLegends();
    EXPECT_EQ (legends[6].colour, juce::Colour (0xffffb58e));  // drive
    EXPECT_EQ (legends[16].colour, juce::Colour (0xffb9e5eb)); // environment
    EXPECT_EQ (legends[0].colour, juce::Colour (0xff151a17));  // delay panels are light
    EXPECT_EQ (legends[19].colour, juce::Colour (0xffdadbd0));
    // The text at this point is "1/1", from the last case that set delay 2. The label that gives
    // the size is fixed, so the lettering keeps its height when the value changes.
    EXPECT_EQ (legends[3].sizeLabel, "1/4");
    EXPECT_FLOAT_EQ (legends[3].x, 1.19f);
    EXPECT_FLOAT_EQ (legends[16].width, 1.7f);
}

TEST_F (PaintFixture, LegendsAreDrawnInTheirBoxes)
{
    SKIP_WITHOUT_ART();
    setPlain ("predelay", 0.0f);
    const auto before = paint();
    setPlain ("predelay", 148.0f);
    const auto after = paint();

    // "0 ms" and "148 ms" differ only inside the legend's box, 1.5 units wide and as high as the
    // font of the "0 ms" label allows.
    const auto centre = HardwareEditor::sceneToDesign (3.1f, 0.37f).toInt();
    // A scene unit is 126.44 design pixels, so 1.5 units make about 190, or 95 on each side of the
    // centre.
    const juce::Rectangle<int> box (centre.x - 95, centre.y - 15, 190, 30);
    // Guards the two checks below, which would also pass if the legend were not drawn at all.
    EXPECT_GT (largestDifference (before, after, box), 60);
    EXPECT_EQ (largestDifference (before, after, { 0, 0, 2200, box.getY() }), 0);
    EXPECT_EQ (largestDifference (before, after, { 0, box.getBottom(), 2200, 1480 - box.getBottom() }), 0);
}

TEST (PanelPainting, LayoutTextSizeComesFromTheNearestLabel)
{
    // Built without the fixture, so the order matters: the editor refers to the processor and must
    // be destroyed before it.
    MireluneProcessor processor;
    HardwareEditor editor (processor);
    if (editor.layoutLabels.empty())
        GTEST_SKIP() << "built without the text layout";

    // The caption's size label carries size 0.073: a box 442.53 x 15.69 centred on (1100, 1230.57).
    juce::Image image (juce::Image::ARGB, 2200, 1480, true);
    {
        juce::Graphics g (image);
        // The string of W's is far wider than the box, which forces the case where the text does
        // not fit.
        editor.drawLayoutText (g, "INIT / NORMAL ROUTING", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                               juce::Colours::white, 0.0f, -3.88f, 3.5f);
    }
    // Grows to the smallest rectangle around every pixel that is not transparent. If nothing were
    // drawn it would stay empty at x 0 and fail the first check below.
    juce::Rectangle<int> inked;
    for (int y = 0; y < 1480; ++y)
        for (int x = 0; x < 2200; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });
    // Too long for the box: nothing is drawn outside it, and the text is not shrunk below 10.7 px.
    EXPECT_GE (inked.getX(), 878);
    EXPECT_LE (inked.getRight(), 1322);
    EXPECT_GE (inked.getY(), 1222);
    EXPECT_LE (inked.getBottom(), 1239);
    EXPECT_GE (inked.getHeight(), 7);
}

TEST_F (PaintFixture, SelectorLampsDifferFromTheArtOnlyWhereTheStateDoes)
{
    using namespace panel;
    struct LampCase
    {
        const char* id;
        float value;
        int row;
        Slot slots[3];
    };
    // Expected drawing per slot, relative to the art: untouched where the art already shows the
    // right state, covered where its lamp must be hidden, lit where a lamp has to be added. Slots
    // do not follow the parameter's values: delay1Spatial 0, 1 and 2 light slots 1, 2 and 0. In
    // that row the two slots not selected are covered for each of these values, so nothing there
    // is left to the art.
    const LampCase cases[] = {
        { "delay1Mode", 1, delayTimingRow (0), { Slot::untouched, Slot::untouched, Slot::untouched } },
        { "delay1Mode", 0, delayTimingRow (0), { Slot::covered, Slot::lit, Slot::untouched } },
        { "delay2Feel", 0, delayFeelRow (1), { Slot::untouched, Slot::untouched, Slot::untouched } },
        { "delay2Feel", 2, delayFeelRow (1), { Slot::covered, Slot::untouched, Slot::lit } },
        { "delay1Spatial", 0, delayStereoRow (0), { Slot::covered, Slot::lit, Slot::covered } },
        { "delay1Spatial", 2, delayStereoRow (0), { Slot::lit, Slot::covered, Slot::covered } },
        { "delay1Spatial", 1, delayStereoRow (0), { Slot::covered, Slot::covered, Slot::lit } },
        { "driveMode", 0, distortionCharacterRow, { Slot::lit, Slot::covered, Slot::untouched } },
        { "driveMode", 1, distortionCharacterRow, { Slot::untouched, Slot::untouched, Slot::untouched } },
        { "doubleMode", 0, doublingCharacterRow, { Slot::lit, Slot::covered, Slot::untouched } },
        { "verbMode", 2, reverbEnvironmentRow, { Slot::untouched, Slot::untouched, Slot::untouched } },
        { "verbMode", 0, reverbEnvironmentRow, { Slot::lit, Slot::untouched, Slot::covered } },
    };
    for (const auto& c : cases)
    {
        setPlain (c.id, c.value);
        // The row index leads back to the parameter just set, and the resulting slot is handed to
        // the static drawing rule.
        const int selected = editor->selectedSlot (c.row);
        for (int slot = 0; slot < selectorRows[c.row].slotCount; ++slot)
            EXPECT_EQ (HardwareEditor::selectorSlotDrawing (c.row, slot, selected), c.slots[slot])
                << c.id << " = " << c.value << ", slot " << slot;
    }

    SKIP_WITHOUT_ART();
    setPlain ("delay1Feel", 2.0f);
    const auto image = paint();
    const auto& row = selectorRows[delayFeelRow (0)];
    const auto lit = selectorLamp (row, 2);
    EXPECT_EQ (rgbAt (image, static_cast<int> (lit.centreX()), static_cast<int> (lit.centreY())), 0xe7a477u);
    // The art's lamp at Straight is covered with the underlay.
    EXPECT_EQ (largestDifference (image, editor->underlayImage, toInt (selectorSlotCover (row, 0)).reduced (1)), 0);
}

TEST_F (PaintFixture, DecayDigitsRedrawOnlyAwayFromTheArtValue)
{
    struct DigitCase
    {
        float decay;
        const char* digits;
    };
    // An empty string means the digits in the art can stay. The comparison is made in whole
    // milliseconds: 2.3001 s rounds to 2300 and counts as the art's value, while 2.301 s does not.
    // Shorter numbers are padded to four digits, as in "0300".
    for (const auto& c : { DigitCase { 2.3f, "" }, DigitCase { 2.301f, "2301" }, DigitCase { 0.3f, "0300" },
                           DigitCase { 8.0f, "8000" }, DigitCase { 2.3001f, "" } })
    {
        setPlain ("decay", c.decay);
        EXPECT_EQ (editor->decayDigits(), c.digits) << c.decay;
    }

    // The cells where the formula puts them.
    for (int cell = 0; cell < panel::digitCellCount; ++cell)
        EXPECT_EQ (panel::digitCellLeft[cell],
                   panel::roundHalfEven (panel::sceneToDesignX (panel::digitCellCentreScene (cell))
                                         - panel::digitCellHalfWidth));

    SKIP_WITHOUT_ART();
    const auto window = toInt (panel::digitWindow);
    // The table above ends at 2.3001, so the art's exact value is set again.
    setPlain ("decay", 2.3f);
    EXPECT_EQ (largestDifference (paint(), editor->panelImage, window), 0);

    setPlain ("decay", 2.301f);
    const auto image = paint();
    const int digits[4] = { 2, 3, 0, 1 };
    // Each digit has its own image, a strip that begins at design row digitStripTop and spans the
    // panel's columns. Every cell is therefore compared at its own x in the image of its digit.
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_EQ (largestDifference (image, editor->digitImages[digits[cell]],
                                      { panel::digitCellLeft[cell], panel::digitCellTop, panel::digitCellWidth,
                                        panel::digitCellHeight },
                                      { 0, -panel::digitStripTop }),
                   0)
            << cell;
}

TEST_F (PaintFixture, FilterPadKeepsTheArtAtItsSettingsAndDrawsTheHandlesElsewhere)
{
    // The handle's x runs from 245.29 at 20 Hz to 450.12 at 20 kHz. Resonance raises it by 0.2
    // scene units over its range, about 25 pixels, and y grows downwards, hence the subtraction
    // from 740.
    EXPECT_NEAR (filterHandleCentre (20.0f, 0.0f).x, 245.2873f, 1e-3f);
    EXPECT_NEAR (filterHandleCentre (20000.0f, 0.0f).x, 450.1150f, 1e-3f);
    EXPECT_NEAR (filterHandleCentre (20.0f, 0.0f).y, 740.0f - 1.835f * 126.43678f, 1e-3f);
    EXPECT_NEAR (filterHandleCentre (20.0f, 100.0f).y, 740.0f - 2.035f * 126.43678f, 1e-3f);

    SKIP_WITHOUT_ART();
    setFilter (FilterPadSettings::art());
    EXPECT_EQ (largestDifference (paint(), editor->panelImage, padArea()), 0);

    // One step off the art: the pad is redrawn.
    setPlain ("filterHP", 251.0f);
    EXPECT_GT (largestDifference (paint(), editor->panelImage, padArea()), 30);

    // The defaults put the handles at both ends of the axis.
    setFilter ({});
    // The two handles are far apart at these settings, so neither hides the other's centre pixel.
    const auto image = paint();
    const auto hp = filterHandleCentre (20.0f, 0.0f).toInt();
    const auto lp = filterHandleCentre (20000.0f, 0.0f).toInt();
    EXPECT_EQ (rgbAt (image, hp.x, hp.y), 0xe08b6du);
    EXPECT_EQ (rgbAt (image, lp.x, lp.y), 0x9fc8d6u);
}

TEST (PanelPainting, FilterResponseFollowsTheDesign)
{
    // Flat across the pad for the defaults, apart from the two ends.
    const auto flat = filterResponsePath (FilterPadSettings {});
    // The path must span the pad's whole frequency axis, from the x of 20 Hz to that of 20 kHz.
    const auto bounds = flat.getBounds();
    EXPECT_NEAR (bounds.getX(), 245.2873f, 1e-3f);
    EXPECT_NEAR (bounds.getRight(), 450.1150f, 1e-3f);
    // The 0 dB line lies at scene height 1.98, which is 740 - 250.34 = 489.66 in design pixels.
    // The middle of the path is sampled because the filters bend the curve at its ends.
    const float zeroDb = 740.0f - 1.98f * 126.43678f;
    EXPECT_NEAR (flat.getPointAlongPath (flat.getLength() * 0.5f).y, zeroDb, 0.5f);

    // A deep cut runs along the bottom line, a resonant peak never above the top line.
    FilterPadSettings narrow;
    // High-pass and low-pass nearly meet, with full resonance and the steepest slope: the curve is
    // pushed towards both limits at once.
    narrow.hpHz = 2000.0f;
    narrow.lpHz = 2240.0f;
    narrow.hpResonance = narrow.lpResonance = 100.0f;
    narrow.hpSlope = narrow.lpSlope = 2.0f;
    const auto peaked = filterResponsePath (narrow).getBounds();
    // Scene heights 1.5 and 2.5 are the pad's bottom and top lines, at 550.34 and 423.91. The
    // bottom has to be reached exactly, the top just not crossed.
    EXPECT_NEAR (peaked.getBottom(), 740.0f - 1.5f * 126.43678f, 1e-3f);
    EXPECT_GE (peaked.getY(), 740.0f - 2.5f * 126.43678f - 1e-3f);
}

//==============================================================================
TEST_F (PaintFixture, TypedTextReadsAsANumberWithThousands)
{
    struct ParseCase
    {
        const char* text;
        std::optional<float> value;
    };
    // The results follow from reading the leading number, multiplying by 1000 if the text ends in
    // k, and then rounding to a whole number. So "5k5" stays 5, "5kk" is multiplied once, and
    // "2.5k" gives 2500 although "2.5" alone gives 3. Text without a digit reads as 0, but blank
    // text has no value, which lets the caller change nothing.
    const ParseCase cases[] = {
        { "2.5k", 2500.0f }, { "10k", 10000.0f }, { "1500", 1500.0f },  { "5k5", 5.0f },
        { "5kk", 5000.0f },  { " 42 ", 42.0f },   { "0.4", 0.0f },      { "2.5", 3.0f },
        { "k", 0.0f },       { ".", 0.0f },       { "", std::nullopt }, { "   ", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HardwareEditor::typedDisplayValue (c.text), c.value) << "'" << c.text << "'";
}

TEST_F (PaintFixture, TypedEntryCommitsClampedOrChangesNothing)
{
    setPlain ("filterHP", 250.0f);
    struct EntryCase
    {
        int display;
        const char* text;
        const char* id;
        float expected;
    };
    // The typed number is in the display's unit. Display 3 shows milliseconds for a parameter in
    // seconds, so "1500" becomes 1.5, and "10k" becomes 10 and is held at 8. A low-pass of 100 Hz
    // typed while the high-pass is at 250 ends at 280.
    const EntryCase cases[] = {
        { 4, "2.5k", "hpf", 600.0f },     { 3, "10k", "decay", 8.0f },       { 3, "1500", "decay", 1.5f },
        { 1, "100", "filterLP", 280.0f }, { 0, "5kk", "filterHP", 5000.0f }, { 2, "5k5", "predelay", 5.0f },
        { 8, "37", "amount0", 37.0f },
    };
    for (const auto& c : cases)
    {
        // An earlier case leaves the low-pass at 280 Hz. It is moved out of the way so that the
        // typed 5000 lies below it.
        if (juce::String (c.id) == "filterHP")
            setPlain ("filterLP", 20000.0f);
        // A new counter for each case, so the counts below belong to that one entry.
        GestureCounter gestures (processor);
        editor->showValueEditor (c.display);
        EXPECT_TRUE (editor->valueEditor.isVisible());
        EXPECT_EQ (editor->valueEditor.getParentComponent(), editor.get());
        editor->valueEditor.setText (c.text, false);
        editor->applyTypedValue();
        EXPECT_FALSE (editor->valueEditor.isVisible());
        // The expected value is rounded to the display's step, a whole unit or a thousandth of a
        // second for the decay.
        EXPECT_NEAR (plain (c.id),
                     std::round (c.expected * (c.display == 3 ? 1000.0f : 1.0f)) / (c.display == 3 ? 1000.0f : 1.0f),
                     1e-4f)
            << c.text << " into " << c.id;
        // One begin and one end for the parameter, so a host sees the typed value as a single
        // complete change.
        EXPECT_EQ (gestures.begins[c.id], 1) << c.id;
        EXPECT_EQ (gestures.ends[c.id], 1) << c.id;
    }

    // Empty text, Escape and a lost focus change nothing.
    const float decay = plain ("decay");
    for (int way = 0; way < 3; ++way)
    {
        editor->showValueEditor (3);
        // 999 would be 0.999 s, unlike the 1.5 s left by the last decay case, so an unwanted
        // commit would show.
        editor->valueEditor.setText (way == 0 ? "  " : "999", false);
        if (way == 0)
            editor->applyTypedValue();
        else if (way == 1)
            editor->valueEditor.onEscapeKey();
        else
            editor->valueEditor.onFocusLost();
        EXPECT_FALSE (editor->valueEditor.isVisible()) << way;
        EXPECT_EQ (plain ("decay"), decay) << way;
    }
}

TEST_F (PaintFixture, TypedEntryOpensOverItsDisplayWithTheShownValue)
{
    setPlain ("decay", 2.3f);
    GestureCounter gestures (processor);
    // Imitates a drag of the mix dial in progress: the gesture is open and the editor takes dial 7
    // as active.
    parameter ("mix").beginChangeGesture();
    editor->activeDial = 7;
    editor->activeDialParameterId = "mix";

    editor->setSize (1320, 888);
    editor->showValueEditor (3);
    EXPECT_EQ (gestures.ends["mix"], 1); // an open gesture ends first
    // The decay of 2.3 s times the scale of 1000 is offered in the display's own unit, as whole
    // milliseconds.
    EXPECT_EQ (editor->valueEditor.getText(), "2300");
    EXPECT_EQ (editor->valueEditorParameterId, "decay");
    EXPECT_EQ (editor->valueEditorScale, 1000.0f);
    // 108.74 x 31.61 design pixels centred on the display, at 0.6.
    const auto centre = HardwareEditor::sceneToDesign (4.04f, 0.37f);
    // 0.6 * 108.74 is 65.24, cut to 65. The height of 22 is more than the 18.97 that the scale
    // alone gives, while the top edge is still computed from the unenlarged box.
    EXPECT_EQ (editor->valueEditor.getBounds(),
               juce::Rectangle<int> (static_cast<int> (0.6f * (centre.x - 54.367817f)),
                                     static_cast<int> (0.6f * (centre.y - 15.804598f)), 65, 22));
    EXPECT_EQ (editor->valueEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff18201f));
    EXPECT_EQ (editor->valueEditor.findColour (juce::TextEditor::textColourId), juce::Colour (0xfff0e6cf));

    // Only digits, the point and k: "-1e3" keeps "13".
    editor->valueEditor.setText ({}, false);
    // insertTextAtCaret is the path on which JUCE applies the input filter, as it does for typing;
    // setText does not apply it.
    editor->valueEditor.insertTextAtCaret ("-1e3");
    EXPECT_EQ (editor->valueEditor.getText(), "13");
}

//==============================================================================
namespace
{
// The characters a TrueType font maps to glyphs, from its cmap (format 4 and 12 subtables).
std::set<juce::juce_wchar> mappedCharacters (const uint8_t* font, size_t size)
{
    // Font files store numbers with the high byte first. A read past the end gives 0, so a count
    // taken from there ends its loop at once.
    const auto u16 = [&] (size_t at)
    { return at + 2 <= size ? static_cast<uint32_t> (font[at] << 8 | font[at + 1]) : 0u; };
    const auto u32 = [&] (size_t at) { return u16 (at) << 16 | u16 (at + 2); };

    size_t cmap = 0;
    // The table directory starts at byte 12 with 16 bytes per table: the tag first, the table's
    // offset 8 bytes in.
    for (uint32_t t = 0, tables = u16 (4); t < tables; ++t)
        if (std::memcmp (font + 12 + 16 * t, "cmap", 4) == 0)
            cmap = u32 (12 + 16 * t + 8);

    std::set<juce::juce_wchar> mapped;
    for (uint32_t s = 0, count = u16 (cmap + 2); s < count; ++s)
    {
        // The encoding records start 4 bytes into the table and take 8 bytes each. Their offset
        // field counts from the start of cmap, not from the start of the file.
        const size_t sub = cmap + u32 (cmap + 4 + 8 * s + 4);
        if (u16 (sub) == 4)
        {
            // Format 4 stores twice the number of segments, hence the halving.
            const uint32_t segments = u16 (sub + 6) / 2;
            for (uint32_t i = 0; i < segments; ++i)
            {
                // All end codes come first, then two padding bytes, then all start codes; that is
                // why the second offset has 16 where the first has 14.
                const uint32_t end = u16 (sub + 14 + 2 * i), start = u16 (sub + 16 + 2 * segments + 2 * i);
                // 0xffff only marks the closing segment and is no character. The counter has 32
                // bits, so it can go past a 16-bit end code without wrapping.
                for (uint32_t c = start; c <= end && c != 0xffff; ++c)
                    mapped.insert (static_cast<juce::juce_wchar> (c));
            }
        }
        else if (u16 (sub) == 12)
        {
            // Format 12 keeps 32-bit groups of 12 bytes, start and end first. Both ends are
            // inclusive.
            for (uint32_t g = 0, groups = u32 (sub + 12); g < groups; ++g)
                for (uint32_t c = u32 (sub + 16 + 12 * g), end = u32 (sub + 20 + 12 * g); c <= end; ++c)
                    mapped.insert (static_cast<juce::juce_wchar> (c));
        }
    }
    return mapped;
}
} // namespace

TEST_F (PaintFixture, EveryPanelTextIsInTheEmbeddedFace)
{
    int size = 0;
    const char* data = getNamedResource ("FigtreeRegular_ttf", size);
    // Fatal, since the parser below reads through this pointer. Unlike the panel art, the font is
    // required, so its absence fails the test instead of skipping it.
    ASSERT_NE (data, nullptr);
    const auto mapped = mappedCharacters (reinterpret_cast<const uint8_t*> (data), static_cast<size_t> (size));
    // Guards against a parse that found next to nothing, which would otherwise show up as a long
    // list of missing characters.
    ASSERT_GT (mapped.size(), 200u);

    // Every text the paint pass can put on the panel.
    juce::StringArray texts { "MIX",
                              "INSERT",
                              "RETURN",
                              "%",
                              "NO CABLES",
                              "PARALLEL ROUTING",
                              "SERIAL ROUTING",
                              "CUSTOM ROUTING",
                              "Custom Patch",
                              "Empty Patch",
                              "INIT",
                              "Series / Insert",
                              "Circular route blocked. Disconnect the return path first.",
                              juce::String::fromUTF8 ("\xe2\x80\xa6") /* the ellipsis of a text too long */ };
    for (const auto& label : editor->layoutLabels)
        texts.add (label.text);
    for (const auto* name : factoryProgramNames)
        texts.add (name);
    // Goes through the seven divisions of both delays, so each time legend they can produce is
    // collected.
    for (int d = 1; d <= 2; ++d)
        for (float division = 0; division < 7; ++division)
        {
            setPlain (("delay" + juce::String (d) + "Division").toRawUTF8(), division);
            texts.add (editor->delayTimeLegend (d));
        }
    // A negative input level brings the minus sign into the legends collected below.
    setPlain ("input", -24.0f);
    // One state of the legends is enough: the ten digits added to each text stand for any other
    // number it might show.
    for (const auto& legend : editor->valueLegends())
        texts.add (legend.text + "0123456789");

    for (const auto& text : texts)
        for (const auto c : text)
            EXPECT_EQ (mapped.count (c), 1u) << "'" << juce::String::charToString (c) << "' of " << text;

    // The fonts painting makes are of that face.
    const auto font = makePanelFont (editor->panelTypeface, 19.066666f);
    EXPECT_EQ (font.getTypefacePtr(), editor->panelTypeface);
    EXPECT_FLOAT_EQ (font.getHeight(), 19.066666f);
    EXPECT_EQ (editor->panelTypeface->getName(), "Figtree");
}

//==============================================================================
TEST_F (PaintFixture, FontsAreMadeOncePerHeightAtAnyHeight)
{
    // Heights past what a font can hold, and not a number, are held at its limits.
    const float heights[] = { 20.0f, 1.0e6f, 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() };
    const auto before = editor->panelFontCount();
    for (const float height : heights)
        editor->panelFont (height);
    const auto afterFirst = editor->panelFontCount();
    // At most three more, not exactly three, as a font of one of these heights may already have
    // been made.
    EXPECT_LE (afterFirst, before + 3);
    for (int round = 0; round < 3; ++round)
        for (const float height : heights)
            editor->panelFont (height);
    EXPECT_EQ (editor->panelFontCount(), afterFirst);
    EXPECT_EQ (editor->panelFont (1.0e6f).getHeight(), 10000.0f);
    EXPECT_FLOAT_EQ (editor->panelFont (0.0f).getHeight(), 0.1f);
}

TEST_F (PaintFixture, PaintingMatchesTheArtWhereTheStateIsTheArts)
{
    SKIP_WITHOUT_ART();
    setArtState();
    const auto image = paint();

    // Drawn from the same art with the same geometry: exact.
    EXPECT_EQ (largestDifference (image, editor->panelImage, toInt (panel::digitWindow)), 0);
    EXPECT_EQ (largestDifference (image, editor->panelImage, padArea()), 0);
    EXPECT_EQ (largestDifference (image, editor->panelImage, { 220, 1335, 400, 60 }), 0); // dark meters
    // The parallel cables, but for the "DRIVE" jack name that the art leaves to the editor.
    for (const auto& label : editor->layoutLabels)
        if (label.text == "DRIVE" && label.y < -1.5f)
        {
            // The rectangle around the jack name, with 6 pixels to spare for its soft edges. The
            // cable area is then compared to the left and right of it.
            const auto name = label.bounds.toNearestInt().expanded (6);
            EXPECT_EQ (largestDifference (image, editor->panelImage, { 205, 1000, name.getX() - 205, 210 }), 0);
            EXPECT_EQ (
                largestDifference (image, editor->panelImage, { name.getRight(), 1000, 1994 - name.getRight(), 210 }),
                0);
            // Shows that the name really is painted; otherwise leaving this area out would hide
            // its absence.
            EXPECT_GT (largestDifference (image, editor->panelImage, name), 60);
        }
    // In this state the selected slots are the ones lit in the art, so neither a cover nor a lamp
    // may change these areas.
    for (const int row : { panel::distortionCharacterRow, panel::reverbEnvironmentRow, panel::doublingCharacterRow })
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ (largestDifference (image, editor->panelImage,
                                          toInt (panel::selectorSlotCover (panel::selectorRows[row], slot))),
                       0)
                << row << " " << slot;

    // Dial frames are the art's caps, through JPEG: close everywhere.
    for (size_t i = 0; i < editor->dials.size(); ++i)
    {
        const auto& dial = editor->dials[i];
        const int side = dial.filmstrip.getWidth() / panel::dialFrameCount;
        // The normalised value times 60 must be close to a whole frame for the comparison to be
        // fair: 0.5 gives frame 30, while 0.37 gives 22.2 and is passed over.
        const float turn = editor->parameterById (editor->dialParameterId (static_cast<int> (i)))->getValue();
        if (std::abs (turn * 60.0f - std::round (turn * 60.0f)) > 0.01f)
            continue; // the art's cap sits between two frames
        const auto origin = panel::dialFrameOrigin (dial.x, dial.y, side);
        const auto cap = juce::Rectangle<int> (origin.x, origin.y, side, side).reduced (side / 4);
        // A mean instead of the largest difference, because JPEG compression can throw single
        // pixels far off while the cap as a whole stays close.
        EXPECT_LT (meanDifference (image, editor->panelImage, cap), 2.0) << dial.id;
    }
}

TEST_F (PaintFixture, ScaledCopiesGiveThePixelsOfResamplingInPlace)
{
    SKIP_WITHOUT_ART();
    // At 0.6 every piece of art goes through the device copies; drawn directly instead, through the
    // same clips, the pixels agree up to rounding (the copy and the blend at a clip's edge round
    // once each).
    for (const float scale : { 0.6f, 0.4f, 0.83f })
    {
        // Scaled first, then moved by three device pixels, so the copies are also tested away from
        // the origin.
        const auto transform = juce::AffineTransform::scale (scale).translated (3.0f, 0.0f);
        DeviceArtCache cache;
        cache.useTransform (transform);
        const juce::Rectangle<int> clips[] = { { 806, 110, 588, 58 }, { 1488, 376, 30, 56 }, { 241, 1345, 12, 11 } };

        // A little larger than the scaled design, to leave room for the shift.
        const int w = static_cast<int> (2200 * scale) + 4, h = static_cast<int> (1480 * scale) + 1;
        juce::Image viaCache (juce::Image::RGB, w, h, true), direct (juce::Image::RGB, w, h, true);
        // The first pass draws through the cache and the second directly, with the same transform,
        // quality and background.
        for (int pass = 0; pass < 2; ++pass)
        {
            juce::Graphics g (pass == 0 ? viaCache : direct);
            g.fillAll (juce::Colours::black);
            g.addTransform (transform);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            for (const auto& clip : clips)
            {
                if (pass == 0)
                {
                    cache.draw (g, &editor->underlayImage, 0, editor->underlayImage, {}, clip);
                    continue;
                }
                // Restores the clip after each rectangle. Without it the clips would intersect,
                // and as they do not overlap, nothing would be drawn from the second on.
                const juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (clip);
                g.drawImageAt (editor->underlayImage, 0, 0);
            }
        }
        EXPECT_LE (largestDifference (viaCache, direct, viaCache.getBounds()), 2) << scale;
        // The three clips come from one image at one scale, so they must share a single copy.
        EXPECT_EQ (cache.size(), 1u);
    }
}

TEST_F (PaintFixture, PaintingLeavesNothingForTheTimerToRepaint)
{
    // Brings the editor to rest first, so a repaint asked for below can only come from painting.
    settle();
    for (const auto size : { juce::Point<int> (1320, 888), juce::Point<int> (2200, 1480), juce::Point<int> (880, 592) })
    {
        paint (size.x, size.y);
        paint (size.x, size.y);
        // False means that the timer step found nothing to repaint. After a paint, the editor's
        // record of what is on screen must match its state, or it would keep repainting without
        // any change.
        EXPECT_FALSE (tick());
    }
}

// With MIRELUNE_EDITOR_PNG set (the path of the default render, as for RendersToPngWhenAsked),
// writes a busy and a bypassed state beside it, for looking at: every module on, custom cables,
// both meters high and a notice; then the host's bypass on.
TEST_F (PaintFixture, RendersBusyAndBypassedStatesWhenAsked)
{
    for (int i = 0; i < 6; ++i)
        setPlain (("on" + juce::String (i)).toRawUTF8(), 1.0f);
    // Each entry is a source and its bits are the destinations. The input feeds two branches:
    // filter, distortion, reverb, output; and delay 1, which goes to the output and also through
    // delay 2 and doubling. No path leads back to an earlier module.
    CableMask custom;
    custom[inputNode] = 1 << filterModule | 1 << delay1Module;
    custom[filterModule] = 1 << distortionModule;
    custom[distortionModule] = 1 << reverbModule;
    custom[delay1Module] = 1 << delay2Module | 1 << outputBit;
    custom[delay2Module] = 1 << doublingModule;
    custom[reverbModule] = 1 << outputBit;
    custom[doublingModule] = 1 << outputBit;
    // Checked before the mask is written, so a mistake in the routing above stops the test here.
    ASSERT_TRUE (isValidCableMask (custom));
    editor->writeCableMask (custom);
    setPlain ("delay1Mode", 0.0f);
    setPlain ("decay", 5.25f);
    setPlain ("verbMode", 0.0f);
    setPlain ("driveMode", 2.0f);
    setPlain ("filterHP", 120.0f);
    setPlain ("filterLPRes", 70.0f);
    setPlain ("insert1", 1.0f);
    // Set before tick(), so the timer step can take the peaks up before the picture is painted.
    processor.inputPeak = 0.7f;
    processor.outputPeak = 1.0f;
    tick();
    editor->noticeText = "Circular route blocked. Disconnect the return path first.";
    // The expiry is on the same millisecond counter, 3.5 seconds ahead, which leaves time for both
    // paints to show the notice.
    editor->noticeExpiryMs = juce::Time::getMillisecondCounterHiRes() + 3500.0;

    const auto busy = paint (1320, 888);
    // The label follows from the cables written above, which match no named routing.
    EXPECT_EQ (editor->presetLabel, "Custom Patch");
    setPlain ("bypass", 1.0f);
    const auto bypassed = paint (1320, 888);
    EXPECT_GT (largestDifference (busy, bypassed, busy.getBounds()), 0);

    // Without the variable the test ends after its checks and writes no file.
    const auto path = juce::SystemStats::getEnvironmentVariable ("MIRELUNE_EDITOR_PNG", {});
    if (path.isEmpty())
        return;

    // getChildFile takes an absolute path as it is and resolves a relative one against the working
    // directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    for (const auto& [suffix, image] :
         { std::pair<const char*, const juce::Image*> { "-busy", &busy }, { "-bypassed", &bypassed } })
    {
        // The suffix goes before the extension: "panel.png" leads to "panel-busy.png" and
        // "panel-bypassed.png" in the same folder.
        const auto out = file.getSiblingFile (file.getFileNameWithoutExtension() + suffix + ".png");
        // FileOutputStream appends to a file that exists, so without this the new picture would
        // follow the old bytes.
        out.deleteFile();
        juce::FileOutputStream stream (out);
        ASSERT_TRUE (stream.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (*image, stream));
    }
}
