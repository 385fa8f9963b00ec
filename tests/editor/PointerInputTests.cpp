/*
 * Feeds synthetic presses, drags, wheel turns, double-clicks and keys to a live editor and
 * compares the processor's plain parameter values and the begin and end gesture counts with worked
 * numbers. Points are given in design space, directly or through scene(), so one table of points
 * can be replayed after setSize(). Several tests also write editor fields such as the wheel
 * remainders, or call the menu handlers directly, to reach a state without waiting or clicking.
 * The table rows share one processor, so values, flags and remainders are set again ahead of a row
 * wherever an earlier row could colour it. The last test mixes all of this at random and checks
 * only what must hold after any input: balanced gestures, values in range and a valid cable mask.
 */
#include "editor/PanelGeometry.h"
#include "helpers/EditorTestSupport.h"
#include "helpers/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The editor's own pointer and key handlers, driven with design-space points at several editor
// sizes, with a recorder of the gestures that a host would see.

using namespace pointer;

namespace
{
// The first three sizes share the ratio 2200 : 1480. At 1400 by 888 the width alone would give a
// scale of 0.636 and the height 0.6, so the same points are also tried in an editor whose shape
// does not match the design.
const juce::Point<int> sizes[] = { { 2200, 1480 }, { 1320, 888 }, { 880, 592 }, { 1400, 888 } };
} // namespace

//==============================================================================
TEST_F (PointerFixture, TargetsTakePressesInTheirOrder)
{
    struct TargetCase
    {
        juce::Point<float> point;
        const char* parameter; // the one parameter whose gesture the press makes, or null
    };
    // Several rows are pairs either side of an edge. The two drive points lie 0.54 x 1.19 = 0.643
    // and 0.54 x 1.21 = 0.653 scene units from the dial's centre, so the hit radius must fall
    // between them, at about 1.2 times 0.54.
    const TargetCase cases[] = {
        { { 980.0f, 875.0f }, "insert0" },        // the insert switch wins over the amount display
        { { 1280.0f, 875.0f }, "insert1" },       // the same for delay 2
        { { 1000.0f, 875.0f }, "amount0" },       // the display alone
        { { 1747.9885f, 188.10342f }, "bypass" }, // left and top edges are inside
        { { 1931.3219f, 210.0f }, nullptr },      // the right edge is not
        { { 1800.0f, 232.3563f }, nullptr },      // nor the bottom edge
        { scene (-3.57f, 1.46f + 0.54f * 1.19f), "drive" },
        { scene (-3.57f, 1.46f + 0.54f * 1.21f), nullptr },
        { scene (-1.19f - 0.42f, 1.03f), "delay1Mode" },
        { scene (-5.95f, 3.14f), "on3" },
    };
    for (const auto& size : sizes)
        for (const auto& c : cases)
        {
            editor->setSize (size.x, size.y);
            // A counter made per row starts at zero, so the expected counts of 1 and 0 belong to
            // this press alone.
            GestureCounter gestures (processor);
            press (c.point);
            if (c.parameter == nullptr)
                EXPECT_EQ (gestures.totalBegins(), 0) << c.point.toString() << " at " << size.toString();
            else
                EXPECT_EQ (gestures.begins[c.parameter], 1) << c.point.toString() << " at " << size.toString();
            // The total catches a press that reaches two controls at once. At (980, 875) insert0
            // must begin one gesture and the amount display beneath it none; checking insert0
            // alone would miss a second begin on amount0.
            EXPECT_EQ (gestures.totalBegins(), c.parameter == nullptr ? 0 : 1) << c.point.toString();
            release (c.point);
            EXPECT_EQ (gestures.totalEnds(), gestures.totalBegins());
            editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
}

TEST_F (PointerFixture, ButtonsToggleAndAltResets)
{
    EXPECT_EQ (plain ("bypass"), 0.0f);
    const auto bypass = juce::Point<float> (1800.0f, 210.0f);
    click (bypass);
    EXPECT_EQ (plain ("bypass"), 1.0f);
    // From 1, a toggle and a reset both give 0, so this click does not tell them apart. The next
    // one does: it starts from 0, where a toggle would give 1.
    click (bypass, leftAlt);
    EXPECT_EQ (plain ("bypass"), 0.0f);
    click (bypass, leftAlt); // to the default, whatever the state
    EXPECT_EQ (plain ("bypass"), 0.0f);

    // Taken from the panel geometry rather than typed in, so the click follows the switch if its
    // place changes.
    const auto insert = juce::Point<float> (panel::insertSwitch (1).centreX(), panel::insertSwitch (1).centreY());
    click (insert);
    EXPECT_EQ (plain ("insert1"), 1.0f);
    click (insert);
    EXPECT_EQ (plain ("insert1"), 0.0f);
}

//==============================================================================
TEST_F (PointerFixture, MixSliderJumpsToThePointerAndDragsFinerWithShift)
{
    // This counter lives through the whole test, including the clicks at every size, so the Shift
    // part below compares differences and not absolute counts.
    GestureCounter gestures (processor);
    for (const auto& size : sizes)
    {
        editor->setSize (size.x, size.y);
        struct JumpCase
        {
            float x;
            float value;
        };
        // The travel is 208.62 px for 100 steps, so 2.0862 px each, starting at 845.23. 949.54 is
        // 104.31 px along, which is 50. 840 and 1060 lie outside the travel but inside the hit
        // box, and clamp to 0 and 100.
        for (const auto& c : { JumpCase { 840.0f, 0.0f }, JumpCase { 845.23f, 0.0f }, JumpCase { 1060.0f, 100.0f },
                               JumpCase { 949.54f, 50.0f }, JumpCase { 845.23f + 2.0862068f * 37.0f, 37.0f } })
        {
            click ({ c.x, 905.0f });
            EXPECT_NEAR (plain ("amount0"), c.value, 1e-4f) << c.x << " at " << size.toString();
        }
    }

    // Shift: the press leaves the value, 20.862 px of travel move it by 1, and every step is a
    // gesture of its own inside the press's.
    setPlain ("amount1", 40.0f);
    const int beginsBefore = gestures.begins["amount1"];
    // Without Shift a press at 1200 would jump to (1200 - 1146.15) / 208.62 x 100, about 26.
    // Staying at 40 shows that Shift makes the press a starting point only.
    press ({ 1200.0f, 905.0f }, leftShift);
    EXPECT_EQ (plain ("amount1"), 40.0f);
    drag ({ 1200.0f + 20.862068f * 3.0f, 905.0f }, leftShift);
    EXPECT_EQ (plain ("amount1"), 43.0f);
    // About 2060 px back at 20.862 px a step is some 98 steps down from 43, so the value has to
    // stop at 0 rather than go negative.
    drag ({ 1200.0f - 2000.0f, 905.0f }, leftShift);
    EXPECT_EQ (plain ("amount1"), 0.0f);
    drag ({ 1300.0f, 905.0f }, left); // without Shift: absolute again
    // 153.85 px into the travel is 73.7 steps, which rounds to 74; the display holds whole steps.
    EXPECT_EQ (plain ("amount1"), std::round ((1300.0f - 1146.1494f) / 208.62068f * 100.0f));
    release ({ 1300.0f, 905.0f });
    // One gesture for the press and one for each of the three drags. Code that folds the drag
    // steps into the press's gesture, or opens one more on release, changes this count.
    EXPECT_EQ (gestures.begins["amount1"] - beginsBefore, 4);
    EXPECT_EQ (gestures.ends["amount1"], gestures.begins["amount1"]);

    // The hit box reaches 12.64 px beyond the travel; Alt resets; a double-click resets.
    setPlain ("amount0", 10.0f);
    click ({ 832.5862f, 892.98846f }, leftAlt);
    EXPECT_EQ (plain ("amount0"), 100.0f);
    setPlain ("amount0", 10.0f);
    // As a plain press, x = 900 would give about 26, so the 100 can only come from the reset.
    doubleClick ({ 900.0f, 905.0f });
    EXPECT_EQ (plain ("amount0"), 100.0f);
}

TEST_F (PointerFixture, MixSliderWheelKeepsItsFraction)
{
    // One wheel event on the slider and the whole steps it must add to a starting value of 50.
    struct WheelCase
    {
        float deltaY;
        bool smooth;
        bool shift;
        float change;
    };
    // A notch is worth 30 steps, or 90 when smooth, held to 12 either way: 0.1 gives 3 or 9, and
    // 1.0 gives 12. Shift takes a tenth after that limit, 12 / 10 = 1.2; taken before it, the
    // result would be 30 / 10 = 3.
    const WheelCase cases[] = {
        { 0.1f, false, false, 3.0f },   { 0.1f, true, false, 9.0f }, { 1.0f, false, false, 12.0f },
        { -1.0f, true, false, -12.0f }, { 1.0f, false, true, 1.0f }, // 1.2 with Shift: 1 now, 0.2 kept
    };
    const juce::Point<float> slider (900.0f, 905.0f);
    for (const auto& c : cases)
    {
        setPlain ("amount0", 50.0f);
        // The part of a step that was not applied is kept here between events, so a leftover from
        // one row would add to the next.
        editor->mixWheelRemainder[0] = 0.0f;
        wheel (slider, c.deltaY, c.smooth, c.shift ? ModifierKeys (ModifierKeys::shiftModifier) : ModifierKeys());
        EXPECT_NEAR (plain ("amount0"), 50.0f + c.change, 1e-4f) << c.deltaY;
    }
    // Reads what the last row left behind, so the Shift row has to stay at the end of the table.
    EXPECT_NEAR (editor->mixWheelRemainder[0], 0.2f, 1e-5f);

    // A slow turn accumulates: 0.01 of a notch is 0.3 of a step.
    setPlain ("amount0", 50.0f);
    editor->mixWheelRemainder[0] = 0.0f;
    for (int i = 0; i < 3; ++i)
        wheel (slider, 0.01f);
    // Three turns add up to 0.9 of a step, still short of one, so nothing is written yet.
    EXPECT_EQ (plain ("amount0"), 50.0f);
    // The fourth turn brings the sum to 1.2: one step is applied and 0.2 stays for the next event.
    wheel (slider, 0.01f);
    EXPECT_EQ (plain ("amount0"), 51.0f);

    // Horizontal and inertial wheel events do nothing.
    wheel (slider, 0.0f);
    wheel (slider, 1.0f, true, {}, true);
    EXPECT_EQ (plain ("amount0"), 51.0f);
}

//==============================================================================
TEST_F (PointerFixture, RegionsWriteTheirChoices)
{
    struct RegionCase
    {
        // An index into editor->choiceRegions, so a change in the order of that array changes what
        // a row clicks.
        int region;
        std::vector<std::pair<const char*, float>> before;
        // Has to list each parameter the click writes, because the number of begun gestures is
        // compared with the size of this list.
        std::vector<std::pair<const char*, float>> after;
    };
    // The doubler rows write three parameters: choosing a mode also sets both delay times. Region
    // 24 shows that this happens even when the mode is already 0, where the left time of 40 is put
    // back to 16 and the right set to 21.
    const RegionCase cases[] = {
        { 0, { { "delay1Mode", 0 } }, { { "delay1Mode", 1 } } },
        { 1, { { "delay1Mode", 1 } }, { { "delay1Mode", 0 } } },
        { 6, { { "delay1Feel", 0 } }, { { "delay1Feel", 2 } } },
        { 3, { { "delay1Spatial", 0 } }, { { "delay1Spatial", 2 } } },
        { 15, { { "delay2Spatial", 0 } }, { { "delay2Spatial", 1 } } },
        { 16, { { "on3", 0 } }, { { "on3", 1 } } },
        { 20, { { "on2", 1 } }, { { "on2", 0 } } },
        { 22, { { "driveMode", 1 } }, { { "driveMode", 0 } } },
        { 29, { { "verbMode", 0 } }, { { "verbMode", 2 } } },
        { 27, { { "doubleMode", 0 } }, { { "doubleMode", 1 }, { "doubleLeftMs", 23 }, { "doubleRightMs", 28 } } },
        { 24,
          { { "doubleMode", 0 }, { "doubleLeftMs", 40 } },
          { { "doubleMode", 0 }, { "doubleLeftMs", 16 }, { "doubleRightMs", 21 } } },
        { 31, { { "filterHPSlope", 2 } }, { { "filterHPSlope", 0 } } },
        { 32, { { "filterLPSlope", 1 } }, { { "filterLPSlope", 2 } } },
    };
    for (const auto& c : cases)
    {
        for (const auto& [id, value] : c.before)
            setPlain (id, value);
        // Cleared after the starting values are set and before the click, so a flag found true
        // below was raised by the click itself.
        processor.delay1Modern = processor.delay2Modern = processor.filterModern = false;
        const auto& region = editor->choiceRegions[static_cast<size_t> (c.region)];
        GestureCounter gestures (processor);
        click (scene (region.x, region.y));
        for (const auto& [id, value] : c.after)
            EXPECT_EQ (plain (id), value) << "region " << c.region << ": " << id;
        EXPECT_EQ (gestures.totalBegins(), static_cast<int> (c.after.size())) << c.region;
        // The flag follows the parameter's owner: region 0 writes delay1Mode and must raise
        // delay1Modern, while filterModern, checked next, has to stay false.
        EXPECT_EQ (processor.delay1Modern.load(), region.parameterId.startsWith ("delay1")) << c.region;
        EXPECT_EQ (processor.filterModern.load(), region.parameterId.startsWith ("filter")) << c.region;
    }

    // Alt resets the region's parameter; a click on the selected choice still writes it.
    setPlain ("verbMode", 0.0f);
    click (scene (3.57f - 0.6f, 1.23f), leftAlt);
    EXPECT_EQ (plain ("verbMode"), 2.0f);
    GestureCounter gestures (processor);
    // verbMode is already 2 from the reset above, and this click picks that same choice. The
    // gesture count is used because the value could not show that a write took place.
    click (scene (3.57f + 0.6f, 1.23f));
    EXPECT_EQ (gestures.begins["verbMode"], 1);
}

//==============================================================================
TEST_F (PointerFixture, DialsAnswerWithinTheirHitCircle)
{
    const auto centre = scene (-3.57f, 1.46f);
    // The two probes are 0.04 design px apart, which pins the radius between 81.9 and 81.94.
    // dialAt answers with the dial's index, or -1 where no dial is hit.
    EXPECT_EQ (editor->dialAt (centre + juce::Point<float> (81.9f, 0.0f)), 0);
    EXPECT_EQ (editor->dialAt (centre + juce::Point<float> (81.94f, 0.0f)), -1);
    EXPECT_EQ (editor->dialAt (scene (6.65f, -4.88f)), 8);
    EXPECT_EQ (editor->dialAt (scene (0.0f, 0.0f)), -1);
}

TEST_F (PointerFixture, DialDragCoversTheRangeIn150ScreenPixels)
{
    for (const auto& size : sizes)
    {
        editor->setSize (size.x, size.y);
        // The travel of a dial is measured on the screen, not in the design, so the scale is
        // needed to turn the table's screen pixels into design points.
        const float s = editor->editorTransform().scale;
        const auto centre = scene (4.6f, -4.88f); // mix: 0 .. 100, default 50

        struct DragCase
        {
            juce::Point<float> screenTravel; // right and up
            ModifierKeys mods;
            float value;
        };
        // 150 px cover 0 to 100, so 75 px are 50 and 30 px are 20; with Shift the same travel
        // counts a tenth. Only the axis with the longer travel counts: (100, -120) is taken as
        // -120, or -80, and clamps to 0, where a sum of -20 would leave 36.7. In the last row 15
        // px give 10 and the -1.5 is ignored.
        const DragCase cases[] = {
            { { 0.0f, 75.0f }, left, 100.0f },   { { 0.0f, -75.0f }, left, 0.0f },
            { { 30.0f, 0.0f }, left, 70.0f },    { { 0.0f, 150.0f }, leftShift, 60.0f },
            { { 100.0f, -120.0f }, left, 0.0f }, { { -120.0f, 100.0f }, left, 0.0f },
            { { 15.0f, -1.5f }, left, 60.0f },
        };
        for (const auto& c : cases)
        {
            setPlain ("mix", 50.0f);
            GestureCounter gestures (processor);
            // Pressed without Shift even in the Shift row, so the fine ratio has to come from the
            // modifiers of the drag.
            press (centre);
            // The table counts up as positive while y grows downwards, hence the minus sign.
            // Dividing by the scale keeps the screen travel the same: at a scale of 0.6, 75 screen
            // px are 125 design px.
            drag (centre + juce::Point<float> (c.screenTravel.x, -c.screenTravel.y) / s, c.mods);
            EXPECT_NEAR (plain ("mix"), c.value, 1e-4f) << c.screenTravel.toString() << " at " << size.toString();
            release (centre);
            EXPECT_EQ (gestures.begins["mix"], 1);
            EXPECT_EQ (gestures.ends["mix"], 1);
        }
    }
}

// One dial serves two parameters: delay1Division while delay1Mode is 1 and delay1Ms while it is 0.
// The press stores the ID, and the drag and the release must use the stored one. Looking it up
// again after the mode changes would end a gesture on delay1Ms that was begun on delay1Division.
TEST_F (PointerFixture, DelayTimeDialKeepsTheParameterOfItsPress)
{
    setPlain ("delay1Mode", 1.0f);
    processor.delay1Modern = false;
    const auto centre = scene (-1.19f, 2.06f);
    GestureCounter gestures (processor);
    press (centre);
    EXPECT_EQ (editor->activeDialParameterId, "delay1Division");
    setPlain ("delay1Mode", 0.0f); // switching the mode mid-drag
    drag (centre - juce::Point<float> (0.0f, 200.0f));
    // 200 px up is more than the whole range, so the division ends at its top choice, 6, although
    // the mode now says milliseconds.
    EXPECT_EQ (plain ("delay1Division"), 6.0f);
    EXPECT_TRUE (processor.delay1Modern.load());
    release (centre);
    EXPECT_EQ (gestures.begins["delay1Division"], 1);
    EXPECT_EQ (gestures.ends["delay1Division"], 1);
    EXPECT_EQ (gestures.begins["delay1Ms"], 0);

    // The "amount" dials set module levels.
    press (scene (-3.23f, -0.92f));
    EXPECT_EQ (editor->activeDialParameterId, "level4");
    release (scene (-3.23f, -0.92f));
}

TEST_F (PointerFixture, DialResetsAndWheelSteps)
{
    const auto drive = scene (-3.57f, 1.46f);
    setPlain ("drive", 90.0f);
    doubleClick (drive);
    EXPECT_EQ (plain ("drive"), 25.0f);
    setPlain ("drive", 90.0f);
    // The value staying at 90 shows that Alt suppresses the double-click reset; the Alt reset
    // belongs to the single press tested next.
    doubleClick (drive, leftAlt); // ignored
    EXPECT_EQ (plain ("drive"), 90.0f);
    click (drive, leftAlt);
    EXPECT_EQ (plain ("drive"), 25.0f);

    struct WheelCase
    {
        const char* id;
        juce::Point<float> dial;
        float deltaY;
        bool smooth;
        float from, to;
    };
    // A tenth of a notch is 3 units, and a unit depends on the parameter's range. On the delay
    // time 119.97 is due but only the whole 119 is applied, giving 369 and not 370. On the
    // division a unit is a quarter of a choice, so -0.2 of a notch is -1.5 choices: one down, with
    // the half kept.
    const WheelCase cases[] = {
        { "drive", drive, 0.1f, false, 25.0f, 28.0f },                       // 3 x 1 unit
        { "drive", drive, 1.0f, true, 25.0f, 37.0f },                        // at most 12
        { "delay1Ms", scene (-1.19f, 2.06f), 0.1f, false, 250.0f, 369.0f },  // 3 x 39.99 = 119.97
        { "delay2Division", scene (1.19f, 2.06f), 0.1f, false, 2.0f, 2.0f }, // 0.75 of a choice
        { "delay2Division", scene (1.19f, 2.06f), -0.2f, false, 2.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        // The two modes decide which parameter the delay dials turn, so they must be set before
        // the wheel for the rows to reach delay1Ms and delay2Division.
        setPlain ("delay1Mode", 0.0f);
        setPlain ("delay2Mode", 1.0f);
        setPlain (c.id, c.from);
        // Forgetting the last dial drops the kept fraction. Without this, the 0.75 left by the
        // fourth row would meet the -1.5 of the fifth, and -0.75 would move nothing.
        editor->lastWheelDial = -1;
        wheel (c.dial, c.deltaY, c.smooth);
        EXPECT_NEAR (plain (c.id), c.to, 1e-3f) << c.id << " " << c.deltaY;
    }

    // The fraction carries on the same dial within 350 ms, and starts afresh after a pause.
    setPlain ("delay2Division", 2.0f);
    editor->lastWheelDial = -1;
    const auto division = scene (1.19f, 2.06f);
    wheel (division, 0.1f); // 0.75
    wheel (division, 0.1f); // 1.5: one choice
    EXPECT_EQ (plain ("delay2Division"), 3.0f);
    // Moves the stored time back by 400 ms, past the 350 ms limit, so the pause is tested without
    // a real wait. With the 0.5 still held, the next turn would reach 1.25 and step again.
    editor->lastWheelTimeMs -= 400.0;
    wheel (division, 0.1f); // 0.75 again, not 1.25
    EXPECT_EQ (plain ("delay2Division"), 3.0f);
    EXPECT_NEAR (editor->dialWheelRemainder, 0.75f, 1e-5f);
}

//==============================================================================
TEST_F (PointerFixture, ValueDisplaysStepOnTheirMarksAndDragInTheirUnits)
{
    // A display's centre in scene units plus an offset in design pixels, where a negative dy is
    // upwards.
    const auto display = [] (float x, float y, float dx, float dy)
    { return scene (x, y) + juce::Point<float> (dx, dy); };
    struct StepCase
    {
        const char* id;
        juce::Point<float> point;
        float from, to;
    };
    // Right of the centre line steps up; on it or left of it steps down, which the hpf row pins at
    // an offset of exactly 0. The two lpf rows differ only in height: 12 px above the centre hits
    // the mark, 5 px does not.
    const StepCase cases[] = {
        { "predelay", display (3.1f, 0.62f, 30.0f, 0.0f), 10.0f, 11.0f },       // "+" above pre-delay
        { "decay", display (4.04f, 0.62f, -30.0f, 0.0f), 2.3f, 2.299f },        // "-" above decay
        { "hpf", display (3.1f, -0.24f, 0.0f, 0.0f), 64.0f, 63.0f },            // on the centre line: down
        { "lpf", display (4.04f, -0.49f, 20.0f, -12.0f), 5000.0f, 5001.0f },    // top of box A
        { "lpf", display (4.04f, -0.49f, 20.0f, -5.0f), 5000.0f, 5000.0f },     // low on the display
        { "filterHP", display (-6.42f, 0.42f, 20.0f, -12.0f), 100.0f, 100.0f }, // frequencies never step
        { "amount0", display (-0.55f, -1.08f, 20.0f, -13.0f), 40.0f, 41.0f },
    };
    for (const auto& c : cases)
    {
        setPlain (c.id, c.from);
        click (c.point);
        EXPECT_NEAR (plain (c.id), c.to, 1e-4f) << c.id << " at " << c.point.toString();
    }

    struct DragCase
    {
        const char* id;
        juce::Point<float> at;
        // Design pixels upwards; a negative number drags down.
        float up;
        ModifierKeys mods;
        float from, to;
    };
    // Each display has its own rate: decay 0.01 a pixel, or 0.001 with Shift, doubleLeftMs 0.08
    // and lpf 25. The filter frequency moves by ratio and doubles every 140 px, so 300 becomes
    // 600. 560 px would be four doublings, 4800, but the limit 1000 / 1.12 = 892.86 holds it at
    // 893.
    const DragCase drags[] = {
        { "decay", scene (4.04f, 0.37f), 1.0f, left, 2.3f, 2.31f },
        { "decay", scene (4.04f, 0.37f), 1.0f, leftShift, 2.3f, 2.301f },
        { "filterHP", scene (-6.42f, 0.42f), 140.0f, left, 300.0f, 600.0f },
        { "filterHP", scene (-6.42f, 0.42f), 560.0f, left, 300.0f, 893.0f }, // at most filterLP / 1.12
        { "doubleLeftMs", scene (5.48f, 2.28f), 100.0f, left, 16.0f, 24.0f },
        { "lpf", scene (4.04f, -0.49f), -40.0f, left, 5000.0f, 4000.0f },
    };
    for (const auto& c : drags)
    {
        // Fixes the ceiling for the filterHP rows; with a higher low-pass the 560 px drag would
        // not be cut off at 893.
        setPlain ("filterLP", 1000.0f);
        setPlain (c.id, c.from);
        GestureCounter gestures (processor);
        press (c.at, c.mods);
        drag (c.at - juce::Point<float> (0.0f, c.up), c.mods);
        release (c.at - juce::Point<float> (0.0f, c.up));
        EXPECT_NEAR (plain (c.id), c.to, 1e-4f) << c.id << " up " << c.up;
        EXPECT_EQ (gestures.begins[c.id], 2) << c.id; // the press's, and the drag step's own
        EXPECT_EQ (gestures.ends[c.id], 2) << c.id;
    }
}

TEST_F (PointerFixture, DoubleClickOnADisplayOpensTypedEntry)
{
    GestureCounter gestures (processor);
    const auto decay = scene (4.04f, 0.37f);
    // Held without a release, so the double-click arrives while the press's gesture is still open.
    press (decay);
    doubleClick (decay);
    EXPECT_EQ (gestures.ends["decay"], 1); // the press's gesture ends before the field opens
    EXPECT_TRUE (editor->valueEditor.isVisible());
    EXPECT_EQ (editor->valueEditorParameterId, "decay");
    // The gesture has already ended by now. This late release must not end it again, which the
    // totals at the end of the test check.
    release (decay);
    // The typed number is not in the parameter's own units: 1500 has to come out as a plain value
    // of 1.5.
    editor->valueEditor.setText ("1500", false);
    editor->valueEditor.onReturnKey();
    EXPECT_NEAR (plain ("decay"), 1.5f, 1e-6f);
    EXPECT_FALSE (editor->valueEditor.isVisible());
    EXPECT_EQ (gestures.totalBegins(), gestures.totalEnds());
}

// The editor never takes the focus, so the field cannot lose it to a press on the panel; the
// press itself closes it, as does a new size, and its text goes nowhere.
TEST_F (PointerFixture, APressElsewhereOrANewSizeClosesTypedEntryWithoutAChange)
{
    const auto decay = scene (4.04f, 0.37f);
    const juce::Point<float> bareTopOfThePanel { 1100.0f, 60.0f };
    // One way to close the field, run as a callback so that the steps before and after it are the
    // same for every case.
    struct CloseCase
    {
        const char* name;
        std::function<void()> close;
    };
    const CloseCase cases[] = {
        { "press on the panel", [&] { click (bareTopOfThePanel); } },
        { "press on another display", [&] { click (scene (3.10f, 0.37f)); } },
        { "right press", [&] { press (scene (4.04f, 1.0f), right); } },
        { "new size", [&] { editor->setSize (1760, 1184); } },
    };
    for (const auto& c : cases)
    {
        // Puts the size back after an earlier case. The resize case needs this too, since setting
        // a size the component already has does not count as a change.
        editor->setSize (1320, 888);
        const float before = plain ("decay");
        doubleClick (decay);
        // Stops here if the field did not open, because the checks for a hidden field and an
        // unchanged value would then pass without testing anything.
        ASSERT_TRUE (editor->valueEditor.isVisible()) << c.name;
        // Leaves text waiting that would change decay if it were applied, so an unchanged value
        // shows that it was dropped.
        editor->valueEditor.setText ("1500", false);

        c.close();
        EXPECT_FALSE (editor->valueEditor.isVisible()) << c.name;
        EXPECT_EQ (plain ("decay"), before) << c.name;
        // Hides a menu left by the right press, so the next case starts on the bare panel.
        editor->menu.setVisible (false);
    }
}

//==============================================================================
TEST_F (PointerFixture, BottomStripMenuStepsReturnDuckAndRecovery)
{
    setPlain ("duck", 10.0f);
    press ({ 1100.0f, 1300.0f }, right);
    EXPECT_EQ (shownMenu(), juce::StringArray ({ "Wet only / Return", "Duck: 10%", "Recovery: 250 ms" }));

    // Each choice adds 25 and stops at 100: 85 goes to 100, not 110. Only from 100 does the next
    // choice wrap to 0, after which the steps run 25, 50 and so on.
    for (const float expected : { 35.0f, 60.0f, 85.0f, 100.0f, 0.0f, 25.0f })
    {
        editor->returnDuckMenuHandler (2);
        EXPECT_EQ (plain ("duck"), expected);
    }

    struct RecoveryCase
    {
        float from, to;
    };
    // Recovery steps by 50 with the same pattern: 250 goes to 300, 980 is held at 1000, and 1000
    // itself wraps to the bottom value, 80.
    for (const auto& c :
         { RecoveryCase { 1000.0f, 80.0f }, RecoveryCase { 980.0f, 1000.0f }, RecoveryCase { 250.0f, 300.0f } })
    {
        setPlain ("recovery", c.from);
        editor->returnDuckMenuHandler (3);
        EXPECT_EQ (plain ("recovery"), c.to) << c.from;
    }

    setPlain ("returnMode", 1.0f);
    press ({ 300.0f, 1300.0f }, right);
    EXPECT_TRUE (shownMenu()[0].startsWith (HardwareMenu::tickPrefix));
    chooseMenuItem ("Wet only / Return");
    EXPECT_EQ (plain ("returnMode"), 0.0f);
    EXPECT_FALSE (editor->menu.isVisible());
}

TEST_F (PointerFixture, ModuleMenusOfferWhatEachModuleHas)
{
    struct MenuCase
    {
        float sceneX; // somewhere in the module's column
        int module;
        // Five levels and five amounts make 10. The two insert entries bring it to 12, and the
        // five feeds of a delay to 17.
        int buttons;
        bool feeds;
    };
    const MenuCase cases[] = {
        { -5.95f, 3, 10, false }, { -3.57f, 4, 10, false }, { -1.19f, 0, 17, true },
        { 1.19f, 1, 17, true },   { 3.57f, 2, 12, false },  { 5.95f, 5, 12, false },
    };
    for (const auto& c : cases)
    {
        press (scene (c.sceneX, 1.0f), right);
        const auto shown = shownMenu();
        EXPECT_EQ (shown.size(), c.buttons) << c.module;
        // The item carries the tick prefix when the feed stands at 100%, so both spellings have to
        // count as present.
        EXPECT_EQ (shown.contains ("Feed 100%", true) || shown.contains (HardwareMenu::tickPrefix + "Feed 100%"),
                   c.feeds);
    }

    // Ticks follow the truncated plain values; a level off every item ticks none.
    setPlain ("level0", 150.0f);
    // Ticks the second amount item, shown[8], while the level of 150 set above matches none of the
    // five level items at 2 to 6.
    setPlain ("amount0", 25.0f);
    setPlain ("insert0", 1.0f);
    press (scene (-1.19f, 1.0f), right);
    const auto shown = shownMenu();
    EXPECT_EQ (shown[0], "Return - wet signal only");
    EXPECT_EQ (shown[1], HardwareMenu::tickPrefix + "Insert - blend + bypass");
    for (int i = 2; i < 7; ++i)
        EXPECT_FALSE (shown[i].startsWith (HardwareMenu::tickPrefix)) << shown[i];
    EXPECT_EQ (shown[8], HardwareMenu::tickPrefix + "25%");
    EXPECT_EQ (shown[6], juce::String::fromUTF8 ("200% \xc2\xb7 +6 dB"));

    struct ResultCase
    {
        int module, item;
        const char* id;
        float value;
    };
    // The tens of an ID choose the group: 10 to 14 level, 20 to 24 feed, 30 to 34 amount, 50 and
    // 51 insert. The last digit is the place in it, so 33 is the fourth amount, 75, and 22 the
    // third feed, 50. Level places are not even steps: 14 is 200, yet 150 is no item.
    const ResultCase results[] = {
        { 0, 14, "level0", 200.0f }, { 3, 10, "level3", 0.0f },  { 1, 22, "delay2Feed", 50.0f },
        { 5, 33, "amount5", 75.0f }, { 2, 50, "insert2", 0.0f }, { 2, 51, "insert2", 1.0f },
    };
    for (const auto& r : results)
    {
        GestureCounter gestures (processor);
        editor->moduleMenuHandler (r.module, r.item);
        EXPECT_EQ (plain (r.id), r.value) << r.item;
        EXPECT_EQ (gestures.begins[r.id], 1);
    }
}

TEST_F (PointerFixture, ModuleMenusIgnoreIdsTheyDoNotShow)
{
    struct IdCase
    {
        int module, item;
    };
    // Between the ranges, past them, a feed off a delay, an insert switch off Filter and Distortion.
    const IdCase cases[] = { { 0, 5 },  { 0, 15 }, { 0, 17 }, { 0, 25 }, { 0, 35 }, { 0, 52 }, { 0, 60 },
                             { 0, -1 }, { 2, 20 }, { 3, 24 }, { 3, 50 }, { 4, 51 }, { 5, 22 } };
    // Gestures alone would not reveal a value written without one, so the whole state is compared
    // as well once all the IDs have been tried.
    const auto before = takeSnapshot (processor);
    for (const auto& c : cases)
    {
        GestureCounter gestures (processor);
        editor->moduleMenuHandler (c.module, c.item);
        EXPECT_EQ (gestures.totalBegins(), 0) << c.module << " " << c.item;
    }
    EXPECT_EQ (takeSnapshot (processor), before);
}

//==============================================================================
TEST_F (PointerFixture, FilterHandlesDragWithinTheirBounds)
{
    setPlain ("filterHP", 200.0f);
    setPlain ("filterLP", 2000.0f);
    const float y = 500.0f;
    // The handles' design x positions are worked out from the frequencies set above, so the
    // presses follow the axis mapping. They are not updated when later drags move the handles.
    const float hpX = HardwareEditor::sceneToDesignX (panel::filterFrequencyToSceneX (200.0f));
    const float lpX = HardwareEditor::sceneToDesignX (panel::filterFrequencyToSceneX (2000.0f));

    // The nearer handle across wins, however high the press. The press opens three gestures,
    // marks the filter modern and changes nothing.
    const float midway = (hpX + lpX) * 0.5f;
    // Half a pixel either side of the midpoint, so the choice of handle is decided by the
    // horizontal distance alone; y is 80 px above the height used below.
    for (const auto& [x, handle] : { std::pair<float, int> { midway - 0.5f, 0 }, { midway + 0.5f, 1 } })
    {
        press ({ x, 420.0f });
        EXPECT_EQ (editor->activeFilterHandle, handle) << x;
        release ({ x, 420.0f });
    }

    // The presses in the loop have already raised this flag, so it is cleared for the next press
    // to prove itself. The counter is made after them for the same reason.
    processor.filterModern = false;
    GestureCounter gestures (processor);
    press ({ midway + 0.5f, y });
    EXPECT_EQ (editor->activeFilterHandle, 1);
    EXPECT_EQ (gestures.totalBegins(), 3);
    EXPECT_TRUE (processor.filterModern.load());
    // The press lands about half the gap away from the handle, yet the frequency keeps its value:
    // a drag moves it from where it was and does not snap it to the pointer.
    EXPECT_EQ (plain ("filterLP"), 2000.0f);
    release ({ midway + 0.5f, y });
    EXPECT_EQ (gestures.totalEnds(), 3);

    // The low-pass handle stops at 1.12 times the high-pass; the high-pass at the low-pass / 1.12.
    press ({ lpX, y });
    drag ({ lpX - 400.0f, y });
    // The drag asks for far less than the high-pass allows, so the value rests on the limit, 200 x
    // 1.12 = 224.
    EXPECT_EQ (plain ("filterLP"), 224.0f);
    release ({ lpX - 400.0f, y });
    // The handles now stand close together, at 200 and 224; one pixel right of the high-pass is
    // still nearer to it than to the low-pass.
    press ({ hpX + 1.0f, y });
    EXPECT_EQ (editor->activeFilterHandle, 0);
    drag ({ hpX + 400.0f, y - 50.0f });
    EXPECT_EQ (plain ("filterHP"), 200.0f); // 224 / 1.12
    EXPECT_EQ (plain ("filterHPRes"), 30.0f);
    release ({ hpX + 400.0f, y - 50.0f });

    // One decade across is a tenfold frequency.
    setPlain ("filterLP", 20000.0f);
    press ({ hpX, y });
    // The low-pass was moved to 20000 first, since a limit of 224 / 1.12 would have held the
    // high-pass at 200. A third of the axis is one decade, so 200 becomes 2000.
    drag ({ hpX + panel::filterAxisWidth / 3.0f, y });
    EXPECT_EQ (plain ("filterHP"), 2000.0f);
    release ({ hpX + panel::filterAxisWidth / 3.0f, y });
    EXPECT_EQ (gestures.totalBegins(), gestures.totalEnds());
}

TEST_F (PointerFixture, FilterHandleAltStepsTheSlopeAndAltClickResets)
{
    setPlain ("filterHP", 200.0f);
    setPlain ("filterLP", 5000.0f);
    setPlain ("filterLPSlope", 0.0f);
    const float lpX = HardwareEditor::sceneToDesignX (panel::filterFrequencyToSceneX (5000.0f));
    const juce::Point<float> at (lpX, 500.0f);

    press (at, leftAlt);
    // Whether the drag steps the slope is settled at the press. 44 px up is enough for one step,
    // and the 300 px that follow stop at the steepest choice, 2.
    drag (at - juce::Point<float> (0.0f, 44.0f), left); // Alt let go: still the slope
    EXPECT_EQ (plain ("filterLPSlope"), 1.0f);
    drag (at - juce::Point<float> (0.0f, 300.0f), left);
    EXPECT_EQ (plain ("filterLPSlope"), 2.0f);
    EXPECT_EQ (plain ("filterLP"), 5000.0f);
    release (at - juce::Point<float> (0.0f, 300.0f), ModifierKeys (ModifierKeys::altModifier));
    EXPECT_EQ (plain ("filterLPSlope"), 2.0f); // moved too far for a click

    setPlain ("filterLPRes", 40.0f);
    press (at, leftAlt);
    // 2 px each way still counts as a click, while the 300 px above did not. The reset covers all
    // three parameters of the handle, and the slope returns to 1, not to the 0 this test began
    // with.
    release (at + juce::Point<float> (2.0f, 2.0f), ModifierKeys (ModifierKeys::altModifier));
    EXPECT_EQ (plain ("filterLP"), 20000.0f);
    EXPECT_EQ (plain ("filterLPRes"), 0.0f);
    EXPECT_EQ (plain ("filterLPSlope"), 1.0f);
}

//==============================================================================
TEST_F (PointerFixture, ASecondPointerEndsTheHeldControlFirst)
{
    GestureCounter gestures (processor);
    press (scene (4.6f, -4.88f));  // the mix dial, held
    press (scene (-3.57f, 1.46f)); // another pointer presses the drive dial
    EXPECT_EQ (gestures.begins["mix"], 1);
    EXPECT_EQ (gestures.ends["mix"], 1);
    EXPECT_EQ (editor->activeDialParameterId, "drive");
    // Only one release arrives for two presses. The mix gesture was closed by the second press, so
    // this release has to close drive alone for the totals to match.
    release (scene (-3.57f, 1.46f));
    EXPECT_EQ (gestures.totalBegins(), gestures.totalEnds());
}

TEST_F (PointerFixture, StateRestoredDuringADragKeepsGesturesBalanced)
{
    GestureCounter gestures (processor);
    juce::MemoryBlock state;
    // Saved before the press, so restoring it mid-drag pulls the mix back from the value the first
    // drag gave it.
    processor.getStateInformation (state);
    const auto centre = scene (4.6f, -4.88f);
    press (centre);
    drag (centre - juce::Point<float> (0.0f, 50.0f));
    // Writes the parameters while the dial is held. The drag goes on afterwards, and the press
    // must still own exactly one begin and one end.
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    drag (centre - juce::Point<float> (0.0f, 80.0f));
    release (centre);
    EXPECT_EQ (gestures.begins["mix"], 1);
    EXPECT_EQ (gestures.ends["mix"], 1);
}

// Thousands of random presses, drags, wheels, double-clicks, releases, menu choices and key
// presses at random places, sizes and modifiers: nothing breaks, every value stays in its range
// and every gesture that began has ended once the pointer is up.
TEST_F (PointerFixture, RandomPointerUseKeepsValuesInRangeAndGesturesBalanced)
{
    GestureCounter gestures (processor);
    // A fixed seed makes a failing step repeatable. Every draw moves the sequence on, so adding,
    // removing or reordering one gives different input from there onwards.
    std::mt19937 random (20261222);
    const auto uniform = [&random] (float lo, float hi)
    { return std::uniform_real_distribution<float> (lo, hi) (random); };
    const auto chance = [&random] (int percent) { return static_cast<int> (random() % 100) < percent; };

    // The file dialogs would open windows: presses there are moved aside.
    const auto avoidsDialogs = [] (juce::Point<float> p)
    { return ! panel::saveButton.contains (p.x, p.y) && ! panel::loadButton.contains (p.x, p.y); };

    const auto randomPoint = [&]
    {
        // Mostly near controls, sometimes anywhere (and just outside the design area).
        juce::Point<float> p;
        // Draws again until the point is clear of both buttons. The wheel and move points come
        // from here too, so they are kept away as well.
        do
        {
            if (chance (60))
            {
                // Offsets of up to 90 px each way reach past the hit radius of about 81.9 px,
                // giving near misses as well as hits.
                const auto& dial = editor->dials[random() % editor->dials.size()];
                p = scene (dial.x, dial.y) + juce::Point<float> (uniform (-90.0f, 90.0f), uniform (-90.0f, 90.0f));
            }
            else
                p = { uniform (-20.0f, 2220.0f), uniform (-20.0f, 1500.0f) };
        } while (! avoidsDialogs (p));
        return p;
    };
    const auto randomMods = [&]
    {
        int flags = chance (85) ? ModifierKeys::leftButtonModifier : ModifierKeys::rightButtonModifier;
        if (chance (20))
            flags |= ModifierKeys::shiftModifier;
        if (chance (15))
            flags |= ModifierKeys::altModifier;
        return ModifierKeys (flags);
    };

    for (int step = 0; step < 3000; ++step)
    {
        // Steps 0, 200 and so on up to 2800 give 15 sizes, with width and height drawn apart so
        // that most do not have the design's shape.
        if (step % 200 == 0)
            editor->setSize (static_cast<int> (uniform (880.0f, 2200.0f)),
                             static_cast<int> (uniform (592.0f, 1480.0f)));

        const auto mods = randomMods();
        const auto p = randomPoint();
        press (p, mods);
        // The number of drags, 0 to 3, is drawn once before the loop; drawing it in the condition
        // would change the limit on every pass.
        for (int d = 0, drags = static_cast<int> (random() % 4); d < drags; ++d)
            drag (p + juce::Point<float> (uniform (-300.0f, 300.0f), uniform (-300.0f, 300.0f)), mods);
        // Sent while the press is still held, as are the wheel and Escape below, so controls are
        // interrupted in the middle of a gesture.
        if (chance (10))
            doubleClick (p, mods);
        if (chance (15))
            wheel (randomPoint(), uniform (-1.0f, 1.0f), chance (50), mods.withoutMouseButtons());
        if (chance (5))
            editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // Ends close to the press wherever the drags went, so some releases fall within a click's
        // tolerance and others just outside it.
        release (p + juce::Point<float> (uniform (-6.0f, 6.0f), uniform (-6.0f, 6.0f)), mods.withoutMouseButtons());

        if (editor->menu.isVisible() && ! editor->menu.buttons.empty() && chance (60))
        {
            auto* button = editor->menu.buttons[random() % editor->menu.buttons.size()];
            const auto text = button->getName();
            // These two entries lead to file dialogs, like the buttons avoided above, and would
            // stop an unattended run.
            if (text != "Save preset..." && text != "Load preset...")
                button->onClick();
        }
        if (editor->valueEditor.isVisible())
        {
            // With the "k" suffix the number can go far beyond any parameter's range, which tests
            // the limits on typed values.
            editor->valueEditor.setText (juce::String (uniform (0.0f, 30000.0f)) + (chance (30) ? "k" : ""), false);
            editor->applyTypedValue();
        }
        if (chance (3))
            editor->mouseMove (event (randomPoint(), {}));

        // Checked after the release, because during a press an open gesture is expected. Asserting
        // at each step stops the run at the first one that goes wrong.
        ASSERT_EQ (gestures.totalBegins(), gestures.totalEnds()) << "step " << step;
        ASSERT_EQ (editor->activeDial, -1);
    }

    for (auto* parameter : processor.getParameters())
    {
        const float v = parameter->getValue();
        // Host-side values run from 0 to 1. A NaN fails both comparisons, so it is caught here
        // too.
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << parameter->getName (40);
    }
    // Edge values that are each in range can still form a routing that is not allowed, so the mask
    // is judged as a whole.
    EXPECT_TRUE (isValidCableMask (editor->currentCableMask()));
    // Compared per parameter, since equal totals could hide a missing end on one and an extra end
    // on another.
    for (const auto& [id, count] : gestures.begins)
        EXPECT_EQ (gestures.ends[id], count) << id;
}
