#pragma once

// Every coordinate of the hardware panel, shared by the editor and the art generator so that
// the pictures and the hit tests can never drift apart. Plain C++ with no JUCE dependency.
//
// Two coordinate systems:
//  - design pixels: the 2200 x 1480 picture, origin top-left, y downwards;
//  - scene units: 126.43678 design pixels each, origin at the design centre, y upwards.

#include <cmath>

namespace panel
{

//==============================================================================
// Design space and scene units

constexpr int designWidth = 2200;
constexpr int designHeight = 1480;

constexpr float pixelsPerSceneUnit = static_cast<float> (1100.0 / 8.7); // 126.43678
constexpr float sceneOriginX = 8.7f;                                    // scene x of design x 0
constexpr float designCentreY = 740.0f;                                 // design y of scene y 0

constexpr float sceneToDesignX (float sceneX) noexcept { return (sceneX + sceneOriginX) * pixelsPerSceneUnit; }
constexpr float sceneToDesignY (float sceneY) noexcept { return designCentreY - sceneY * pixelsPerSceneUnit; }
constexpr float sceneToDesignSize (float sceneSize) noexcept { return sceneSize * pixelsPerSceneUnit; }

constexpr float designToSceneX (float designX) noexcept { return designX / pixelsPerSceneUnit - sceneOriginX; }
constexpr float designToSceneY (float designY) noexcept { return (designCentreY - designY) / pixelsPerSceneUnit; }

/** A rectangle in design pixels: top-left corner, width and height. */
struct DesignRect
{
    float x, y, w, h;

    constexpr float right() const noexcept { return x + w; }
    constexpr float bottom() const noexcept { return y + h; }
    constexpr float centreX() const noexcept { return x + w * 0.5f; }
    constexpr float centreY() const noexcept { return y + h * 0.5f; }

    /** Half-open: the left and top edges are inside, the right and bottom ones are not. */
    constexpr bool contains (float px, float py) const noexcept
    {
        return px >= x && py >= y && px < x + w && py < y + h;
    }
};

/** An integer rectangle in design pixels. */
struct DesignIntRect
{
    int x, y, w, h;
};

/** The design rectangle of a scene-space box given by its centre and size. */
constexpr DesignRect sceneBoxToDesign (float centreX, float centreY, float width, float height) noexcept
{
    return { sceneToDesignX (centreX) - width * pixelsPerSceneUnit * 0.5f,
             sceneToDesignY (centreY) - height * pixelsPerSceneUnit * 0.5f, width * pixelsPerSceneUnit,
             height * pixelsPerSceneUnit };
}

//==============================================================================
// Module columns

constexpr int moduleColumnCount = 6;

/** Module index shown in each panel column, left to right: Filter, Distortion, Delay 1, Delay 2, Reverb, Doubling. */
constexpr int modulePanelOrder[moduleColumnCount] = { 3, 4, 0, 1, 2, 5 };

constexpr float columnWidthScene = 2.38f;
constexpr float columnsLeftScene = -7.14f;

constexpr float columnCentreScene (int column) noexcept { return static_cast<float> (column) * 2.38f - 5.95f; }

/** Where legends of the module area lie (open bounds, scene units). */
constexpr float moduleAreaMinX = -7.1f, moduleAreaMaxX = 7.1f;
constexpr float moduleAreaMinY = -1.5f, moduleAreaMaxY = 3.6f;

/** Panels with a light face take dark ink: the filter column and the two delay columns. */
constexpr bool isLightPanelSceneX (float sceneX) noexcept
{
    return sceneX < -4.8f || (sceneX > -2.33f && sceneX < 2.33f);
}

/** Centres of the two delay panels (Delay 1, Delay 2). */
constexpr float delayCentreScene[2] = { -1.19f, 1.19f };

//==============================================================================
// Dials

struct DialSpec
{
    const char* id; // names the film strip "dial" + id + "_jpg"
    float x, y;     // centre, scene units
    float radius;   // scene units; the hit circle is 1.2 times as large
    int frameSide;  // film strip frame side, design pixels
};

constexpr int dialCount = 15;
constexpr int dialFrameCount = 61;
constexpr float dialHitRadiusFactor = 1.2f;

constexpr DialSpec dials[dialCount] = {
    { "drive", -3.57f, 1.46f, 0.54f, 180 },
    { "amount4", -3.23f, -0.92f, 0.26f, 87 },
    { "amount3", -5.61f, -0.91f, 0.25f, 83 },
    { "amount2", 3.88f, -0.99f, 0.24f, 80 },
    { "spread", 5.95f, 0.43f, 0.53f, 177 },
    { "amount5", 6.29f, -0.90f, 0.25f, 83 },
    { "input", 2.55f, -4.88f, 0.28f, 93 },
    { "mix", 4.60f, -4.88f, 0.28f, 93 },
    { "output", 6.65f, -4.88f, 0.28f, 93 },
    { "delay1Time", delayCentreScene[0], 2.06f, 0.43f, 144 },
    { "delay1Feedback", delayCentreScene[0] - 0.47f, -0.12f, 0.23f, 77 },
    { "delay1Tone", delayCentreScene[0] + 0.47f, -0.12f, 0.23f, 77 },
    { "delay2Time", delayCentreScene[1], 2.06f, 0.43f, 144 },
    { "delay2Feedback", delayCentreScene[1] - 0.47f, -0.12f, 0.23f, 77 },
    { "delay2Tone", delayCentreScene[1] + 0.47f, -0.12f, 0.23f, 77 },
};

/** A point in whole design pixels. */
struct DesignIntPoint
{
    int x, y;
};

/** Nearest integer, halves to even, as the editor rounds clip rectangles and image origins. */
inline int roundHalfEven (float v) noexcept { return static_cast<int> (std::nearbyint (v)); }

/** Top-left corner of a dial frame of this side centred on the dial, where the art cuts the
    frame's background and the editor draws it. */
inline DesignIntPoint dialFrameOrigin (float sceneX, float sceneY, int side) noexcept
{
    const float half = static_cast<float> (side) * 0.5f;
    return { roundHalfEven (sceneToDesignX (sceneX) - half), roundHalfEven (sceneToDesignY (sceneY) - half) };
}

//==============================================================================
// Choice regions (selectors, power switches, slope cyclers), in build order

struct ChoiceRegionSpec
{
    const char* parameterId;
    float value; // choice index >= 0; toggleChoice; cycleChoice
    float x, y;  // centre, scene units
    float w, h;  // size, scene units
};

constexpr float toggleChoice = -1.0f;
constexpr float cycleChoice = -2.0f;

constexpr int choiceRegionCount = 33;

namespace detail
{
constexpr float d1 = delayCentreScene[0];
constexpr float d2 = delayCentreScene[1];
} // namespace detail

constexpr ChoiceRegionSpec choiceRegions[choiceRegionCount] = {
    // Delay 1: mode, then feel and stereo mode interleaved
    { "delay1Mode", 1.0f, detail::d1 - 0.42f, 1.03f, 0.73f, 0.27f },
    { "delay1Mode", 0.0f, detail::d1 + 0.42f, 1.03f, 0.73f, 0.27f },
    { "delay1Feel", 0.0f, detail::d1 + -1.0f * 0.57f, 0.63f, 0.53f, 0.27f },
    { "delay1Spatial", 2.0f, detail::d1 + -1.0f * 0.67f, -0.80f, 0.53f, 0.27f },
    { "delay1Feel", 1.0f, detail::d1 + 0.0f * 0.57f, 0.63f, 0.53f, 0.27f },
    { "delay1Spatial", 0.0f, detail::d1 + 0.0f * 0.67f, -0.80f, 0.53f, 0.27f },
    { "delay1Feel", 2.0f, detail::d1 + 1.0f * 0.57f, 0.63f, 0.53f, 0.27f },
    { "delay1Spatial", 1.0f, detail::d1 + 1.0f * 0.67f, -0.80f, 0.53f, 0.27f },
    // Delay 2
    { "delay2Mode", 1.0f, detail::d2 - 0.42f, 1.03f, 0.73f, 0.27f },
    { "delay2Mode", 0.0f, detail::d2 + 0.42f, 1.03f, 0.73f, 0.27f },
    { "delay2Feel", 0.0f, detail::d2 + -1.0f * 0.57f, 0.63f, 0.53f, 0.27f },
    { "delay2Spatial", 2.0f, detail::d2 + -1.0f * 0.67f, -0.80f, 0.53f, 0.27f },
    { "delay2Feel", 1.0f, detail::d2 + 0.0f * 0.57f, 0.63f, 0.53f, 0.27f },
    { "delay2Spatial", 0.0f, detail::d2 + 0.0f * 0.67f, -0.80f, 0.53f, 0.27f },
    { "delay2Feel", 2.0f, detail::d2 + 1.0f * 0.57f, 0.63f, 0.53f, 0.27f },
    { "delay2Spatial", 1.0f, detail::d2 + 1.0f * 0.67f, -0.80f, 0.53f, 0.27f },
    // Power switches, one per column
    { "on3", toggleChoice, 0.0f * 2.38f - 5.95f, 3.14f, 2.24f, 0.45f },
    { "on4", toggleChoice, 1.0f * 2.38f - 5.95f, 3.14f, 2.24f, 0.45f },
    { "on0", toggleChoice, 2.0f * 2.38f - 5.95f, 3.14f, 2.24f, 0.45f },
    { "on1", toggleChoice, 3.0f * 2.38f - 5.95f, 3.14f, 2.24f, 0.45f },
    { "on2", toggleChoice, 4.0f * 2.38f - 5.95f, 3.14f, 2.24f, 0.45f },
    { "on5", toggleChoice, 5.0f * 2.38f - 5.95f, 3.14f, 2.24f, 0.45f },
    // Distortion character, reverb environment and doubling character, interleaved
    { "driveMode", 0.0f, -1.0f * 0.61f - 3.57f, 0.20f, 0.57f, 0.27f },
    { "verbMode", 0.0f, -1.0f * 0.60f + 3.57f, 1.23f, 0.55f, 0.27f },
    { "doubleMode", 0.0f, -1.0f * 0.60f + 5.95f, 1.62f, 0.55f, 0.27f },
    { "driveMode", 1.0f, 0.0f * 0.61f - 3.57f, 0.20f, 0.57f, 0.27f },
    { "verbMode", 1.0f, 0.0f * 0.60f + 3.57f, 1.23f, 0.55f, 0.27f },
    { "doubleMode", 1.0f, 0.0f * 0.60f + 5.95f, 1.62f, 0.55f, 0.27f },
    { "driveMode", 2.0f, 1.0f * 0.61f - 3.57f, 0.20f, 0.57f, 0.27f },
    { "verbMode", 2.0f, 1.0f * 0.60f + 3.57f, 1.23f, 0.55f, 0.27f },
    { "doubleMode", 2.0f, 1.0f * 0.60f + 5.95f, 1.62f, 0.55f, 0.27f },
    // Slope cyclers of the filter
    { "filterHPSlope", cycleChoice, -6.42f, 0.06f, 0.72f, 0.27f },
    { "filterLPSlope", cycleChoice, -5.48f, 0.06f, 0.72f, 0.27f },
};

constexpr DesignRect choiceRegionRect (const ChoiceRegionSpec& r) noexcept
{
    return sceneBoxToDesign (r.x, r.y, r.w, r.h);
}

//==============================================================================
// Value displays

struct ValueDisplaySpec
{
    const char* parameterId;
    float x, y;  // centre, scene units
    float scale; // display units per plain unit
};

constexpr int valueDisplayCount = 10;

constexpr ValueDisplaySpec valueDisplays[valueDisplayCount] = {
    { "filterHP", -6.42f, 0.42f, 1.0f },    { "filterLP", -5.48f, 0.42f, 1.0f },
    { "predelay", 3.10f, 0.37f, 1.0f },     { "decay", 4.04f, 0.37f, 1000.0f },
    { "hpf", 3.10f, -0.49f, 1.0f },         { "lpf", 4.04f, -0.49f, 1.0f },
    { "doubleLeftMs", 5.48f, 2.28f, 1.0f }, { "doubleRightMs", 6.42f, 2.28f, 1.0f },
    { "amount0", -0.55f, -1.08f, 1.0f },    { "amount1", 1.83f, -1.08f, 1.0f },
};

// Box A, every display: centred on the display.
constexpr float valueDisplayBoxWidth = 113.7931f;
constexpr float valueDisplayBoxHeight = 30.344828f;
constexpr float valueDisplayBoxHalfWidth = 56.89655f;
constexpr float valueDisplayBoxHalfHeight = 15.172414f;

// Box B, reverb displays only: the "-" / "+" marks 0.25 scene units above the display.
constexpr float valueDisplayStepBoxWidth = 110.0f;
constexpr float valueDisplayStepBoxHeight = 36.666664f;
constexpr float valueDisplayStepBoxHalfWidth = 55.0f;
constexpr float valueDisplayStepBoxHalfHeight = 18.333332f;
constexpr float valueDisplayStepBoxOffsetScene = 0.25f;

/** Only the reverb's four displays (pre-delay, decay, low cut, high cut) have box B. */
constexpr bool hasStepBox (int displayIndex) noexcept { return displayIndex >= 2 && displayIndex <= 5; }

/** Box A of a display centred on scene (x, y). */
constexpr DesignRect valueDisplayBox (float x, float y) noexcept
{
    return { sceneToDesignX (x) - valueDisplayBoxHalfWidth, sceneToDesignY (y) - valueDisplayBoxHalfHeight,
             valueDisplayBoxWidth, valueDisplayBoxHeight };
}

constexpr DesignRect valueDisplayBox (const ValueDisplaySpec& d) noexcept { return valueDisplayBox (d.x, d.y); }

/** Box B, above a display centred on scene (x, y). */
constexpr DesignRect valueDisplayStepBox (float x, float y) noexcept
{
    return { sceneToDesignX (x) - valueDisplayStepBoxHalfWidth,
             designCentreY - (y + valueDisplayStepBoxOffsetScene) * pixelsPerSceneUnit - valueDisplayStepBoxHalfHeight,
             valueDisplayStepBoxWidth, valueDisplayStepBoxHeight };
}

// Typed-entry field, centred on the display.
constexpr float valueEditorHalfWidth = 54.367817f;
constexpr float valueEditorHalfHeight = 15.804598f;
constexpr float valueEditorWidth = 108.735634f;
constexpr float valueEditorHeight = 31.609196f;

//==============================================================================
// Fixed buttons

constexpr DesignRect presetNameButton { 802.87354f, 104.65518f, 594.25287f, 69.54023f };
constexpr DesignRect newButton { 919.8276f, 198.21835f, 107.47127f, 44.252872f };
constexpr DesignRect saveButton { 1046.2644f, 198.21835f, 107.47127f, 44.252872f };
constexpr DesignRect loadButton { 1172.7012f, 198.21835f, 107.47127f, 44.252872f };
constexpr DesignRect clearPatchingButton { 1789.0803f, 1004.8851f, 189.65517f, 29.080462f };
constexpr DesignRect bypassButton { 1747.9885f, 188.10342f, 183.33334f, 44.252872f };

constexpr float insertSwitchHalfWidth = 37.931038f;
constexpr float insertSwitchTop = 863.9081f;
constexpr float insertSwitchWidth = 75.862076f;
constexpr float insertSwitchHeight = 25.287357f;

/** Insert / return switch of delay k (0, 1); also the box of its "INSERT" / "RETURN" text. */
constexpr DesignRect insertSwitch (int delay) noexcept
{
    return { sceneToDesignX (delayCentreScene[delay]) - insertSwitchHalfWidth, insertSwitchTop, insertSwitchWidth,
             insertSwitchHeight };
}

//==============================================================================
// Delay mix strips

constexpr float mixTravelWidth = 208.62068f;
constexpr float mixTravelHalfWidth = 104.31034f;

/** Left end of the travel of mix slider k (845.22986 and 1146.1494). */
constexpr float mixTravelLeft (int delay) noexcept
{
    return sceneToDesignX (delayCentreScene[delay]) - mixTravelHalfWidth;
}

// Hit boxes of the two sliders (half-open in x and y).
constexpr float mixSliderHitLeft[2] = { 832.5862f, 1133.5057f };
constexpr float mixSliderHitRight[2] = { 1066.4943f, 1367.4138f };
constexpr float mixSliderHitTop = 892.98846f;
constexpr float mixSliderHitBottom = 923.3333f;

// Track plate and groove, relative to mixTravelLeft.
constexpr float mixTrackTop = 903.7356f;
constexpr float mixTrackPlateWidth = 210.62068f;
constexpr float mixTrackPlateHeight = 12.8505745f;
constexpr float mixTrackPlateCorner = 3.0f;
constexpr float mixGrooveWidth = 208.62068f;
constexpr float mixGrooveHeight = 8.8505745f;
constexpr float mixGrooveCorner = 2.0f;

// The text row above the track: "MIX", the switch text and the amount.
constexpr float mixTextTop = 863.9081f;
constexpr float mixTextHeight = 25.287357f;
constexpr float mixLabelOffsetScene = -0.69f;
constexpr float mixLabelHalfWidth = 25.287357f;
constexpr float mixLabelWidth = 50.574715f;
constexpr float mixAmountOffsetScene = 0.64f;
constexpr float mixAmountHalfWidth = 41.091953f;
constexpr float mixAmountWidth = 82.18391f;

// Slider handle: 14 x 22, centred on the value's x.
constexpr float mixHandleTop = 897.1609f;
constexpr float mixHandleWidth = 14.0f;
constexpr float mixHandleHeight = 22.0f;
constexpr float mixHandleShadowTop = 900.1609f;
constexpr float mixHandleGripTop = 901.1609f;
constexpr float mixHandleGripBottom = 915.1609f;

//==============================================================================
// Module power switches and lamps (column c centred at columnCentreScene (c))

constexpr float powerRowScene = 3.14f;
constexpr float powerSwitchOffsetScene = 0.76f;
constexpr float powerLampOffsetScene = 0.52f;
constexpr float powerRegionWidthScene = 2.24f;
constexpr float powerRegionHeightScene = 0.45f;

constexpr float powerSwitchHalfWidth = 13.908046f;
constexpr float powerSwitchTop = 324.02298f;
constexpr float powerSwitchWidth = 27.816092f;
constexpr float powerSwitchHeight = 37.931038f;
constexpr float powerSwitchCorner = 2.0f;

constexpr float powerLampTop = 338.9885f;
constexpr float powerLampDiameter = 8.0f;

constexpr DesignRect powerSwitchRect (int column) noexcept
{
    return { sceneToDesignX (columnCentreScene (column) + powerSwitchOffsetScene) - powerSwitchHalfWidth,
             powerSwitchTop, powerSwitchWidth, powerSwitchHeight };
}

constexpr DesignRect powerLampRect (int column) noexcept
{
    return { sceneToDesignX (columnCentreScene (column) + powerLampOffsetScene) - powerLampDiameter * 0.5f,
             powerLampTop, powerLampDiameter, powerLampDiameter };
}

//==============================================================================
// Preset name, bypass lamp, notice

constexpr DesignRect presetNameBox { 806.0345f, 110.34483f, 587.931f, 58.160923f };
constexpr float presetNameTextHeight = 21.494253f;

constexpr DesignRect bypassLamp { 1747.9885f, 192.52872f, 183.33334f, 35.402298f };
constexpr float bypassLampCorner = 2.0f;

constexpr DesignRect noticeBox { 701.7241f, 1217.299f, 796.55176f, 31.609196f };
constexpr float noticeCorner = 3.0f;
constexpr float noticeTextHeight = 15.0f;

//==============================================================================
// Level meters: two rows of 23 segments (input, output)

constexpr int meterSegmentCount = 23;
constexpr float meterRowScene[2] = { -4.83f, -5.12f };
constexpr float meterRowStepScene = 0.29f;
constexpr float meterRowHalfHeight = 5.3735633f;
constexpr float meterSegmentStepScene = 0.127f;
constexpr float meterFirstSegmentScene = -6.74f;
constexpr float meterSegmentHalfWidth = 6.0057473f;
constexpr int meterSegmentWidth = 12;
constexpr int meterSegmentHeight = 11;

constexpr int meterStripTop = 1332;
constexpr int meterStripHeight = 148;

/** Top of meter row k as painting computes it (1345.3162 and 1381.9828). */
constexpr float meterRowTop (int row) noexcept
{
    return designCentreY - (-4.83f - static_cast<float> (row) * meterRowStepScene) * pixelsPerSceneUnit
           - meterRowHalfHeight;
}

/** Left of meter segment l (241.81035 for l = 0, then about 16.057 further per segment). */
constexpr float meterSegmentLeft (int segment) noexcept
{
    return (static_cast<float> (segment) * meterSegmentStepScene + meterFirstSegmentScene + sceneOriginX)
               * pixelsPerSceneUnit
           - meterSegmentHalfWidth;
}

/** The integer clip rectangle of segment l of row k. */
inline DesignIntRect meterSegmentRect (int row, int segment) noexcept
{
    return { roundHalfEven (meterSegmentLeft (segment)), roundHalfEven (meterRowTop (row)), meterSegmentWidth,
             meterSegmentHeight };
}

//==============================================================================
// Reverb decay digits: four cells

constexpr int digitCellCount = 4;
constexpr float digitFirstCellScene = 3.1908f;
constexpr float digitCellStepScene = 0.2528f;
constexpr float digitCellHalfWidth = 15.172414f;
constexpr int digitCellLeft[digitCellCount] = { 1488, 1520, 1552, 1584 };
constexpr int digitCellTop = 376;
constexpr int digitCellWidth = 30;
constexpr int digitCellHeight = 56;

constexpr DesignRect digitWindow { 1450.2299f, 375.2299f, 202.29886f, 56.89655f };

constexpr int digitStripTop = 370;
constexpr int digitStripHeight = 74;

constexpr float digitCellCentreScene (int cell) noexcept
{
    return digitFirstCellScene + static_cast<float> (cell) * digitCellStepScene;
}

//==============================================================================
// Selector lamps

struct SelectorRowSpec
{
    int slotCount;  // 2 or 3
    float slotX[3]; // slot centres, scene units, left to right
    float slotTop;  // design y of the slot cover
    float lampTop;  // design y of the lit lamp
    int artSlot;    // slot lit in the panel art, -1 for none
};

constexpr float selectorSlotHalfWidth = 8.21839f;
constexpr float selectorSlotWidth = 16.43678f;
constexpr float selectorSlotHeight = 5.6896553f;
constexpr float selectorLampHalfWidth = 4.7413797f;
constexpr float selectorLampWidth = 9.482759f;
constexpr float selectorLampHeight = 2.275862f;
constexpr float selectorLampCorner = 0.5f;

constexpr int selectorRowCount = 9;

// Rows: for each delay its timing mode, feel and stereo mode; then distortion character,
// reverb environment and doubling character.
constexpr SelectorRowSpec selectorRows[selectorRowCount] = {
    { 2, { detail::d1 - 0.42f, detail::d1 + 0.42f, 0.0f }, 587.9597f, 589.6666f, 0 },
    { 3,
      { detail::d1 + -1.0f * 0.57f, detail::d1 + 0.0f * 0.57f, detail::d1 + 1.0f * 0.57f },
      638.5345f,
      640.2414f,
      0 },
    { 3,
      { detail::d1 + -1.0f * 0.67f, detail::d1 + 0.0f * 0.67f, detail::d1 + 1.0f * 0.67f },
      819.33905f,
      821.04596f,
      -1 },
    { 2, { detail::d2 - 0.42f, detail::d2 + 0.42f, 0.0f }, 587.9597f, 589.6666f, 0 },
    { 3,
      { detail::d2 + -1.0f * 0.57f, detail::d2 + 0.0f * 0.57f, detail::d2 + 1.0f * 0.57f },
      638.5345f,
      640.2414f,
      0 },
    { 3,
      { detail::d2 + -1.0f * 0.67f, detail::d2 + 0.0f * 0.67f, detail::d2 + 1.0f * 0.67f },
      819.33905f,
      821.04596f,
      -1 },
    { 3, { -3.57f + -1.0f * 0.61f, -3.57f + 0.0f * 0.61f, -3.57f + 1.0f * 0.61f }, 692.9023f, 694.6092f, 1 },
    { 3, { 3.57f + -1.0f * 0.6f, 3.57f + 0.0f * 0.6f, 3.57f + 1.0f * 0.6f }, 562.67236f, 564.3793f, 2 },
    { 3, { 5.95f + -1.0f * 0.6f, 5.95f + 0.0f * 0.6f, 5.95f + 1.0f * 0.6f }, 513.36206f, 515.069f, 1 },
};

// Indices into selectorRows.
constexpr int delayTimingRow (int delay) noexcept { return delay * 3; }
constexpr int delayFeelRow (int delay) noexcept { return delay * 3 + 1; }
constexpr int delayStereoRow (int delay) noexcept { return delay * 3 + 2; }
constexpr int distortionCharacterRow = 6;
constexpr int reverbEnvironmentRow = 7;
constexpr int doublingCharacterRow = 8;

/** Stereo-mode value of each slot, left to right: Mono, Stereo, Ping-Pong. */
constexpr int stereoModeOfSlot[3] = { 2, 0, 1 };

constexpr DesignRect selectorSlotCover (const SelectorRowSpec& row, int slot) noexcept
{
    return { sceneToDesignX (row.slotX[slot]) - selectorSlotHalfWidth, row.slotTop, selectorSlotWidth,
             selectorSlotHeight };
}

constexpr DesignRect selectorLamp (const SelectorRowSpec& row, int slot) noexcept
{
    return { sceneToDesignX (row.slotX[slot]) - selectorLampHalfWidth, row.lampTop, selectorLampWidth,
             selectorLampHeight };
}

//==============================================================================
// Patch bay

constexpr int routingNodeCount = 8;
constexpr int jackSlotCount = 8;

constexpr float jackSlotX[jackSlotCount] = { -6.67f, -4.77f, -2.87f, -0.97f, 0.93f, 2.83f, 4.73f, 6.63f };

/** Slot of each routing node: Delay 1, Delay 2, Reverb, Filter, Distortion, Doubling, Input, Output. */
constexpr int jackSlotOfNode[routingNodeCount] = { 3, 4, 5, 1, 2, 6, 0, 7 };

constexpr float outputJackRowScene = -2.46f;
constexpr float inputJackRowScene = -3.51f;
constexpr float outputJackRowY = 1051.0344f;
constexpr float inputJackRowY = 1183.7931f;

constexpr float jackPressRadius = 23.0f;
constexpr float jackMenuRadius = 40.0f;
constexpr float cablePullOutDistance = 5.0f;

constexpr bool nodeHasOutputJack (int node) noexcept { return node >= 0 && node <= 6; }
constexpr bool nodeHasInputJack (int node) noexcept { return (node >= 0 && node <= 5) || node == 7; }

constexpr float jackX (int node) noexcept { return sceneToDesignX (jackSlotX[jackSlotOfNode[node]]); }
constexpr float jackY (bool isOutput) noexcept
{
    return sceneToDesignY (isOutput ? outputJackRowScene : inputJackRowScene);
}

/** Area that the bare patch bay replaces when the cables differ from the art's. */
constexpr DesignIntRect cableBandArea { 205, 992, 1789, 253 };
constexpr DesignRect cableBandAreaExact { 205.45978f, 991.60925f, 1789.0804f, 252.87357f };

/** Rows of the cable images. */
constexpr int cableStripTop = 999;
constexpr int cableStripHeight = 266;

/** Whether a cable from s to d can exist at all (and so has an image). */
constexpr bool isPossibleCable (int source, int destination) noexcept
{
    return source >= 0 && source <= 6 && destination >= 0 && destination <= 7 && destination != source
           && destination != 6 && ! (source == 6 && destination == 7);
}

// The loose cable drawn while one is carried.
constexpr float looseCableSag = 60.0f;

//==============================================================================
// Filter pad

constexpr DesignRect filterPadArea { 238.33331f, 416.954f, 218.73561f, 150.45978f };

constexpr float filterAxisLeftScene = -6.76f; // 20 Hz
constexpr float filterAxisWidthScene = 1.62f; // three decades
constexpr float filterAxisLeft = 245.28731f;
constexpr float filterAxisRight = 450.11496f;
constexpr float filterAxisWidth = 204.82759f;

constexpr float filterZeroDbScene = 1.98f;
constexpr float filterSceneYPerDb = 0.024f;
constexpr float filterResponseMinScene = 1.5f;
constexpr float filterResponseMaxScene = 2.5f;

constexpr float filterHandleBaseScene = 1.835f;
constexpr float filterHandleScenePerPercent = 0.002f;
constexpr float filterHandleDiameter = 11.6f;

constexpr float filterGridScene[3] = { 1.75f, 2.0f, 2.25f };

inline float filterFrequencyToSceneX (float hz) noexcept
{
    return std::log (hz / 20.0f) / std::log (1000.0f) * filterAxisWidthScene + filterAxisLeftScene;
}

// The filter settings that the panel art shows.
constexpr float artFilterHP = 250.0f;
constexpr float artFilterLP = 6000.0f;
constexpr float artFilterHPRes = 0.0f;
constexpr float artFilterLPRes = 0.0f;
constexpr int artFilterHPSlope = 1;
constexpr int artFilterLPSlope = 1;

//==============================================================================
// Full-size art and strips

// The version strip: rows of the header around the printed version.
constexpr int versionStripTop = 173;
constexpr int versionStripHeight = 74;

} // namespace panel
