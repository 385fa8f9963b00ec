/*
 * Draws the panel in design pixels, from the bare chassis up to the lettering. renderBare builds
 * the empty panel: it textures the chassis and plates pixel by pixel, then paints windows, keys,
 * sockets, meters and dial seats over them. The remaining methods add what varies on top of such
 * an image, such as lamps, digits, dial caps, cables and legends, so they rely on their callers to
 * draw in that order. The texture noise is computed from a seed and a position alone, so it
 * repeats from run to run.
 */
#include "tools/PanelArt.h"

#include "editor/FilterResponse.h"
#include "editor/PanelFont.h"
#include "editor/PanelPalette.h"
#include "engine/CableMask.h"

#include <cmath>

using namespace panel;
using namespace palette;

namespace
{
//==============================================================================
// Palette

const juce::Colour chassisColour { 0xff25292a };
const juce::Colour earColour { 0xff303436 };
const juce::Colour lightFace { 0xffe2ddcc };
const juce::Colour darkFace { 0xff2b2f2f };
const juce::Colour bayColour { 0xff1a1d1d };

const juce::Colour lampAmberDim { 0xff4a3b2c };

const juce::Colour digitLit { 0xffff6f3c };
const juce::Colour digitGlassTop { 0xff1d0f0c };
const juce::Colour digitGlassBottom { 0xff0f0807 };

constexpr float pi = 3.14159265358979f;

// Dials turn through 300 degrees, from 7 o'clock to 5 o'clock.
constexpr float dialStartAngle = -150.0f * pi / 180.0f;
constexpr float dialSweep = 300.0f * pi / 180.0f;

constexpr float plateTop = 290.0f;
constexpr float plateBottom = 926.0f;

// Also takes the column after the last one, which gives the right edge of the row of plates.
float columnLeftPx (int column)
{
    return sceneToDesignX (columnsLeftScene + static_cast<float> (column) * columnWidthScene);
}

juce::Rectangle<float> plateRect (int column)
{
    // Taking 4 px off both sides leaves a gap of 8 px between neighbouring plates.
    const float left = columnLeftPx (column) + 4.0f;
    const float right = columnLeftPx (column + 1) - 4.0f;
    return { left, plateTop, right - left, plateBottom - plateTop };
}

// A column is a place on the panel, and modulePanelOrder tells which module stands there. The
// colour belongs to the module, so a change of order moves it along. The result picks the fill,
// the texture and the engraving of a plate, and they have to agree.
bool columnIsLight (int column)
{
    const int module = modulePanelOrder[column];
    return module == 3 || module == 0 || module == 1;
}

juce::Rectangle<float> toRect (const DesignRect& r) { return { r.x, r.y, r.w, r.h }; }

juce::Point<float> scenePoint (float x, float y) { return { sceneToDesignX (x), sceneToDesignY (y) }; }

//==============================================================================
// Surface textures, written straight into the pixels so that every piece of art shares them

uint32_t hashNoise (uint32_t x)
{
    // Xor-shifts and odd multipliers can each be undone, so different inputs give different
    // results. The arithmetic is unsigned and wraps; 0 maps to 0.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float noiseAt (uint32_t seed, int x, int y)
{
    // Seed, x and y are multiplied by different odd constants before mixing, so that swapping x
    // and y does not simply mirror the pattern. A negative coordinate wraps in the cast and still
    // gives a valid value.
    const auto h = hashNoise (seed * 0x9e3779b9u ^ (static_cast<uint32_t> (x) * 0x85ebca6bu)
                              ^ (static_cast<uint32_t> (y) * 0xc2b2ae35u));
    // The low 16 bits become a value from -0.5 to 0.5: 0 gives -0.5 and 65535 gives 0.5.
    return static_cast<float> (h & 0xffffu) / 65535.0f - 0.5f;
}

// The image must be ARGB, because the pixel pointer is read as a PixelARGB. Its colours are
// premultiplied: the shift is scaled by alpha and the result held between 0 and alpha. With alpha
// 128, a delta of 5 adds about 2.5, and a transparent pixel stays as it is.
void addToPixel (juce::Image::BitmapData& data, int x, int y, float delta)
{
    auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
    const int alpha = p->getAlpha();
    auto shift = [alpha, delta] (juce::uint8 c)
    {
        const float v = static_cast<float> (c) + delta * static_cast<float> (alpha) / 255.0f;
        // The cast drops the fraction: at full alpha, 100 plus 0.9 stays 100, while 100 minus 0.1
        // becomes 99.
        return static_cast<juce::uint8> (juce::jlimit (0.0f, static_cast<float> (alpha), v));
    };
    p->setARGB (static_cast<juce::uint8> (alpha), shift (p->getRed()), shift (p->getGreen()), shift (p->getBlue()));
}

/** Horizontal brushing: streaks that run along each row, uncorrelated from row to row. */
void brushTexture (juce::Image& image, juce::Rectangle<int> area, uint32_t seed, float strength)
{
    // Clipping first keeps the pixel access inside the image. From here on x and y count from the
    // corner of the clipped area, and its origin is added where the noise needs image coordinates.
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Image::BitmapData::readWrite);
    const int width = area.getWidth();
    // The averaging window reaches 56 samples past a pixel, so the last one reads index width +
    // 55, inside the 64 extra.
    std::vector<float> white (static_cast<size_t> (width + 64));
    std::vector<float> streak (static_cast<size_t> (width));
    constexpr int radius = 28;

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (size_t i = 0; i < white.size(); ++i)
            white[i] = noiseAt (seed, static_cast<int> (i), y + area.getY());

        // Starts the running sum with samples 0 to 55. Moving on by one pixel then costs one
        // addition and one subtraction, whatever the radius; pixel x ends up with samples x + 1 to
        // x + 56.
        float sum = 0.0f;
        for (int i = 0; i < 2 * radius; ++i)
            sum += white[static_cast<size_t> (i)];

        for (int x = 0; x < width; ++x)
        {
            sum += white[static_cast<size_t> (x + 2 * radius)] - white[static_cast<size_t> (x)];
            // Dividing by the square root of the sample count, not by the count, keeps the spread
            // of the sum equal to that of single samples; a plain mean of 56 would be about 7.5
            // times weaker.
            streak[static_cast<size_t> (x)] = sum / std::sqrt (static_cast<float> (2 * radius));
        }

        // One value for the whole row makes neighbouring rows differ in brightness along their
        // full width. The seed offsets, 7 here and 13 below, keep bias, streaks and fine grain
        // from following the same pattern.
        const float rowBias = noiseAt (seed + 7u, 0, y + area.getY()) * 0.9f;

        for (int x = 0; x < width; ++x)
        {
            const float fine = noiseAt (seed + 13u, x + area.getX(), y + area.getY()) * 0.5f;
            addToPixel (data, x, y, strength * (streak[static_cast<size_t> (x)] * 1.3f + rowBias + fine));
        }
    }
}

/** Fine paint grain. */
void grainTexture (juce::Image& image, juce::Rectangle<int> area, uint32_t seed, float strength)
{
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Image::BitmapData::readWrite);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const int gx = x + area.getX(), gy = y + area.getY();
            // The integer division gives blocks of 9 by 9 pixels the same value: columns 0 to 8
            // share one, column 9 starts the next. It adds up to 0.175 either way to the grain of
            // up to 0.5.
            const float blotch = noiseAt (seed + 3u, gx / 9, gy / 9) * 0.35f;
            addToPixel (data, x, y, strength * (noiseAt (seed, gx, gy) + blotch));
        }
}

//==============================================================================
// Small parts

void softShadow (juce::Graphics& g, juce::Rectangle<float> r, float corner, float spread, float alpha)
{
    // Four layers, largest first, each at a quarter of the alpha. They overlap at the shape and
    // thin out outwards: a spread of 4 gives layers grown by 4, 3, 2 and 1 px, and an alpha of 0.6
    // builds up to about 0.48 where the four meet.
    for (int i = 4; i >= 1; --i)
    {
        const float grow = spread * static_cast<float> (i) / 4.0f;
        g.setColour (juce::Colours::black.withAlpha (alpha / 4.0f));
        g.fillRoundedRectangle (r.expanded (grow), corner + grow);
    }
}

// A dark line with a light one beneath it reads as a groove lit from above. The groove takes 2 px,
// from y to y + 2.
void engravedLine (juce::Graphics& g, float x0, float x1, float y, bool onLight)
{
    g.setColour (juce::Colours::black.withAlpha (onLight ? 0.28f : 0.55f));
    g.fillRect (x0, y, x1 - x0, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (onLight ? 0.55f : 0.10f));
    g.fillRect (x0, y + 1.0f, x1 - x0, 1.0f);
}

void engravedBox (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool onLight)
{
    // The highlight goes first, one pixel lower, so that the dark outline covers it where they
    // cross.
    g.setColour (juce::Colours::white.withAlpha (onLight ? 0.5f : 0.08f));
    g.drawRoundedRectangle (r.translated (0.0f, 1.0f), corner, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (onLight ? 0.25f : 0.5f));
    g.drawRoundedRectangle (r, corner, 1.0f);
}

// The angle, in radians, turns only the hexagonal socket. The shading of the head stays put, so
// the light seems to come from the same side for each screw.
void screw (juce::Graphics& g, juce::Point<float> c, float angle)
{
    const float r = 7.0f;
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (c.x - r - 1.0f, c.y - r, 2.0f * r + 2.0f, 2.0f * r + 2.5f);
    juce::ColourGradient head (juce::Colour (0xffd9dbd8), c.x - r * 0.6f, c.y - r * 0.7f, juce::Colour (0xff6b6f6d),
                               c.x + r * 0.6f, c.y + r * 0.8f, false);
    g.setGradientFill (head);
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xff4b4f4d));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 0.8f);

    // hex socket
    juce::Path hex;
    for (int i = 0; i < 6; ++i)
    {
        const float a = angle + static_cast<float> (i) * pi / 3.0f;
        const juce::Point<float> p (c.x + std::cos (a) * 3.2f, c.y + std::sin (a) * 3.2f);
        if (i == 0)
            hex.startNewSubPath (p);
        else
            hex.lineTo (p);
    }
    hex.closeSubPath();
    g.setColour (juce::Colour (0xff1f2120));
    g.fillPath (hex);
}

void key (juce::Graphics& g, juce::Rectangle<float> r, bool light)
{
    softShadow (g, r.translated (0.0f, 1.5f), 3.0f, 2.0f, 0.45f);
    const juce::Colour top = light ? juce::Colour (0xffe9e6da) : juce::Colour (0xff454a48);
    const juce::Colour bottom = light ? juce::Colour (0xffbdb8a7) : juce::Colour (0xff232625);
    g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (light ? juce::Colour (0xfff7f5ee).withAlpha (0.8f) : juce::Colour (0x30ffffff));
    g.fillRoundedRectangle (r.getX() + 2.0f, r.getY() + 1.0f, r.getWidth() - 4.0f, 1.2f, 0.6f);
    g.setColour (light ? juce::Colour (0xff8d8878) : juce::Colour (0xff101211));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
}

void well (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour fill, bool onLight)
{
    // The rim lies 1.5 px outside the given rectangle and its highlight another pixel lower, so
    // callers must leave that much room around it.
    g.setColour (juce::Colours::white.withAlpha (onLight ? 0.6f : 0.09f));
    g.fillRoundedRectangle (r.expanded (1.5f).translated (0.0f, 1.0f), corner + 1.5f);
    g.setColour (juce::Colours::black.withAlpha (onLight ? 0.35f : 0.6f));
    g.fillRoundedRectangle (r.expanded (1.5f), corner + 1.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    // inner shadow along the top edge
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), r.getX(), r.getY(),
                                             juce::Colours::transparentBlack, r.getX(),
                                             r.getY() + juce::jmin (8.0f, r.getHeight() * 0.4f), false));
    // Fills the same shape again with the shadow gradient, which fades out after 8 px or 40
    // percent of the height, whichever is less: a box 28 px high gets 8 px, one 15 px high gets 6.
    g.fillRoundedRectangle (r, corner);
}

/** A jack socket: nut, washer and the black hole. */
void jackSocket (juce::Graphics& g, juce::Point<float> c, juce::Colour ring, bool withRing)
{
    // The colour is not read without the ring, so the input sockets can pass an empty one.
    if (withRing)
    {
        g.setColour (ring.withAlpha (0.85f));
        g.drawEllipse (c.x - 21.0f, c.y - 21.0f, 42.0f, 42.0f, 2.0f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (c.x - 17.5f, c.y - 16.0f, 35.0f, 36.0f);

    juce::Path nut;
    for (int i = 0; i < 6; ++i)
    {
        // Starting at 30 degrees puts corners at the top and bottom and flat sides left and right.
        const float a = pi / 6.0f + static_cast<float> (i) * pi / 3.0f;
        const juce::Point<float> p (c.x + std::cos (a) * 16.5f, c.y + std::sin (a) * 16.5f);
        if (i == 0)
            nut.startNewSubPath (p);
        else
            nut.lineTo (p);
    }
    nut.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe4e6e2), c.x - 12.0f, c.y - 14.0f,
                                             juce::Colour (0xff5d615f), c.x + 10.0f, c.y + 15.0f, false));
    g.fillPath (nut);
    g.setColour (juce::Colour (0xff3c403e));
    g.strokePath (nut, juce::PathStrokeType (0.8f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7b7f7c), c.x, c.y - 12.0f, juce::Colour (0xffc9ccc8),
                                             c.x, c.y + 12.0f, false));
    g.fillEllipse (c.x - 11.5f, c.y - 11.5f, 23.0f, 23.0f);
    g.setColour (juce::Colour (0xff050606));
    g.fillEllipse (c.x - 6.8f, c.y - 6.8f, 13.6f, 13.6f);
    g.setColour (juce::Colour (0x40ffffff));
    g.drawEllipse (c.x - 6.8f, c.y - 6.8f, 13.6f, 13.6f, 0.8f);
}

/** A 1/4" plug seen from the front: metal sleeve and coloured boot. */
void plug (juce::Graphics& g, juce::Point<float> c, juce::Colour colour)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (c.x - 14.0f + 3.0f, c.y - 14.0f + 5.0f, 28.0f, 28.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeeeeea), c.x - 9.0f, c.y - 11.0f,
                                             juce::Colour (0xff6f7370), c.x + 8.0f, c.y + 12.0f, false));
    g.fillEllipse (c.x - 14.0f, c.y - 14.0f, 28.0f, 28.0f);
    g.setColour (juce::Colour (0xff3a3d3b));
    g.drawEllipse (c.x - 14.0f, c.y - 14.0f, 28.0f, 28.0f, 0.8f);
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.45f), c.x - 5.0f, c.y - 7.0f, colour.darker (0.55f),
                                             c.x + 6.0f, c.y + 8.0f, true));
    g.fillEllipse (c.x - 9.5f, c.y - 9.5f, 19.0f, 19.0f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillEllipse (c.x - 6.0f, c.y - 7.0f, 6.0f, 4.0f);
}

//==============================================================================
// Seven-segment digits

// Segments a..g, bit 0 = a.
constexpr int segmentMask[10] = { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };

// Builds one bar of a digit inside the box, which must be the same for the seven bars of a digit
// so that they line up. The segment numbers follow the bits of segmentMask: digit 1 is 0x06, bits
// 1 and 2, the two bars on the right.
juce::Path segmentPath (int segment, juce::Rectangle<float> box)
{
    const float w = box.getWidth(), h = box.getHeight(), t = 3.6f;
    const float x0 = box.getX(), y0 = box.getY(), hm = h * 0.5f;
    const float slant = 0.09f;
    // Leans the digit to the right: a point shifts by 0.09 of its height above the bottom of the
    // box. For a box 46 px high the top moves about 4.1 px and the bottom stays.
    auto p = [&] (float x, float y) { return juce::Point<float> (x0 + x + (h - y) * slant, y0 + y); };

    juce::Path path;
    // A bar is a hexagon with pointed ends. The points lie 0.6 of the thickness in from the ends
    // of the bar, which leaves a narrow gap between neighbouring bars.
    auto horizontal = [&] (float y)
    {
        path.startNewSubPath (p (t * 0.6f, y));
        path.lineTo (p (t * 1.1f, y - t * 0.5f));
        path.lineTo (p (w - t * 1.1f, y - t * 0.5f));
        path.lineTo (p (w - t * 0.6f, y));
        path.lineTo (p (w - t * 1.1f, y + t * 0.5f));
        path.lineTo (p (t * 1.1f, y + t * 0.5f));
        path.closeSubPath();
    };
    auto vertical = [&] (float x, float ya, float yb)
    {
        path.startNewSubPath (p (x, ya + t * 0.6f));
        path.lineTo (p (x + t * 0.5f, ya + t * 1.1f));
        path.lineTo (p (x + t * 0.5f, yb - t * 1.1f));
        path.lineTo (p (x, yb - t * 0.6f));
        path.lineTo (p (x - t * 0.5f, yb - t * 1.1f));
        path.lineTo (p (x - t * 0.5f, ya + t * 1.1f));
        path.closeSubPath();
    };

    switch (segment)
    {
        case 0:
            horizontal (t * 0.5f);
            break;
        case 1:
            vertical (w - t * 0.5f, t * 0.5f, hm);
            break;
        case 2:
            vertical (w - t * 0.5f, hm, h - t * 0.5f);
            break;
        case 3:
            horizontal (h - t * 0.5f);
            break;
        case 4:
            vertical (t * 0.5f, hm, h - t * 0.5f);
            break;
        case 5:
            vertical (t * 0.5f, t * 0.5f, hm);
            break;
        default:
            horizontal (hm);
            break;
    }
    return path;
}

//==============================================================================
// Cables

struct CableCurve
{
    // The curve starts at the first point and ends at the last; the two between pull it without
    // lying on it in general.
    juce::Point<float> p0, p1, p2, p3;

    juce::Point<float> at (float t) const
    {
        const float u = 1.0f - t;
        return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
    }

    // The y axis points down, so the lowest point has the largest y. It is found by sampling 63
    // points between the ends, which are counted too, so the result can fall slightly above the
    // true bottom.
    float lowest() const
    {
        float y = std::max (p0.y, p3.y);
        for (int i = 1; i < 64; ++i)
            y = std::max (y, at (static_cast<float> (i) / 64.0f).y);
        return y;
    }
};

/** A cable that hangs from both plugs: deeper for long runs, never below the band. */
CableCurve hangCable (juce::Point<float> from, juce::Point<float> to, float variation)
{
    const float span = std::abs (to.x - from.x);
    // Aims for a sag of 22 px plus 7.5 percent of the span under the lower plug: a span of 800
    // gives 82 px. The limit of 1210 is reduced by the variation, so long cables that reach it
    // need not share one bottom line.
    const float wanted = std::min (1210.0f - variation, std::max (from.y, to.y) + 22.0f + span * 0.075f);
    const float dx = to.x - from.x;

    CableCurve curve;
    float lo = 0.0f, hi = 400.0f;
    // Finds the depth by halving the interval, since a deeper pull moves the lowest point down.
    // Thirty halvings of 400 px leave far less than a thousandth of a pixel.
    for (int i = 0; i < 30; ++i)
    {
        const float depth = 0.5f * (lo + hi);
        // The second handle gets 0.62 of the depth, so the sag leans towards the end where the
        // cable starts.
        curve = { from, { from.x + dx * 0.12f, from.y + depth }, { to.x - dx * 0.12f, to.y + depth * 0.62f }, to };
        if (curve.lowest() > wanted)
            hi = depth;
        else
            lo = depth;
    }
    // The last depth tried may have been too deep, so the curve is built again from lo, the
    // deepest one that passed the test. If none passed, lo is still 0.
    curve = { from, { from.x + dx * 0.12f, from.y + lo }, { to.x - dx * 0.12f, to.y + lo * 0.62f }, to };
    return curve;
}

float normalisedOf (float value, float start, float end) { return (value - start) / (end - start); }
} // namespace

juce::Colour cableColour (int source)
{
    static const juce::uint32 colours[7] = {
        0xffd8a23a, // Delay 1: mustard
        0xff3f86c4, // Delay 2: blue
        0xff8a63c2, // Reverb: violet
        0xffc9463a, // Filter: red
        0xffe27a2c, // Distortion: orange
        0xff3d9e74, // Doubling: green
        0xffcfcbbf, // Input: pale grey
    };
    // Numbers outside 0 to 6 take the nearest entry instead of reading past the table.
    return juce::Colour (colours[juce::jlimit (0, 6, source)]);
}

//==============================================================================
PanelArt::PanelArt (juce::Typeface::Ptr typefaceToUse, std::vector<LayoutLabel> layoutLabels) :
    typeface (std::move (typefaceToUse)), labels (std::move (layoutLabels))
{
}

// The turns stand in the order of the dials table, because paintDialCaps pairs the two by index; a
// dial moved in one has to move in the other. A value becomes its share of the range: 0 in -24 to
// 12 gives 24 / 36, about 0.67. The index is clamped to the table.
float PanelArt::referenceTurn (int dialIndex)
{
    // The defaults of the parameters that the dials drive.
    static const float turns[dialCount] = {
        normalisedOf (25.0f, 0.0f, 100.0f), // drive
        0.5f,
        0.5f,
        0.5f,                               // levels 4, 3, 2 (100 %)
        normalisedOf (80.0f, 0.0f, 100.0f), // spread
        0.5f,                               // level 5
        normalisedOf (0.0f, -24.0f, 12.0f), // input
        0.5f,                               // mix
        normalisedOf (0.0f, -24.0f, 12.0f), // output
        0.5f,
        normalisedOf (25.0f, 0.0f, 75.0f),
        0.5f, // delay 1: 1/8, feedback 25 %, tone
        4.0f / 6.0f,
        normalisedOf (25.0f, 0.0f, 75.0f),
        0.5f, // delay 2: 1/4, feedback 25 %, tone
    };
    return turns[juce::jlimit (0, dialCount - 1, dialIndex)];
}

juce::Image PanelArt::renderBare() const
{
    // Must be ARGB, as the textures written by the next two calls work on such pixels.
    juce::Image image (juce::Image::ARGB, designWidth, designHeight, true);
    paintChassis (image);
    paintModulePlates (image);

    // Opened after the textures are done, so that what is painted from here on lies over the grain
    // and stays smooth.
    juce::Graphics g (image);
    paintHeader (g);
    paintModuleFurniture (g);
    paintPatchBay (g);
    paintBottom (g);

    for (const auto& dial : dials)
        paintDialSeat (g, dial);

    return image;
}

void PanelArt::paintChassis (juce::Image& image) const
{
    {
        // This context closes with the block, so its drawing is finished before brushTexture reads
        // and changes the pixels directly.
        juce::Graphics g (image);
        g.fillAll (chassisColour);
        g.setColour (earColour);
        g.fillRect (0, 0, 128, designHeight);
        g.fillRect (designWidth - 128, 0, 128, designHeight);
    }

    brushTexture (image, image.getBounds(), 11u, 5.0f);

    juce::Graphics g (image);

    // rack ears: a seam, mounting slots and a bevel
    for (const float x : { 128.0f, static_cast<float> (designWidth - 128) })
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (x - 1.0f, 0.0f, 2.0f, static_cast<float> (designHeight));
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (x + 1.0f, 0.0f, 1.0f, static_cast<float> (designHeight));
    }

    for (const float cx : { 64.0f, static_cast<float> (designWidth) - 64.0f })
        for (const float cy : { 150.0f, 740.0f, 1330.0f })
        {
            const juce::Rectangle<float> slot (cx - 30.0f, cy - 11.0f, 60.0f, 22.0f);
            g.setColour (juce::Colours::white.withAlpha (0.10f));
            g.fillRoundedRectangle (slot.translated (0.0f, 1.5f), 11.0f);
            g.setColour (juce::Colour (0xff0b0c0c));
            g.fillRoundedRectangle (slot, 11.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colours::black, slot.getX(), slot.getY(),
                                                     juce::Colour (0xff1c1e1e), slot.getX(), slot.getBottom(), false));
            g.fillRoundedRectangle (slot.reduced (2.0f), 9.0f);
        }

    // a highlight along the top edge and a shadow along the bottom
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (0, 0, designWidth, 2);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (0, designHeight - 3, designWidth, 3);
}

void PanelArt::paintModulePlates (juce::Image& image) const
{
    {
        juce::Graphics g (image);
        for (int c = 0; c < moduleColumnCount; ++c)
        {
            const auto r = plateRect (c);
            softShadow (g, r.translated (0.0f, 3.0f), 6.0f, 4.0f, 0.6f);
            g.setColour (columnIsLight (c) ? lightFace : darkFace);
            g.fillRoundedRectangle (r, 6.0f);
        }
    }

    for (int c = 0; c < moduleColumnCount; ++c)
    {
        // Stays 2 px inside the plate, so that the texture leaves the rim and the shadow around it
        // alone. The square corner of this area is about 5.7 px from the centre of the 6 px corner
        // arc, so it still lies on the plate.
        const auto r = plateRect (c).reduced (2.0f).toNearestInt();
        // The seed includes the column, so plates side by side do not repeat the same pattern.
        if (columnIsLight (c))
            grainTexture (image, r, 100u + static_cast<uint32_t> (c), 5.0f);
        else
            brushTexture (image, r, 200u + static_cast<uint32_t> (c), 4.0f);
    }

    juce::Graphics g (image);
    for (int c = 0; c < moduleColumnCount; ++c)
    {
        const auto r = plateRect (c);
        const bool light = columnIsLight (c);

        // bevelled edges
        g.setColour (juce::Colours::white.withAlpha (light ? 0.7f : 0.12f));
        g.drawRoundedRectangle (r.reduced (1.0f), 5.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawRoundedRectangle (r, 6.0f, 1.0f);

        // the title row: a tinted band and an engraved rule beneath it
        const float x0 = r.getX() + 14.0f, x1 = r.getRight() - 14.0f;
        g.setColour (light ? juce::Colour (0x14000000) : juce::Colour (0x0cffffff));
        // The band covers 76 px from 292, so it ends at 368, one pixel above the engraved rule at
        // 369.
        g.fillRect (r.getX() + 2.0f, r.getY() + 2.0f, r.getWidth() - 4.0f, 76.0f);

        // On the plate of module 2 the rule would run into the digit window, so it is drawn in two
        // parts that stop 10 px on either side of it.
        if (modulePanelOrder[c] == 2)
        {
            engravedLine (g, x0, digitWindow.x - 10.0f, 369.0f, light);
            engravedLine (g, digitWindow.right() + 10.0f, x1, 369.0f, light);
        }
        else
        {
            engravedLine (g, x0, x1, 369.0f, light);
        }

        // screws in the four corners
        const float inset = 14.0f;
        // The column number is added as radians, which turns the screw in the same corner
        // differently from plate to plate.
        screw (g, { r.getX() + inset, r.getY() + inset }, 0.3f + static_cast<float> (c));
        screw (g, { r.getRight() - inset, r.getY() + inset }, 1.1f + static_cast<float> (c));
        screw (g, { r.getX() + inset, r.getBottom() - inset }, 2.0f + static_cast<float> (c));
        screw (g, { r.getRight() - inset, r.getBottom() - inset }, 0.7f + static_cast<float> (c));
    }
}

void PanelArt::paintHeader (juce::Graphics& g) const
{
    // engraved rule under the header
    engravedLine (g, 150.0f, static_cast<float> (designWidth) - 150.0f, 270.0f, false);

    // preset name window with bezel
    const auto presetBox = toRect (presetNameBox);
    softShadow (g, presetBox.expanded (6.0f), 7.0f, 3.0f, 0.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4e4c), presetBox.getX(), presetBox.getY() - 6.0f,
                                             juce::Colour (0xff1e2120), presetBox.getX(), presetBox.getBottom() + 6.0f,
                                             false));
    g.fillRoundedRectangle (presetBox.expanded (6.0f), 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b211f), presetBox.getX(), presetBox.getY(),
                                             juce::Colour (0xff0f1312), presetBox.getX(), presetBox.getBottom(),
                                             false));
    g.fillRoundedRectangle (presetBox, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    g.fillRoundedRectangle (presetBox.withHeight (presetBox.getHeight() * 0.45f).reduced (3.0f, 2.0f), 3.0f);

    for (const auto* button : { &newButton, &saveButton, &loadButton, &bypassButton })
        key (g, toRect (*button).reduced (3.0f, 3.0f), false);

    // the lamp window of the bypass button
    g.setColour (juce::Colour (0xff2a2421));
    // removeFromBottom returns the strip it cuts off, so this is the lowest 4 px of the key,
    // shortened by 20 px at both ends.
    g.fillRoundedRectangle (toRect (bypassButton).reduced (3.0f, 3.0f).removeFromBottom (4.0f).reduced (20.0f, 0.0f),
                            2.0f);
}

void PanelArt::paintModuleFurniture (juce::Graphics& g) const
{
    // power switches and lamp seats
    for (int c = 0; c < moduleColumnCount; ++c)
    {
        const auto sw = toRect (powerSwitchRect (c));
        g.setColour (juce::Colour (0xff0d0f0e));
        g.fillRoundedRectangle (sw.expanded (3.0f), 4.0f);
        // The two halves have separate gradients; the jump in tone at the middle reads as the edge
        // of a rocker.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff505553), sw.getX(), sw.getY(),
                                                 juce::Colour (0xff262928), sw.getX(), sw.getCentreY(), false));
        g.fillRoundedRectangle (sw.withHeight (sw.getHeight() * 0.5f), 2.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d201f), sw.getX(), sw.getCentreY(),
                                                 juce::Colour (0xff111312), sw.getX(), sw.getBottom(), false));
        g.fillRoundedRectangle (sw.withTrimmedTop (sw.getHeight() * 0.5f), 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillRect (sw.getX() + 2.0f, sw.getY() + 1.0f, sw.getWidth() - 4.0f, 1.0f);

        const auto lamp = toRect (powerLampRect (c));
        g.setColour (juce::Colour (0xff0c0e0d));
        g.fillEllipse (lamp.expanded (2.5f));
        g.setColour (lampOff);
        g.fillEllipse (lamp);
    }

    // selector keys and their lamp seats
    for (const auto& region : choiceRegions)
    {
        const juce::String id (region.parameterId);
        // Regions whose id begins with "on" get no key. The test is on the prefix, so a new id
        // with that start would be left out too.
        if (id.startsWith ("on"))
            continue;

        const auto r = toRect (choiceRegionRect (region));
        // The light key is chosen by parameter id, not by the plate beneath, so a new control has
        // to be matched here to get one.
        const bool lightKey = id.startsWith ("delay") || id.startsWith ("filter") || id == "doubleMode";
        const float inset = id == "doubleMode" ? 1.0f : 3.0f;
        key (g, { r.getX() + inset, r.getY() + 5.0f, r.getWidth() - 2.0f * inset, r.getHeight() - 7.0f }, lightKey);
    }

    for (const auto& row : selectorRows)
        for (int slot = 0; slot < row.slotCount; ++slot)
        {
            // The lamps are drawn in their dim state here; paintReferenceState lights the chosen
            // one of a row over it.
            const auto lamp = toRect (selectorLamp (row, slot));
            g.setColour (juce::Colour (0xff141816));
            g.fillRoundedRectangle (lamp.expanded (1.2f, 1.0f), 1.2f);
            g.setColour (lampAmberDim);
            g.fillRoundedRectangle (lamp, 0.5f);
        }

    // value display wells
    for (int i = 0; i < valueDisplayCount; ++i)
    {
        const auto& display = valueDisplays[i];
        const bool light = isLightPanelSceneX (display.x);
        auto box = toRect (valueDisplayBox (display)).reduced (2.0f, 2.0f);
        // Displays whose id begins with "amount" get a well 80 px wide about the same centre,
        // whatever the width of their box.
        if (juce::String (display.parameterId).startsWith ("amount"))
            box = box.withSizeKeepingCentre (80.0f, box.getHeight());
        if (light)
            well (g, box, 3.0f, juce::Colour (0xffd3cebd), true);
        else
            well (g, box, 3.0f, juce::Colour (0xff101312), false);
    }

    // filter pad screen
    const auto pad = toRect (filterPadArea);
    softShadow (g, pad.expanded (4.0f), 6.0f, 2.0f, 0.4f);
    g.setColour (juce::Colour (0xff8e897a));
    g.fillRoundedRectangle (pad.expanded (4.0f), 6.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff232725), pad.getX(), pad.getY(),
                                             juce::Colour (0xff141716), pad.getX(), pad.getBottom(), false));
    g.fillRoundedRectangle (pad, 4.0f);
    g.setColour (juce::Colour (0x22ffffff));
    // The axis is divided into three equal decades; lines stand at one third and two thirds, with
    // none at its ends.
    for (int decade = 1; decade < 3; ++decade)
    {
        const float x = filterAxisLeft + filterAxisWidth * static_cast<float> (decade) / 3.0f;
        g.drawLine (x, pad.getY() + 6.0f, x, pad.getBottom() - 6.0f, 0.5f);
    }

    // reverb digit display: bezel and glass
    const auto window = toRect (digitWindow);
    softShadow (g, window.expanded (6.0f), 6.0f, 3.0f, 0.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4c504e), window.getX(), window.getY() - 6.0f,
                                             juce::Colour (0xff171918), window.getX(), window.getBottom() + 6.0f,
                                             false));
    g.fillRoundedRectangle (window.expanded (6.0f), 6.0f);
    paintDigitGlass (g);
    // The digit -1 lights no segment, so the cells show the unlit bars on the glass.
    for (int cell = 0; cell < digitCellCount; ++cell)
        paintDigitCell (g, cell, -1);

    // reverb environment window
    const juce::Rectangle<float> envWindow (sceneToDesignX (2.92f), sceneToDesignY (1.86f), sceneToDesignSize (1.3f),
                                            sceneToDesignSize (0.28f));
    well (g, envWindow, 4.0f, juce::Colour (0xff0c1719), false);

    // a small window for the drive value
    well (g, { sceneToDesignX (-3.57f) - 34.0f, sceneToDesignY (0.73f) - 14.0f, 68.0f, 28.0f }, 3.0f,
          juce::Colour (0xff141110), false);

    // engraved group boxes
    for (int d = 0; d < 2; ++d)
    {
        const float t = delayCentreScene[d];
        engravedBox (g,
                     { sceneToDesignX (t - 1.04f), sceneToDesignY (-0.56f), sceneToDesignSize (2.08f),
                       sceneToDesignSize (0.375f) },
                     4.0f, true);
        // ticks under the mix track
        const float left = mixTravelLeft (d);
        // Five ticks, at 0, 25, 50, 75 and 100 percent of the travel; the even ones are longer,
        // which marks the ends and the middle.
        for (int k = 0; k <= 4; ++k)
        {
            const float x = left + mixTravelWidth * static_cast<float> (k) / 4.0f;
            g.setColour (inkDark.withAlpha (0.55f));
            g.fillRect (x - 0.6f, 919.5f, 1.2f, k % 2 == 0 ? 4.0f : 2.5f);
        }
    }

    engravedBox (
        g, { sceneToDesignX (-6.93f), sceneToDesignY (0.86f), sceneToDesignSize (1.96f), sceneToDesignSize (1.0f) },
        5.0f, true);
    engravedBox (
        g, { sceneToDesignX (2.52f), sceneToDesignY (0.82f), sceneToDesignSize (2.1f), sceneToDesignSize (1.42f) },
        5.0f, false);
    engravedBox (
        g, { sceneToDesignX (-4.5f), sceneToDesignY (0.41f), sceneToDesignSize (1.86f), sceneToDesignSize (0.6f) },
        5.0f, false);
}

void PanelArt::paintPatchBay (juce::Graphics& g) const
{
    const juce::Rectangle<float> bay (196.0f, 950.0f, 1808.0f, 306.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRoundedRectangle (bay.translated (0.0f, 1.5f), 8.0f);
    g.setColour (bayColour);
    g.fillRoundedRectangle (bay, 8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, bay.getY(),
                                             juce::Colours::transparentBlack, 0.0f, bay.getY() + 18.0f, false));
    g.fillRoundedRectangle (bay, 8.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (bay, 8.0f, 1.2f);

    // one strip per slot
    for (int slot = 0; slot < jackSlotCount; ++slot)
    {
        const float x = sceneToDesignX (jackSlotX[slot]);
        // Slot 7 gets a shorter strip, 168 px high instead of 236, with the same bottom edge at
        // 1214.
        const float top = slot == 7 ? 1046.0f : 978.0f;
        const juce::Rectangle<float> strip (x - 56.0f, top, 112.0f, 1214.0f - top);
        g.setColour (juce::Colour (0x0affffff));
        g.fillRoundedRectangle (strip, 6.0f);
        engravedBox (g, strip, 6.0f, false);
    }

    // A node may have an output socket, an input socket or both, in two rows at the same x. The
    // ring of an output has the colour of the cables that start there, as both come from
    // cableColour.
    for (int node = 0; node < routingNodeCount; ++node)
    {
        if (nodeHasOutputJack (node))
            jackSocket (g, { jackX (node), outputJackRowY }, cableColour (node), true);
        if (nodeHasInputJack (node))
            jackSocket (g, { jackX (node), inputJackRowY }, {}, false);
    }

    // the clear button: a bezel over its whole place with a red push button
    const auto clear = toRect (clearPatchingButton);
    key (g, clear.reduced (1.0f, 1.0f).withRight (clear.getRight() + 9.0f), false);
    const juce::Point<float> dot (clear.getX() + 20.0f, clear.getCentreY());
    g.setColour (juce::Colour (0xff0b0c0c));
    g.fillEllipse (dot.x - 8.0f, dot.y - 8.0f, 16.0f, 16.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe0665a), dot.x - 3.0f, dot.y - 4.0f,
                                             juce::Colour (0xff7a1f18), dot.x + 4.0f, dot.y + 5.0f, true));
    g.fillEllipse (dot.x - 6.0f, dot.y - 6.0f, 12.0f, 12.0f);
}

void PanelArt::paintBottom (juce::Graphics& g) const
{
    // meter bezel and dark segments
    const float left = meterSegmentLeft (0) - 8.0f;
    const float right = meterSegmentLeft (meterSegmentCount - 1) + static_cast<float> (meterSegmentWidth) + 8.0f;
    // The well ends 19 px below the top of the second row, which leaves room for the scale marks:
    // they start 15 px below it and are 4 px long.
    well (g, { left, meterRowTop (0) - 8.0f, right - left, meterRowTop (1) - meterRowTop (0) + 27.0f }, 4.0f,
          juce::Colour (0xff0c0e0d), false);

    for (int row = 0; row < 2; ++row)
        for (int segment = 0; segment < meterSegmentCount; ++segment)
            paintMeterSegment (g, row, segment, false);

    // scale marks under the output row: -60, -30, -12, 0 dB positions
    for (const int segment : { 0, 11, 18, 22 })
    {
        const float x = meterSegmentLeft (segment) + 6.0f;
        g.setColour (inkLight.withAlpha (0.45f));
        g.fillRect (x - 0.6f, meterRowTop (1) + 15.0f, 1.2f, 4.0f);
    }

    // ventilation slots
    for (int i = 0; i < 14; ++i)
    {
        const juce::Rectangle<float> slot (720.0f + static_cast<float> (i) * 42.0f, 1318.0f, 14.0f, 104.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRoundedRectangle (slot.translated (0.0f, 1.5f), 7.0f);
        g.setColour (juce::Colour (0xff090a0a));
        g.fillRoundedRectangle (slot, 7.0f);
    }

    engravedLine (g, 150.0f, static_cast<float> (designWidth) - 150.0f, 1282.0f, false);

    // screws of the faceplate
    for (const float x : { 170.0f, static_cast<float> (designWidth) - 170.0f })
    {
        screw (g, { x, 40.0f }, 0.4f);
        screw (g, { x, 1440.0f }, 1.3f);
    }
}

void PanelArt::paintDialSeat (juce::Graphics& g, const DialSpec& dial) const
{
    const auto c = scenePoint (dial.x, dial.y);
    const float r = sceneToDesignSize (dial.radius);
    // Dials with y at or below -1.5 take light ink whatever their x, and the rest follow the plate
    // they stand on.
    const bool light = dial.y > -1.5f && isLightPanelSceneX (dial.x);
    const auto ink = light ? inkDark : inkLight;

    // a recessed ring that the cap sits in
    g.setColour (juce::Colours::black.withAlpha (light ? 0.22f : 0.45f));
    g.fillEllipse (c.x - r * 1.07f, c.y - r * 1.05f, r * 2.14f, r * 2.16f);

    // scale: eleven ticks, the ends and the middle longer
    for (int i = 0; i <= 10; ++i)
    {
        // Ten steps of 30 degrees from -150 to 150, so tick 5 points straight up.
        const float a = dialStartAngle + dialSweep * static_cast<float> (i) / 10.0f;
        const bool major = i == 0 || i == 5 || i == 10;
        const float r0 = r * 1.12f, r1 = r * (major ? 1.27f : 1.21f);
        // Angles start at the top and run clockwise, and y points down, hence sine for x and minus
        // cosine for y: 90 degrees gives (1, 0), to the right.
        const juce::Point<float> dir (std::sin (a), -std::cos (a));
        g.setColour (ink.withAlpha (major ? 0.9f : 0.65f));
        g.drawLine ({ c + dir * r0, c + dir * r1 }, juce::jmax (1.2f, r * 0.03f));
    }
}

// The centre is a parameter of its own, not taken from the dial, so that the same cap can be
// painted on the panel and into the frames of a strip. The dial supplies the size alone. A turn
// outside 0 to 1 stops at the end of the scale.
void PanelArt::paintDialCap (juce::Graphics& g, const DialSpec& dial, float turn, juce::Point<float> c) const
{
    const float r = sceneToDesignSize (dial.radius);
    const float angle = dialStartAngle + dialSweep * juce::jlimit (0.0f, 1.0f, turn);
    const juce::Point<float> dir (std::sin (angle), -std::cos (angle));

    // soft drop shadow
    for (int i = 3; i >= 1; --i)
    {
        const float grow = r * 0.035f * static_cast<float> (i);
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        g.fillEllipse (c.x - r - grow, c.y - r - grow + r * 0.07f, 2.0f * (r + grow), 2.0f * (r + grow));
    }

    // knurled skirt
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff3e4240), c.x, c.y - r, juce::Colour (0xff111312), c.x, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    // The count grows with the radius to keep the spacing even: a radius of 45 gives 58 ridges,
    // and small dials stay at 36.
    const int ridges = juce::jmax (36, static_cast<int> (r * 1.3f));
    for (int i = 0; i < ridges; ++i)
    {
        // Counting from the pointer's angle makes the ridges turn with the dial.
        const float a = angle + 2.0f * pi * static_cast<float> (i) / static_cast<float> (ridges);
        const juce::Point<float> d (std::sin (a), -std::cos (a));
        // The shade depends on where a ridge points after turning, from 1 at the top to 0 at the
        // bottom, so the light stays above while the dial moves.
        const float lightness = 0.5f + 0.5f * -d.y;
        g.setColour (
            juce::Colour (0xff000000).interpolatedWith (juce::Colour (0xff6a6e6c), lightness).withAlpha (0.8f));
        g.drawLine ({ c + d * (r * 0.84f), c + d * (r * 0.985f) }, juce::jmax (0.8f, r * 0.028f));
    }
    g.setColour (juce::Colour (0xff080909));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.0f);

    // machined top
    const float rt = r * 0.76f;
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (c.x - rt - 1.0f, c.y - rt, 2.0f * rt + 2.0f, 2.0f * rt + 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe6e7e3), c.x - rt * 0.5f, c.y - rt,
                                             juce::Colour (0xff7c807d), c.x + rt * 0.4f, c.y + rt, false));
    g.fillEllipse (c.x - rt, c.y - rt, 2.0f * rt, 2.0f * rt);

    for (int i = 1; i <= 6; ++i)
    {
        // Dividing by 6.5 keeps the sixth ring inside the edge, at about 0.92 of the top's radius.
        // The rings alternate between faint dark and faint light.
        const float rr = rt * static_cast<float> (i) / 6.5f;
        g.setColour ((i % 2 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha (0.05f));
        g.drawEllipse (c.x - rr, c.y - rr, 2.0f * rr, 2.0f * rr, juce::jmax (0.6f, rt * 0.04f));
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), c.x - rt * 0.4f, c.y - rt * 0.8f,
                                             juce::Colours::transparentWhite, c.x, c.y, true));
    g.fillEllipse (c.x - rt, c.y - rt, 2.0f * rt, 2.0f * rt);
    g.setColour (juce::Colour (0xff4a4e4c));
    g.drawEllipse (c.x - rt, c.y - rt, 2.0f * rt, 2.0f * rt, 0.8f);

    // pointer: engraved on the top, painted on the skirt
    const float width = juce::jmax (2.0f, r * 0.075f);
    g.setColour (juce::Colour (0xff232625));
    // The pointer is in two parts with a gap of 2 px at the rim of the top, dark on the metal and
    // light on the dark skirt.
    g.drawLine ({ c + dir * (r * 0.22f), c + dir * (rt - 1.0f) }, width);
    g.setColour (juce::Colour (0xfff3efe3));
    g.drawLine ({ c + dir * (rt + 1.0f), c + dir * (r * 0.97f) }, width);
}

void PanelArt::paintDialCaps (juce::Graphics& g) const
{
    for (int i = 0; i < dialCount; ++i)
        paintDialCap (g, dials[i], referenceTurn (i), scenePoint (dials[i].x, dials[i].y));
}

void PanelArt::paintDigitGlass (juce::Graphics& g) const
{
    const auto window = toRect (digitWindow);
    g.setGradientFill (juce::ColourGradient (digitGlassTop, window.getX(), window.getY(), digitGlassBottom,
                                             window.getX(), window.getBottom(), false));
    g.fillRect (window);
}

// Repaints one cell completely, so it can be called again with another digit: the opaque glass
// covers what was there. The clip confines it to the cell, though glass and sheen are filled
// across the whole window, which keeps their gradients continuous from cell to cell.
void PanelArt::paintDigitCell (juce::Graphics& g, int cell, int digit) const
{
    const juce::Rectangle<int> area (digitCellLeft[cell], digitCellTop, digitCellWidth, digitCellHeight);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);

    paintDigitGlass (g);

    const juce::Rectangle<float> box (static_cast<float> (area.getX()) + 4.0f, static_cast<float> (area.getY()) + 5.0f,
                                      19.0f, 46.0f);
    const int mask = digit >= 0 && digit <= 9 ? segmentMask[digit] : 0;

    for (int segment = 0; segment < 7; ++segment)
    {
        const auto path = segmentPath (segment, box);
        if ((mask >> segment & 1) != 0)
        {
            g.setColour (digitLit.withAlpha (0.18f));
            g.strokePath (path, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved));
            g.setColour (digitLit);
            g.fillPath (path);
            g.setColour (juce::Colour (0x60ffd7b0));
            g.strokePath (path, juce::PathStrokeType (0.6f));
        }
        else
        {
            g.setColour (digitLit.withAlpha (0.09f));
            g.fillPath (path);
        }
    }

    // the glass sheen over the cell, as over the whole window
    const auto window = toRect (digitWindow);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), window.getX(), window.getY(),
                                             juce::Colours::transparentWhite, window.getX(), window.getCentreY(),
                                             false));
    g.fillRect (window);
}

void PanelArt::paintMeterSegment (juce::Graphics& g, int row, int segment, bool lit) const
{
    const auto r = meterSegmentRect (row, segment);
    const juce::Rectangle<int> area (r.x, r.y, r.w, r.h);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);

    // Segments 0 to 14 are green, 15 to 19 amber and the rest red, lit or dark; the scale mark at
    // segment 22 thus falls in the red part.
    const juce::Colour hue = segment < 15   ? juce::Colour (0xff5ed06b)
                             : segment < 20 ? juce::Colour (0xffffc341)
                                            : juce::Colour (0xffff4b3c);
    const auto cell = area.toFloat().reduced (1.0f, 1.0f);

    // The opaque ground erases the earlier state, so a lit segment can be painted straight over a
    // dark one.
    g.setColour (juce::Colour (0xff0c0e0d));
    g.fillRect (area);

    if (lit)
    {
        g.setColour (hue.withAlpha (0.35f));
        g.fillRoundedRectangle (area.toFloat(), 2.0f);
        g.setGradientFill (juce::ColourGradient (hue.brighter (0.5f), cell.getX(), cell.getY(), hue, cell.getX(),
                                                 cell.getBottom(), false));
        g.fillRoundedRectangle (cell, 1.5f);
    }
    else
    {
        g.setColour (hue.withMultipliedBrightness (0.22f).withMultipliedSaturation (0.7f));
        g.fillRoundedRectangle (cell, 1.5f);
    }

    g.setColour (juce::Colours::white.withAlpha (lit ? 0.35f : 0.06f));
    g.fillRect (cell.getX() + 1.0f, cell.getY() + 0.5f, cell.getWidth() - 2.0f, 1.0f);
}

void PanelArt::paintReferenceState (juce::Graphics& g) const
{
    // power lamps lit
    for (int c = 0; c < moduleColumnCount; ++c)
    {
        const auto lamp = toRect (powerLampRect (c));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe0b0), lamp.getCentreX() - 1.0f,
                                                 lamp.getCentreY() - 1.0f, juce::Colour (0xffff5a2e), lamp.getRight(),
                                                 lamp.getBottom(), true));
        g.fillEllipse (lamp);
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.fillEllipse (lamp.getX() + 2.0f, lamp.getY() + 1.5f, 2.5f, 2.0f);
    }

    // one lamp lit per selector row, at its art slot
    for (const auto& row : selectorRows)
    {
        // A negative art slot means that no lamp of the row is lit in the reference picture.
        if (row.artSlot < 0)
            continue;

        const auto lamp = toRect (selectorLamp (row, row.artSlot));
        g.setColour (lampAmber.withAlpha (0.3f));
        g.fillRoundedRectangle (lamp.expanded (2.0f, 1.4f), 1.5f);
        g.setColour (lampAmber);
        g.fillRoundedRectangle (lamp, selectorLampCorner);
        g.setColour (juce::Colour (0x80fff0dc));
        g.fillRect (lamp.getX() + 1.5f, lamp.getY() + 0.4f, lamp.getWidth() - 3.0f, 0.6f);
    }

    // the decay display reads 2300
    const int digits[digitCellCount] = { 2, 3, 0, 0 };
    for (int cell = 0; cell < digitCellCount; ++cell)
        paintDigitCell (g, cell, digits[cell]);

    paintFilterResponse (g);
}

void PanelArt::paintFilterResponse (juce::Graphics& g) const { drawFilterPad (g, FilterPadSettings::art()); }

void PanelArt::paintCable (juce::Graphics& g, int source, int destination) const
{
    const juce::Point<float> from (jackX (source), outputJackRowY);
    const juce::Point<float> to (jackX (destination), inputJackRowY);
    // The variation is 0, 6, 12 or 18 px by source and destination: from 1 to 3 it is 7 % 4 = 3,
    // so 18. It separates the low points of long cables that reach the depth limit.
    const auto curve = hangCable (from, to, static_cast<float> ((source + 2 * destination) % 4) * 6.0f);
    const auto colour = cableColour (source);

    juce::Path path;
    path.startNewSubPath (curve.p0);
    path.cubicTo (curve.p1, curve.p2, curve.p3);

    juce::Graphics::ScopedSaveState state (g);
    // The top of the clip is the lower of the band's and the strip's, and the height is measured
    // from it, so the bottom edge stays at the end of the band.
    g.reduceClipRegion (cableBandArea.x, juce::jmax (cableBandArea.y, cableStripTop), cableBandArea.w,
                        cableBandArea.y + cableBandArea.h - juce::jmax (cableBandArea.y, cableStripTop));

    // soft shadow on the panel
    const auto shadow = path.createPathWithRoundedCorners (0.0f);
    // Four strokes of 10, 13, 16 and 19 px add up to a shadow that is darkest in the middle,
    // shifted right and down.
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.09f));
        g.strokePath (shadow,
                      juce::PathStrokeType (10.0f + static_cast<float> (i) * 3.0f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (5.0f, 8.0f));
    }

    // body with a darker rim and a highlight along its top
    g.setColour (colour.darker (0.7f));
    // The body painted over it is 2.5 px narrower, which leaves a rim of 1.25 px on both sides.
    g.strokePath (path, juce::PathStrokeType (11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (8.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colour.brighter (0.6f).withAlpha (0.55f));
    g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (-1.0f, -2.0f));

    // The plugs come last to cover the round ends of the cable.
    plug (g, from, colour);
    plug (g, to, colour);
}

void PanelArt::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float heightPx,
                         juce::Colour colour, juce::Justification justification) const
{
    g.setFont (makePanelFont (typeface, heightPx));
    g.setColour (colour);
    g.drawText (text, box, justification, false);
}

void PanelArt::drawLabel (juce::Graphics& g, const LayoutLabel& label, juce::Colour colour) const
{
    const float heightPx = label.size * pixelsPerSceneUnit * 1.16f;
    const auto font = makePanelFont (typeface, heightPx);
    const float w = panelStringWidth (font, label.text);
    const float boxHeight = label.size * 1.8f * pixelsPerSceneUnit;
    const float top = sceneToDesignY (label.y) - boxHeight / 2.0f;
    const float anchor = sceneToDesignX (label.x);

    // The box edges of the printed lettering follow the layout: centred, or from an end.
    const float inkLeft = label.bounds.getX();
    const float inkRight = label.bounds.getRight();

    juce::Rectangle<float> box;
    auto justification = juce::Justification::centred;

    // Ink that starts right of the anchor means the label was laid out from its left end; ink that
    // ends within a pixel of the anchor, from its right end; otherwise it is centred. The bounds
    // are in design pixels, like the anchor.
    if (inkLeft > anchor)
    {
        box = { anchor, top, w + 4.0f, boxHeight };
        justification = juce::Justification::centredLeft;
    }
    else if (std::abs (inkRight - anchor) < 1.0f)
    {
        // The box ends exactly at the anchor, with one spare pixel on the left.
        box = { anchor - w - 1.0f, top, w + 1.0f, boxHeight };
        justification = juce::Justification::centredRight;
    }
    else
    {
        // Takes the wider of the measured text plus 4 px and the laid-out ink plus a tenth of a
        // scene unit, so that the text fits when the two measures differ.
        const float width =
            pixelsPerSceneUnit
            * juce::jmax ((w + 4.0f) / pixelsPerSceneUnit, label.bounds.getWidth() / pixelsPerSceneUnit + 0.1f);
        box = { anchor - width / 2.0f, top, width, boxHeight };
    }

    // engraved look: a faint shadow under light ink
    if (colour == inkLight)
    {
        // The test is for exactly inkLight; the same colour with another alpha gets no shadow.
        g.setFont (font);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawText (label.text, box.translated (0.0f, 1.0f), justification, false);
    }

    g.setFont (font);
    g.setColour (colour);
    g.drawText (label.text, box, justification, false);
}

void PanelArt::paintPrintedLegends (juce::Graphics& g) const
{
    // Labels with these texts are left out of the printed art. The comparison is on the whole
    // text: 25 is matched, while a longer label that contains 25 is not.
    static const char* const liveTexts[] = { "1/4",
                                             "1/8",
                                             "25",
                                             "50",
                                             "80",
                                             "250 Hz",
                                             "6000 Hz",
                                             "24 dB",
                                             "0 ms",
                                             "2300 ms",
                                             "64 Hz",
                                             "14202 Hz",
                                             "MIREL PLATE",
                                             "23 ms",
                                             "28 ms",
                                             "0 dB",
                                             "INIT / NORMAL ROUTING",
                                             "Custom Patch" };

    for (const auto& label : labels)
    {
        const bool inModuleArea = label.x > moduleAreaMinX && label.x < moduleAreaMaxX && label.y > moduleAreaMinY
                                  && label.y < moduleAreaMaxY;
        // Three tests mark a label as not printed: a place in the module area, a place right of
        // 2.0 and within 0.02 of y = -4.47, or the text DRIVE. The small tolerance allows for
        // rounding in the coordinates of the layout.
        const bool editorDraws =
            inModuleArea || (label.x > 2.0f && std::abs (label.y + 4.47f) < 0.02f) || label.text == "DRIVE";
        bool live = false;
        for (const auto* text : liveTexts)
            live = live || label.text == text;

        if (! editorDraws && ! live)
            drawLabel (g, label, inkLight);
    }

    // the maker's name, engraved into the header
    drawText (g, "MIRELUNE", { 206.0f, 72.0f, 520.0f, 80.0f }, 74.0f, juce::Colours::black.withAlpha (0.55f),
              juce::Justification::centredLeft);
    // The light copy goes last, one pixel left and two up from the dark one, which remains visible
    // as the engraved edge.
    drawText (g, "MIRELUNE", { 205.0f, 70.0f, 520.0f, 80.0f }, 74.0f, inkLight.withAlpha (0.92f),
              juce::Justification::centredLeft);
}
