/*
 * Paints the editor from cached art and from parameter values read during the paint. Texts pass
 * through drawPanelText and its font cache, while dials, underlay and meters go through deviceArt,
 * which paint gives the current transform first. Scaled panel, fonts, filmstrips and static
 * legends are made when first needed, so painting changes members. Positions come in scene units
 * or design pixels, and the sceneToDesign functions lead from the first to the second.
 */
#include "editor/HardwareEditor.h"

#include "editor/EmbeddedResources.h"
#include "editor/PanelFont.h"
#include "editor/PanelGeometry.h"
#include "editor/PanelPalette.h"
#include "engine/ExactCompare.h"
#include "processor/FactoryPrograms.h"

#include <algorithm>
#include <cmath>

// The paint pass: the panel art, then the live state in a fixed order of layers. Everything after
// the art is drawn in design pixels through the editor transform.

using namespace panel;

namespace
{
// Delay mix strips
const juce::Colour mixTrackPlateColour { 0x55101b15 };
const juce::Colour mixGrooveColour { 0xff172a23 };
// juce::Colour takes the alpha byte first: 0x66 of 0xff makes the shadow 40% opaque, so what lies
// below shows through.
const juce::Colour mixHandleShadowColour { 0x66101816 };
const juce::Colour mixHandleTopColour { 0xffd7d8c9 };
const juce::Colour mixHandleBottomColour { 0xff747d73 };
const juce::Colour mixHandleGripColour { 0xff35453b };
constexpr float mixLabelTextHeight = 17.6f;
constexpr float mixSwitchTextHeight = 14.666667f;
constexpr float mixHandleGripThickness = 1.3f;
constexpr float mixHandleCorner = 2.0f;

// Power lamps, preset name, bypass lamp, notice
const juce::Colour powerOffCoverColour { 0x66000000 };
const juce::Colour presetNameColour { 0xffdfdfd1 };
const juce::Colour bypassGlowColour { 0x40f6d2a0 };
const juce::Colour noticeBoxColour { 0xee202522 };
const juce::Colour noticeTextColour { 0xffebc694 };

constexpr float minimumFontHeight = 0.1f, maximumFontHeight = 10000.0f; // what juce::Font can hold

constexpr float layoutFontScale = 1.16f; // font height per scene unit of a label's size
constexpr float legendBoxScale = 1.8f;   // box height per unit of size, static legends
constexpr float valueBoxScale = 1.7f;    // box height per unit of size, live texts
// In scene units; the answer of layoutLabelSize when no label with the wanted text lies within
// labelSearchLimit.
constexpr float sizeOfUnknownLabel = 0.13f;
constexpr float labelSearchLimit = 100.0f;

// The default legends of the text layout that stand where live values are drawn.
const char* const liveValueLegends[] = { "1/4",         "1/8",   "25",    "50",      "80",    "250 Hz",
                                         "6000 Hz",     "24 dB", "0 ms",  "2300 ms", "64 Hz", "14202 Hz",
                                         "MIREL PLATE", "23 ms", "28 ms", "0 dB" };

// Compares the text alone, not the position: a label with one of these texts is left out of the
// static legends wherever it stands, so a default value is not printed over the live one.
bool isLiveValueLegend (const juce::String& text)
{
    for (const auto* legend : liveValueLegends)
        if (text == legend)
            return true;
    return false;
}

juce::Rectangle<float> toRectangle (const DesignRect& r) { return { r.x, r.y, r.w, r.h }; }
juce::Rectangle<int> toRectangle (const DesignIntRect& r) { return { r.x, r.y, r.w, r.h }; }

juce::Rectangle<int> nearestIntegerRectangle (juce::Rectangle<float> area)
{
    // Position and size are rounded separately, so the right edge can differ from the rounded true
    // edge: x 10.4 with width 20.4 ends at 30, not at 31.
    return { roundHalfEven (area.getX()), roundHalfEven (area.getY()), roundHalfEven (area.getWidth()),
             roundHalfEven (area.getHeight()) };
}

/** Meter segments lit for a linear peak level: 23 over the 60 dB below full scale. */
int litMeterSegments (float level)
{
    // The test keeps zero, negative and not-a-number levels away from the logarithm and puts them
    // at the floor, which lights nothing. A level of 0.5 is about -6 dB, and 54 * 23 / 60 = 20.7
    // is cut to 20 segments. Levels above full scale are held at meterSegmentCount.
    const float dB = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -60.0f) : -60.0f;
    return juce::jlimit (0, meterSegmentCount, static_cast<int> ((dB + 60.0f) * 23.0f / 60.0f));
}
} // namespace

//==============================================================================
void HardwareEditor::paint (juce::Graphics& g)
{
    // Read before the design transform is added, as the context's factor would otherwise include
    // the editor's own scaling.
    const float density = g.getInternalContext().getPhysicalPixelScaleFactor();
    drawPanelArt (g, density);

    // Puts the caller's transform and resampling quality back when paint returns.
    const juce::Graphics::ScopedSaveState designSpace (g);
    g.addTransform (designToComponentTransform());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The same mapping as g has now, carried on to device pixels. It has to be set before the
    // first layer that draws through deviceArt.
    deviceArt.useTransform (designToComponentTransform().scaled (density));

    // Each layer covers the ones before it: dials and legends lie over the cables, and a notice
    // lies over the preset name wherever the two overlap.
    drawCables (g);
    drawRoutingCaption (g);
    drawDials (g);
    drawLegends (g);
    drawModuleValues (g);
    drawDelayMixStrips (g);
    drawFilterResponse (g);
    drawPowerLamps (g);
    drawPresetName (g);
    drawBypassLamp (g);
    drawNotice (g);
    drawMeters (g);
}

void HardwareEditor::drawPanelArt (juce::Graphics& g, float density)
{
    // The black margins and the scaled art change only with the editor's size (and the display's
    // pixel density), so they are resampled once into an image of the component's device pixels
    // and copied from there; the pixels are the same as resampling on every paint.
    const int width = juce::roundToInt (static_cast<float> (getWidth()) * density);
    const int height = juce::roundToInt (static_cast<float> (getHeight()) * density);
    // An editor without area has no pixels to cache, and the image below needs a real size.
    if (width <= 0 || height <= 0)
        return;

    if (scaledPanel.getWidth() != width || scaledPanel.getHeight() != height)
    {
        // Left uncleared, because fillAll writes every pixel. The cache is renewed only when its
        // pixel size changes, so a different panelImage at the same size would not show up.
        scaledPanel = juce::Image (juce::Image::RGB, width, height, false);
        juce::Graphics cache (scaledPanel);
        cache.addTransform (juce::AffineTransform::scale (density));
        cache.fillAll (juce::Colour (0xff000000));
        // A transform added later applies first to what is drawn: the art goes from design to
        // component coordinates and then to device pixels. Adding it after fillAll lets the black
        // reach the margins too.
        cache.addTransform (designToComponentTransform());
        cache.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        cache.drawImageAt (panelImage, 0, 0);
    }

    // Undoes the density that g applies itself, so cached pixels land one to one: at density 1.5
    // an 800 wide editor keeps 1200 pixels and draws them across 800 units.
    g.drawImageTransformed (scaledPanel, juce::AffineTransform::scale (1.0f / density));
}

//==============================================================================
void HardwareEditor::drawUnderlay (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The underlay keeps its origin at the design's corner and only the part within the area is
    // drawn, so the patch lines up with the panel around it.
    drawImageInside (g, underlayImage, { 0, 0 }, nearestIntegerRectangle (area));
}

void HardwareEditor::drawImageInside (juce::Graphics& g, const juce::Image& image, juce::Point<int> origin,
                                      juce::Rectangle<int> clip)
{
    // Every image drawn here is a member that lives as long as the editor.
    deviceArt.draw (g, &image, 0, image, origin, clip);
}

void HardwareEditor::drawPanelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                                    float fontHeight, juce::Colour colour, bool useEllipsesIfTooBig)
{
    g.setFont (panelFont (fontHeight));
    g.setColour (colour);
    g.drawText (text, box, juce::Justification::centred, useEllipsesIfTooBig);
}

// Returns a copy, so a caller's font stays valid when a later push_back moves the stored ones.
juce::Font HardwareEditor::panelFont (float height)
{
    // Kept to the heights a font can have (JUCE 7 clamps them itself, so an unclamped height would
    // never be found again); not a number becomes the smallest.
    height = height >= minimumFontHeight ? std::min (height, maximumFontHeight) : minimumFontHeight;

    // A handful of heights recur on every paint; each font is made once.
    for (const auto& font : panelFonts)
        if (exactlyEqual (font.getHeight(), height))
            return font;
    panelFonts.push_back (makePanelFont (panelTypeface, height));
    return panelFonts.back();
}

// The same text can occur several times in the layout, so the label nearest to (x, y) decides, by
// the sum of the horizontal and vertical distances. On a tie the earlier label stays.
float HardwareEditor::layoutLabelSize (const juce::String& sizeLabel, float x, float y) const
{
    float size = sizeOfUnknownLabel;
    float nearest = labelSearchLimit;
    for (const auto& label : layoutLabels)
    {
        if (label.text != sizeLabel)
            continue;
        const float distance = std::abs (label.y - y) + std::abs (label.x - x);
        if (distance < nearest)
        {
            nearest = distance;
            size = label.size;
        }
    }
    return size;
}

// Draws a live text at the size of the default legend it stands for: sizeLabel is only looked up,
// text is what appears. The box is centred on (x, y). A label size of 0.2 gives a font 0.232 and a
// box 0.34 scene units high.
void HardwareEditor::drawLayoutText (juce::Graphics& g, const juce::String& sizeLabel, const juce::String& text,
                                     juce::Colour colour, float x, float y, float width)
{
    const float size = layoutLabelSize (sizeLabel, x, y);
    const float w = width * pixelsPerSceneUnit;
    const float h = size * valueBoxScale * pixelsPerSceneUnit;
    const juce::Rectangle<float> box (sceneToDesignX (x) - w / 2.0f, sceneToDesignY (y) - h / 2.0f, w, h);
    drawPanelText (g, text, box, size * pixelsPerSceneUnit * layoutFontScale, colour, false);
}

//==============================================================================
juce::String HardwareEditor::dialParameterId (int dialIndex) const
{
    const auto& id = dials[static_cast<size_t> (dialIndex)].id;
    // A dial whose id starts with "amount" shows the module's level instead: "amount3" becomes
    // "level3".
    if (id.startsWith ("amount"))
        return "level" + id.substring (6);
    // A time dial follows the parameter that its mode selects: "delay1Time" gives the base
    // "delay1", then "delay1Division" if "delay1Mode" is above 0.5 and "delay1Ms" otherwise.
    if (id.endsWith ("Time"))
    {
        const auto base = id.dropLastCharacters (4);
        return base + (rawParameterValue (base + "Mode") > 0.5f ? "Division" : "Ms");
    }
    return id;
}

float HardwareEditor::normalisedParameterValue (const juce::String& parameterId) const
{
    if (auto* parameter = parameterById (parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        // Snapping comes first, so the dial points at a value the parameter can really take. An
        // unknown id falls through to 0, the dial's first frame.
        return range.convertTo0to1 (range.snapToLegalValue (rawParameterValue (parameterId)));
    }
    return 0.0f;
}

void HardwareEditor::drawDials (juce::Graphics& g)
{
    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto& dial = dials[i];
        // Loaded on the first paint that needs it. A strip that fails to load stays invalid, so
        // that dial is skipped and tried again on the next paint, while the others are still
        // drawn.
        if (! dial.filmstrip.isValid())
        {
            int size = 0;
            const auto name = "dial" + dial.id + "_jpg";
            if (const char* data = getNamedResource (name.toRawUTF8(), size); data != nullptr && size > 0)
                dial.filmstrip = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
            if (! dial.filmstrip.isValid())
                continue;
        }

        // The strip holds square frames side by side, so one frame's width is also its height.
        const int side = dial.filmstrip.getWidth() / dialFrameCount;
        const float v = normalisedParameterValue (dialParameterId (static_cast<int> (i)));
        // The travel is divided into 60 steps: 0.5 shows frame 30 and 1.0 asks for frame 60. The
        // limit keeps the index inside the strip.
        const int frame = juce::jlimit (0, dialFrameCount - 1, roundHalfEven (v * 60.0f));
        const auto origin = dialFrameOrigin (dial.x, dial.y, side);
        // getClippedImage gives a view into the strip's pixels rather than a copy, so picking a
        // frame on each paint is cheap.
        deviceArt.draw (g, &dial, frame, dial.filmstrip.getClippedImage ({ frame * side, 0, side, side }),
                        { origin.x, origin.y }, { origin.x, origin.y, side, side });
    }
}

void HardwareEditor::drawLegends (juce::Graphics& g)
{
    // The legends never change, so their boxes and inks are worked out on the first paint.
    if (staticLegends.empty())
        prepareStaticLegends();

    for (const auto& legend : staticLegends)
        drawPanelText (g, legend.text, legend.box, legend.fontHeight, legend.colour, false);
}

void HardwareEditor::prepareStaticLegends()
{
    for (const auto& label : layoutLabels)
    {
        const bool inModuleArea = label.x > moduleAreaMinX && label.x < moduleAreaMaxX && label.y > moduleAreaMinY
                                  && label.y < moduleAreaMaxY;
        // Picks one row of labels by its height in the scene, with a small tolerance: y = -4.46
        // belongs to it, y = -4.44 does not.
        const bool besideBottomDials = label.x > 2.0f && std::abs (label.y + 4.47f) < 0.02f;
        // A label needs one of the three reasons to be drawn at all, and a live value's default
        // text is refused even then.
        if (! (inModuleArea || besideBottomDials || label.text == "DRIVE") || isLiveValueLegend (label.text))
            continue;

        // Dark ink is for light panels inside the module area; the three named texts take it
        // wherever they stand.
        const bool dark = (inModuleArea && isLightPanelSceneX (label.x)) || label.text == "TIGHT"
                          || label.text == "WIDE" || label.text == "CHORUS";
        // "I" keeps the light ink even on a light panel.
        const auto colour = dark && label.text != "I" ? palette::inkDark : palette::inkLight;

        const float fontHeight = label.size * pixelsPerSceneUnit * layoutFontScale;
        // Measured with the very font that drawLegends will use, so the box fits the text as
        // drawn.
        const float w = panelStringWidth (panelFont (fontHeight), label.text);
        const float height = label.size * legendBoxScale * pixelsPerSceneUnit;
        const float top = sceneToDesignY (label.y) - height / 2.0f;
        // The larger of the measured text plus 4 pixels and the layout's own width plus 0.1 scene
        // units, compared in scene units and turned back into pixels. At 100 pixels per unit, a 56
        // pixel text with 40 pixel bounds compares 0.6 with 0.5 and gets 60 pixels.
        const float width =
            pixelsPerSceneUnit
            * juce::jmax ((w + 4.0f) / pixelsPerSceneUnit, label.bounds.getWidth() / pixelsPerSceneUnit + 0.1f);
        const float left = sceneToDesignX (label.x) - width / 2.0f;
        staticLegends.push_back ({ label.text, { left, top, width, height }, fontHeight, colour });
    }
}

//==============================================================================
void HardwareEditor::drawDelayMixStrips (juce::Graphics& g)
{
    for (int k = 0; k < 2; ++k)
    {
        const float t = delayCentreScene[k];
        const float left = mixTravelLeft (k);
        // The delays are modules 0 and 1, so the strip's number also completes the "amount" and
        // "insert" parameter ids.
        const juce::String index (k);

        g.setColour (mixTrackPlateColour);
        g.fillRoundedRectangle ({ left - 1.0f, mixTrackTop, mixTrackPlateWidth, mixTrackPlateHeight },
                                mixTrackPlateCorner);
        g.setColour (mixGrooveColour);
        g.fillRoundedRectangle ({ left, mixTrackTop, mixGrooveWidth, mixGrooveHeight }, mixGrooveCorner);

        const float amount = rawParameterValue ("amount" + index);
        drawPanelText (
            g, "MIX",
            { sceneToDesignX (t + mixLabelOffsetScene) - mixLabelHalfWidth, mixTextTop, mixLabelWidth, mixTextHeight },
            mixLabelTextHeight, palette::inkDark, true);
        drawPanelText (g, rawParameterValue ("insert" + index) > 0.5f ? "INSERT" : "RETURN",
                       toRectangle (insertSwitch (k)), mixSwitchTextHeight, palette::inkDark, true);
        // The printed figure drops the fraction while the handle below uses the full value: 99.9
        // reads "99%".
        drawPanelText (g, juce::String (static_cast<int> (amount)) + "%",
                       { sceneToDesignX (t + mixAmountOffsetScene) - mixAmountHalfWidth, mixTextTop, mixAmountWidth,
                         mixTextHeight },
                       mixLabelTextHeight, palette::inkDark, true);

        const float hx = mixHandleCentreX (k, amount);
        // The handle is centred on its value, so at 0 its left half reaches beyond the start of
        // the groove.
        const float x0 = hx - mixHandleWidth * 0.5f;
        g.setColour (mixHandleShadowColour);
        g.fillRoundedRectangle ({ x0 + 2.0f, mixHandleShadowTop, mixHandleWidth, mixHandleHeight }, mixHandleCorner);
        // The gradient runs from the handle's top left to its bottom right corner. Its points come
        // from x0, so the shading moves along with the handle.
        g.setGradientFill (juce::ColourGradient (mixHandleTopColour, x0, mixHandleTop, mixHandleBottomColour,
                                                 x0 + mixHandleWidth, mixHandleTop + mixHandleHeight, false));
        g.fillRoundedRectangle ({ x0, mixHandleTop, mixHandleWidth, mixHandleHeight }, mixHandleCorner);
        g.setColour (mixHandleGripColour);
        g.drawLine (hx, mixHandleGripTop, hx, mixHandleGripBottom, mixHandleGripThickness);
    }
}

void HardwareEditor::drawPowerLamps (juce::Graphics& g)
{
    for (int column = 0; column < moduleColumnCount; ++column)
    {
        // Switch and lamp are placed by column, but the parameter is named by module number, so
        // modulePanelOrder has to translate between them.
        if (rawParameterValue ("on" + juce::String (modulePanelOrder[column])) >= 0.5f)
            continue; // a module that is on keeps the art: switch up, lamp lit

        g.setColour (powerOffCoverColour);
        g.fillRoundedRectangle (toRectangle (powerSwitchRect (column)), powerSwitchCorner);
        g.setColour (palette::lampOff);
        g.fillEllipse (toRectangle (powerLampRect (column)));
    }
}

void HardwareEditor::drawPresetName (juce::Graphics& g)
{
    const auto box = toRectangle (presetNameBox);
    drawUnderlay (g, box);

    // A label set by a preset or setup wins. An empty one falls back to the current factory
    // program's name, and with a program number out of range the box shows only the underlay.
    auto text = presetLabel;
    if (text.isEmpty())
    {
        const int program = processor.currentProgram;
        if (program >= 0 && program < factoryProgramCount)
            text = factoryProgramNames[program];
    }
    drawPanelText (g, text, box, presetNameTextHeight, presetNameColour, false);
}

void HardwareEditor::drawBypassLamp (juce::Graphics& g)
{
    if (rawParameterValue ("bypass") <= 0.5f)
        return;
    g.setColour (bypassGlowColour);
    g.fillRoundedRectangle (toRectangle (bypassLamp), bypassLampCorner);
}

void HardwareEditor::drawNotice (juce::Graphics& g)
{
    // Only the sign is tested and no clock is read here: a notice stays on the panel until
    // noticeExpiryMs is set back to 0 or less.
    if (noticeExpiryMs <= 0.0)
        return;
    const auto box = toRectangle (noticeBox);
    g.setColour (noticeBoxColour);
    g.fillRoundedRectangle (box, noticeCorner);
    drawPanelText (g, noticeText, box, noticeTextHeight, noticeTextColour, false);
}

void HardwareEditor::drawMeters (juce::Graphics& g)
{
    for (int row = 0; row < 2; ++row)
    {
        // Every segment is drawn on each paint, lit or dark. Both strips share one origin and each
        // segment rectangle shows its own piece, so the two images have to match in layout.
        const int lit = litMeterSegments (meterLevels[row]);
        for (int segment = 0; segment < meterSegmentCount; ++segment)
            drawImageInside (g, segment < lit ? meterLitImage : meterDarkImage, { 0, meterStripTop },
                             toRectangle (meterSegmentRect (row, segment)));
    }
}

float HardwareEditor::mixHandleCentreX (int delay, float amount) noexcept
{
    // The amount is a percentage: 25 puts the centre a quarter of the travel from the left. It is
    // not limited here, so a value outside 0 to 100 would leave the travel.
    return mixTravelLeft (delay) + mixTravelWidth * amount * 0.01f;
}

// Gives callers outside this namespace the same count that drawMeters lights, so a comparison of
// counts agrees with what is on screen.
int HardwareEditor::litSegmentsForLevel (float level) noexcept { return litMeterSegments (level); }
