/*
 * Checks the editor by setting state and reading it back, with no real pointer or keyboard. Tests
 * change the processor's parameters, peaks or program, or write the editor's own fields, then call
 * tick() or a handler and compare what follows. The result of tick() says whether that tick asked
 * for a repaint, so tests that expect a quiet tick first bring the editor to rest. Changes made
 * through the editor are also watched by a GestureCounter, because each gesture opened on a
 * parameter has to be closed exactly once.
 */
#include "editor/EmbeddedResources.h"
#include "editor/HardwareEditor.h"
#include "helpers/EditorTestSupport.h"
#include "processor/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// The 2200 design pixels across the panel span 17.4 scene units: scene x runs from -8.7 at the
// left edge to 0 at the centre, and 1100 / 8.7 = 126.43678.
constexpr float pixelsPerSceneUnit = 126.43678f;
} // namespace

//==============================================================================
TEST_F (EditorFixture, OpensAt60PercentWithNoChildren)
{
    // The opening size is 0.6 of the 2200 x 1480 design: 2200 x 0.6 = 1320 and 1480 x 0.6 = 888.
    EXPECT_EQ (editor->getWidth(), 1320);
    EXPECT_EQ (editor->getHeight(), 888);
    EXPECT_TRUE (editor->isOpaque());
    // With no focus taken, on its own or by a click, an Escape in a host's window has to arrive
    // through the listener that WindowTakesEscapeOnlyWhenItCancelsSomething covers.
    EXPECT_FALSE (editor->getWantsKeyboardFocus());
    EXPECT_FALSE (editor->getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (editor->isResizable());
    // No resize corner, and the overlay and the typed-entry field join only when first shown.
    EXPECT_EQ (editor->getNumChildComponents(), 0);
    EXPECT_TRUE (editor->isTimerRunning());
    // In milliseconds, so about 24 ticks a second. The decay per tick in the meter tests depends
    // on this rate for its speed in real time.
    EXPECT_EQ (editor->getTimerInterval(), 41);
    EXPECT_EQ (&editor->processor, &processor);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
}

TEST_F (EditorFixture, StartsIdle)
{
    const auto& e = *editor;
    // These fields hold indices, where 0 is a valid entry, so -1 stands for none. For
    // lastShownProgram it also means that no factory program counts as shown yet, which lets the
    // first tick fill in the label.
    for (int v :
         { e.activeMixSlider, e.activeValueDisplay, e.pendingInputJack, e.lastWheelDial, e.activeDial,
           e.activeFilterHandle, e.cableDragSource, e.liftedCableSource, e.liftedCableDestination, e.lastShownProgram })
        EXPECT_EQ (v, -1);
    EXPECT_EQ (e.mixWheelRemainder[0], 0.0f);
    EXPECT_EQ (e.mixWheelRemainder[1], 0.0f);
    EXPECT_EQ (e.valueEditorScale, 1.0f);
    EXPECT_EQ (e.noticeExpiryMs, 0.0);
    EXPECT_TRUE (e.noticeText.isEmpty());
    EXPECT_TRUE (e.presetLabel.isEmpty());
    // Stays empty until the first tick stores one value per parameter.
    EXPECT_TRUE (e.lastParameterValues.empty());
    EXPECT_TRUE (e.cableImages.empty());
    EXPECT_TRUE (e.userPresetFiles.isEmpty());
    EXPECT_EQ (e.fileChooser, nullptr);
    EXPECT_FALSE (e.filterSlopeDrag);
    EXPECT_EQ (e.mousePosition, juce::Point<float>());
    EXPECT_FALSE (e.menu.isVisible());
    EXPECT_TRUE (e.menu.buttons.empty());
    EXPECT_EQ (e.valueEditor.getParentComponent(), nullptr);
    EXPECT_TRUE (e.valueEditor.getName().isEmpty());
    EXPECT_EQ (static_cast<int> (e.valueEditor.getPasswordCharacter()), 0);
}

TEST_F (EditorFixture, ConstrainerKeepsAspectAndLimits)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are 0.4 and 1.0 of the design size and have its aspect ratio themselves, so the
    // smallest and largest windows satisfy the ratio without further adjustment.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 2200.0 / 1480.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 880);
    EXPECT_EQ (constrainer->getMinimumHeight(), 592);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1480);

    struct SizeCase
    {
        int requestedWidth, requestedHeight;
        int width, height;
    };
    // Too large in both directions, too small in both, and 0.8 of the design, which already fits
    // and must come through unchanged.
    const SizeCase cases[] = {
        { 4000, 3000, 2200, 1480 },
        { 100, 100, 880, 592 },
        { 1760, 1184, 1760, 1184 },
    };
    for (const auto& c : cases)
    {
        editor->setBoundsConstrained ({ 0, 0, c.requestedWidth, c.requestedHeight });
        EXPECT_EQ (editor->getWidth(), c.width) << c.requestedWidth << " x " << c.requestedHeight;
        EXPECT_EQ (editor->getHeight(), c.height) << c.requestedWidth << " x " << c.requestedHeight;
    }
}

TEST_F (EditorFixture, TransformScalesUniformlyAndCentres)
{
    struct TransformCase
    {
        int width, height;
        float scale, offsetX, offsetY;
    };
    // The scale is the smaller of width / 2200 and height / 1480, and the space left over is split
    // evenly. For 1400 x 888 that is min (0.636, 0.6) = 0.6; the panel is 1320 wide and (1400 -
    // 1320) / 2 = 40 remains on each side. For 880 x 1000 the width decides: 0.4 makes the panel
    // 592 high, and (1000 - 592) / 2 = 204.
    const TransformCase cases[] = {
        { 1320, 888, 0.6f, 0.0f, 0.0f },
        { 1400, 888, 0.6f, 40.0f, 0.0f },
        { 2200, 1480, 1.0f, 0.0f, 0.0f },
        { 880, 1000, 0.4f, 0.0f, 204.0f },
    };
    for (const auto& c : cases)
    {
        // Set directly rather than through the constrainer, because two of these sizes break the
        // fixed aspect ratio on purpose.
        editor->setSize (c.width, c.height);
        const auto t = editor->editorTransform();
        EXPECT_FLOAT_EQ (t.scale, c.scale) << c.width << " x " << c.height;
        // Single precision: 1480 x 0.6f is not exactly 888.
        EXPECT_NEAR (t.offsetX, c.offsetX, 1e-3f) << c.width << " x " << c.height;
        EXPECT_NEAR (t.offsetY, c.offsetY, 1e-3f) << c.width << " x " << c.height;

        // Round trip through both directions and the affine transform.
        const juce::Point<float> design (1234.5f, 321.0f);
        const auto shown = editor->designToComponent (design);
        const auto viaAffine = design.transformedBy (editor->designToComponentTransform());
        EXPECT_NEAR (shown.x, viaAffine.x, 1e-3f);
        EXPECT_NEAR (shown.y, viaAffine.y, 1e-3f);
        const auto back = editor->componentToDesign (shown);
        // Ten times looser than the forward checks: going back divides by the scale, so at 0.4 a
        // rounding error in component pixels grows 2.5 times.
        EXPECT_NEAR (back.x, design.x, 1e-2f);
        EXPECT_NEAR (back.y, design.y, 1e-2f);
    }

    editor->setSize (1400, 888);
    const auto origin = editor->componentToDesign ({ 40.0f, 0.0f });
    EXPECT_NEAR (origin.x, 0.0f, 1e-3f);
    EXPECT_NEAR (origin.y, 0.0f, 1e-3f);
    // The panel's right edge is the 40 pixel margin plus its width of 1320, and its bottom edge is
    // the window's.
    const auto corner = editor->componentToDesign ({ 1360.0f, 888.0f });
    EXPECT_FLOAT_EQ (corner.x, 2200.0f);
    EXPECT_FLOAT_EQ (corner.y, 1480.0f);
}

TEST (HardwareEditorScene, SceneUnitsMapToDesignPixels)
{
    EXPECT_FLOAT_EQ (HardwareEditor::sceneToDesign (0.0f, 0.0f).x, 1100.0f);
    EXPECT_FLOAT_EQ (HardwareEditor::sceneToDesign (0.0f, 0.0f).y, 740.0f);
    EXPECT_FLOAT_EQ (HardwareEditor::sceneToDesignX (-8.7f), 0.0f);
    // Scene y points up while design y points down, so one unit up is subtracted from the centre:
    // 740 - 126.43678 = 613.56322.
    EXPECT_NEAR (HardwareEditor::sceneToDesignY (1.0f), 613.56322f, 1e-4f);
    // The tolerance is wider here because both operands are above 1024, where neighbouring floats
    // lie about 0.00012 apart.
    EXPECT_NEAR (HardwareEditor::sceneToDesignX (1.0f) - HardwareEditor::sceneToDesignX (0.0f), pixelsPerSceneUnit,
                 1e-3f);
}

TEST_F (EditorFixture, BuildsTheControlTablesInOrder)
{
    // The order is part of what is tested, since activeDial, activeValueDisplay and similar fields
    // refer to entries by index. The size is asserted first so that a short table stops the test
    // before an index runs past its end.
    ASSERT_EQ (editor->dials.size(), 15u);
    EXPECT_EQ (editor->dials[0].id, "drive");
    EXPECT_FLOAT_EQ (editor->dials[0].x, -3.57f);
    EXPECT_FLOAT_EQ (editor->dials[0].radius, 0.54f);
    EXPECT_EQ (editor->dials[8].id, "output");
    EXPECT_EQ (editor->dials[9].id, "delay1Time");
    EXPECT_FLOAT_EQ (editor->dials[13].x, 0.72f);
    EXPECT_EQ (editor->dials[14].id, "delay2Tone");
    for (const auto& dial : editor->dials)
        EXPECT_FALSE (dial.filmstrip.isValid()) << dial.id;

    ASSERT_EQ (editor->choiceRegions.size(), 33u);
    EXPECT_EQ (editor->choiceRegions[0].parameterId, "delay1Mode");
    EXPECT_EQ (editor->choiceRegions[0].value, 1.0f);
    EXPECT_EQ (editor->choiceRegions[3].parameterId, "delay1Spatial");
    EXPECT_EQ (editor->choiceRegions[3].value, 2.0f);
    EXPECT_EQ (editor->choiceRegions[16].parameterId, "on3");
    EXPECT_EQ (editor->choiceRegions[16].value, -1.0f);
    EXPECT_EQ (editor->choiceRegions[21].parameterId, "on5");
    EXPECT_EQ (editor->choiceRegions[23].parameterId, "verbMode");
    EXPECT_EQ (editor->choiceRegions[32].parameterId, "filterLPSlope");
    EXPECT_EQ (editor->choiceRegions[32].value, -2.0f);

    ASSERT_EQ (editor->valueDisplays.size(), 10u);
    EXPECT_EQ (editor->valueDisplays[0].parameterId, "filterHP");
    EXPECT_EQ (editor->valueDisplays[3].parameterId, "decay");
    EXPECT_EQ (editor->valueDisplays[3].scale, 1000.0f);
    EXPECT_EQ (editor->valueDisplays[9].parameterId, "amount1");
    EXPECT_FLOAT_EQ (editor->valueDisplays[9].x, 1.83f);
}

TEST_F (EditorFixture, LoadsTheArtWhenItIsEmbedded)
{
    int size = 0;
    // One resource answers for the whole set: when it is present, the other images, the typeface
    // and the label layout are expected as well.
    if (getNamedResource ("approved_png", size) == nullptr)
        GTEST_SKIP() << "built without the panel art";

    EXPECT_EQ (editor->panelImage.getBounds(), juce::Rectangle<int> (0, 0, 2200, 1480));
    EXPECT_EQ (editor->underlayImage.getBounds(), juce::Rectangle<int> (0, 0, 2200, 1480));
    EXPECT_EQ (editor->noCablesImage.getBounds(), juce::Rectangle<int> (0, 0, 2200, 1480));
    EXPECT_EQ (editor->meterLitImage.getBounds(), juce::Rectangle<int> (0, 0, 2200, 148));
    EXPECT_EQ (editor->meterDarkImage.getBounds(), juce::Rectangle<int> (0, 0, 2200, 148));
    for (const auto& digit : editor->digitImages)
        EXPECT_EQ (digit.getBounds(), juce::Rectangle<int> (0, 0, 2200, 74));
    EXPECT_NE (editor->panelTypeface, nullptr);
    EXPECT_EQ (editor->layoutLabels.size(), 130u);
}

//==============================================================================
TEST_F (EditorFixture, FirstTickRepaintsAndAQuietTickDoesNot)
{
    // There are no stored values to compare with yet, so the first tick counts as a change and
    // stores the whole list. The next one finds it equal and stays quiet.
    EXPECT_TRUE (tick());
    EXPECT_EQ (editor->lastParameterValues.size(), static_cast<size_t> (processor.getParameters().size()));
    EXPECT_FALSE (tick());
    EXPECT_FALSE (tick());

    // Any parameter change (host automation, a program, a restore) shows on the next tick.
    auto& last = *processor.getParameters().getLast();
    // Jumping to the end of the range farther from the current value guarantees a real change,
    // whatever the parameter's default or step size.
    last.setValueNotifyingHost (last.getValue() > 0.5f ? 0.0f : 1.0f);
    EXPECT_TRUE (tick());
    // Compared with what the parameter now reports, not with the 0 or 1 that was sent.
    EXPECT_EQ (editor->lastParameterValues.back(), last.getValue());
    EXPECT_FALSE (tick());
}

TEST_F (EditorFixture, PollingTracksEveryParameter)
{
    tick();
    const auto& parameters = processor.getParameters();
    // Samples the list at 0, 7, 14 and so on. The tick before the loop, and then the one in each
    // pass, stores the current values, so a repaint can be put down to the single parameter just
    // changed.
    for (int i = 0; i < parameters.size(); i += 7)
    {
        auto* p = parameters[i];
        const float next = p->getValue() > 0.5f ? 0.0f : 1.0f;
        p->setValueNotifyingHost (next);
        EXPECT_TRUE (tick()) << i;
        EXPECT_EQ (editor->lastParameterValues[static_cast<size_t> (i)], p->getValue()) << i;
    }
}

TEST_F (EditorFixture, MetersFollowPeaksAndDecay)
{
    // Each tick sets a level to the larger of the peak and 0.83 of the level before. From rest,
    // the peak is taken over whole.
    processor.inputPeak = 1.0f;
    processor.outputPeak = 0.5f;
    EXPECT_TRUE (tick());
    EXPECT_EQ (editor->meterLevels[0], 1.0f);
    EXPECT_EQ (editor->meterLevels[1], 0.5f);

    processor.inputPeak = 0.0f;
    processor.outputPeak = 0.0f;
    // Multiplied step by step in single precision, as the levels are, so the comparisons in the
    // loop can be exact. The std::pow check afterwards rounds differently and needs a tolerance.
    float expected[2] = { 1.0f, 0.5f };
    for (int n = 1; n <= 12; ++n)
    {
        expected[0] *= 0.83f;
        expected[1] *= 0.83f;
        EXPECT_TRUE (tick()) << n;
        EXPECT_EQ (editor->meterLevels[0], expected[0]) << n;
        EXPECT_EQ (editor->meterLevels[1], expected[1]) << n;
    }
    EXPECT_NEAR (editor->meterLevels[0], std::pow (0.83f, 12.0f), 1e-6f);

    // A peak above the decayed level replaces it at once; one below it does not.
    processor.outputPeak = 0.9f;
    // After 12 ticks the input level is about 0.107. Half of that, 0.053, lies below the next
    // decayed level of 0.089, so the decay wins; the output's 0.9 is far above its own and
    // replaces it.
    processor.inputPeak = expected[0] * 0.5f;
    tick();
    EXPECT_EQ (editor->meterLevels[1], 0.9f);
    EXPECT_EQ (editor->meterLevels[0], expected[0] * 0.83f);
}

TEST_F (EditorFixture, SettledMetersStopRepainting)
{
    processor.inputPeak = 1.0f;
    tick();
    processor.inputPeak = 0.0f;

    // Repaints continue while a tick moves the level by more than 0.0001.
    int ticks = 0;
    // The condition itself advances the meters, so ticks counts only those that repainted. The
    // 40th still moves the level by more than the threshold; the 41st would move about 0.00058 by
    // 0.000099, returns false and ends the loop.
    while (tick())
        ++ticks;
    // A tick moves 0.17 of the level: 0.0001 / 0.17 is passed after 40 ticks.
    EXPECT_EQ (ticks, 40);
    EXPECT_LE (editor->meterLevels[0] * 0.17f, 0.0001f);
    // The threshold is what stops the repaints, not the level reaching zero: a small remainder is
    // left over.
    EXPECT_GT (editor->meterLevels[0], 0.0f);
    EXPECT_FALSE (tick());
}

TEST_F (EditorFixture, CarriedCableOrNoticeRepaintsEveryTick)
{
    // Needed before the checks below: a first poll or a meter still falling would make tick()
    // return true by itself and hide whether the cable did.
    settle();

    editor->cableDragSource = 2;
    EXPECT_TRUE (tick());
    EXPECT_TRUE (tick());
    editor->cableDragSource = -1;
    EXPECT_FALSE (tick());

    editor->pendingInputJack = 5;
    EXPECT_TRUE (tick());
    EXPECT_TRUE (tick());
    editor->pendingInputJack = -1;
    EXPECT_FALSE (tick());

    // A notice still up keeps repainting and stays.
    editor->noticeText = "Circular route blocked. Disconnect the return path first.";
    // The expiry is an absolute time on JUCE's high-resolution millisecond counter, with 0 for no
    // notice. 3500 ms ahead leaves ample room for the two ticks that follow.
    editor->noticeExpiryMs = juce::Time::getMillisecondCounterHiRes() + 3500.0;
    EXPECT_TRUE (tick());
    EXPECT_TRUE (tick());
    EXPECT_GT (editor->noticeExpiryMs, 0.0);
    EXPECT_FALSE (editor->noticeText.isEmpty());

    // The first tick after the expiry repaints once more to remove it, then all is quiet.
    editor->noticeExpiryMs = juce::Time::getMillisecondCounterHiRes() - 1.0;
    EXPECT_TRUE (tick());
    EXPECT_EQ (editor->noticeExpiryMs, 0.0);
    EXPECT_TRUE (editor->noticeText.isEmpty());
    EXPECT_FALSE (tick());
}

TEST_F (EditorFixture, ExpiryIsCheckedOnlyOnATickThatRepaints)
{
    // With everything else at rest, the notice is the only reason the next tick has to repaint,
    // and that same tick must also remove it.
    settle();
    editor->noticeText = "x";
    editor->noticeExpiryMs = juce::Time::getMillisecondCounterHiRes() - 1.0;
    EXPECT_TRUE (tick()); // a notice counts as something to show
    EXPECT_TRUE (editor->noticeText.isEmpty());
}

TEST_F (EditorFixture, ProgramLabelFollowsTheCurrentProgram)
{
    tick();
    EXPECT_EQ (editor->lastShownProgram, processor.currentProgram);
    EXPECT_EQ (editor->presetLabel, juce::String (factoryProgramNames[processor.currentProgram]));

    struct ProgramCase
    {
        int program;
        juce::String label;
    };
    // 22 still has a factory name, while 23, -1 and -7 must give an empty label, so the index has
    // to be checked at both ends before the names are read. Neighbouring entries differ because a
    // tick looks at the program only when it is not the one last shown.
    const ProgramCase cases[] = {
        { 4, factoryProgramNames[4] }, { 22, factoryProgramNames[22] }, { 23, "" }, { -1, "" }, { -7, "" },
        { 0, factoryProgramNames[0] },
    };
    for (const auto& c : cases)
    {
        // Leaves the program change as the only cause of the repaint expected below.
        settle();
        processor.currentProgram = c.program;
        EXPECT_TRUE (tick()) << c.program;
        EXPECT_EQ (editor->presetLabel, c.label) << c.program;
        EXPECT_EQ (editor->lastShownProgram, c.program);
    }
}

TEST_F (EditorFixture, AnActionLabelStaysUntilTheProgramChanges)
{
    processor.currentProgram = 3;
    tick();
    editor->presetLabel = "Custom Patch";
    // Label and program go together: a tick rewrites the label only when currentProgram differs
    // from lastShownProgram. Recording program 3 as shown keeps the custom text, and the move to 4
    // replaces it.
    editor->lastShownProgram = processor.currentProgram;
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ (editor->presetLabel, "Custom Patch");

    processor.currentProgram = 4;
    EXPECT_TRUE (tick());
    EXPECT_EQ (editor->presetLabel, juce::String (factoryProgramNames[4]));
}

//==============================================================================
TEST_F (EditorFixture, SetParameterValueIsOneSnappedGesture)
{
    GestureCounter gestures (processor);
    // The value takes the parameter's own step, so 42.4 becomes 42. The begin and end come from
    // the editor within this one call, unlike setParameterDuringGesture, which leaves them to its
    // caller.
    editor->setParameterValue ("mix", 42.4f);
    EXPECT_EQ (gestures.begins["mix"], 1);
    EXPECT_EQ (gestures.ends["mix"], 1);
    EXPECT_EQ (gestures.totalBegins(), 1);
    EXPECT_FLOAT_EQ (plain ("mix"), 42.0f);
    EXPECT_FLOAT_EQ (editor->rawParameterValue ("mix"), 42.0f);

    // Out of range input is limited to the parameter's maximum, and the call still makes one
    // complete gesture.
    editor->setParameterValue ("mix", 1000.0f);
    EXPECT_FLOAT_EQ (plain ("mix"), 100.0f);
    EXPECT_EQ (gestures.begins["mix"], 2);
    EXPECT_EQ (gestures.ends["mix"], 2);
}

TEST_F (EditorFixture, UnknownIdsAreHarmless)
{
    GestureCounter gestures (processor);
    // An unknown ID reads as 0, which a caller cannot tell from a parameter that is at zero; the
    // null from parameterById can be told apart.
    EXPECT_EQ (editor->rawParameterValue ("noSuchParameter"), 0.0f);
    EXPECT_EQ (editor->parameterById ("noSuchParameter"), nullptr);
    editor->setParameterValue ("noSuchParameter", 3.0f);
    editor->resetParameterToDefault ("noSuchParameter");
    editor->setParameterDuringGesture ("noSuchParameter", 3.0f);
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_EQ (gestures.totalEnds(), 0);
    // Shows that the lookup does find known IDs, so the null above means something.
    EXPECT_NE (editor->parameterById ("mix"), nullptr);
}

TEST_F (EditorFixture, ResetGoesToDefaultAndMarksTheModuleModern)
{
    GestureCounter gestures (processor);
    struct ResetCase
    {
        const char* id;
        std::atomic<bool>* flag;
    };
    // A null flag means that the reset must leave all three flags alone. Each ID may appear only
    // once, since one counter runs through the whole table and each case expects a count of
    // exactly 1.
    const ResetCase cases[] = {
        { "filterHP", &processor.filterModern },
        { "filterLPRes", &processor.filterModern },
        { "delay1Feedback", &processor.delay1Modern },
        { "delay2Tone", &processor.delay2Modern },
        { "mix", nullptr },
    };
    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        // Moves the parameter well away from its default, so that the reset has something to undo.
        p.setValueNotifyingHost (p.getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        processor.filterModern = false;
        processor.delay1Modern = false;
        processor.delay2Modern = false;
        // Any non-zero value would do; it lets the check below see that the reset clears the
        // remainder.
        editor->dialWheelRemainder = 0.4f;

        editor->resetParameterToDefault (c.id);
        EXPECT_EQ (p.getValue(), p.getDefaultValue()) << c.id;
        EXPECT_EQ (gestures.begins[c.id], 1) << c.id;
        EXPECT_EQ (gestures.ends[c.id], 1) << c.id;
        EXPECT_EQ (editor->dialWheelRemainder, 0.0f) << c.id;
        // Compares addresses: the flag named in the case must be set and the others must still be
        // false. For mix no address matches null, so all three must be false.
        for (auto* flag : { &processor.filterModern, &processor.delay1Modern, &processor.delay2Modern })
            EXPECT_EQ (flag->load(), flag == c.flag) << c.id;
    }
}

TEST_F (EditorFixture, ClampedSetKeepsFilterCornersApart)
{
    setPlain ("filterLP", 1120.0f);
    setPlain ("filterHP", 100.0f);
    processor.filterModern = false;

    // The corners limit each other. With filterLP at 1120 a request for 5000 stops filterHP at
    // 1000, and with filterHP at 1000 a request for 200 stops filterLP at 1120, so the same pair
    // of values is the limit from either side.
    editor->setParameterValueClamped ("filterHP", 5000.0f);
    EXPECT_FLOAT_EQ (plain ("filterHP"), 1000.0f);
    EXPECT_TRUE (processor.filterModern.load());

    editor->setParameterValueClamped ("filterLP", 200.0f);
    EXPECT_FLOAT_EQ (plain ("filterLP"), 1120.0f);

    // Upwards nothing but the parameter's own range holds filterLP back.
    editor->setParameterValueClamped ("filterLP", 1.0e6f);
    EXPECT_FLOAT_EQ (plain ("filterLP"), 20000.0f);

    // The calls above have set the flag, so it is cleared to show that a parameter outside the
    // filter does not set it again.
    processor.filterModern = false;
    editor->setParameterValueClamped ("mix", -5.0f);
    EXPECT_FLOAT_EQ (plain ("mix"), 0.0f);
    EXPECT_FALSE (processor.filterModern.load());
}

TEST_F (EditorFixture, SetDuringGestureRoundsWithoutGestures)
{
    GestureCounter gestures (processor);
    editor->setParameterDuringGesture ("filterHP", 250.4f);
    EXPECT_FLOAT_EQ (plain ("filterHP"), 250.0f);
    // A half goes up: 12.5 gives 13, where rounding to the nearest even number would give 12.
    editor->setParameterDuringGesture ("filterHPRes", 12.5f);
    EXPECT_FLOAT_EQ (plain ("filterHPRes"), 13.0f);
    editor->setParameterDuringGesture ("filterHPRes", 400.0f);
    EXPECT_FLOAT_EQ (plain ("filterHPRes"), 100.0f);
    // This setter runs many times within one drag, so whoever starts the drag has to begin and end
    // the gesture.
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_EQ (gestures.totalEnds(), 0);
}

TEST_F (EditorFixture, EndActiveGesturesEndsWhatPressesOpened)
{
    GestureCounter gestures (processor);
    // The gestures that the presses would have opened.
    for (const char* id : { "amount1", "decay", "drive", "filterLP", "filterLPRes", "filterLPSlope" })
        parameter (id).beginChangeGesture();
    // One gesture each for the mix slider (amount1), the value display (entry 3 of its table,
    // decay) and the dial, plus three for the filter handle, which holds filterLP, filterLPRes and
    // filterLPSlope together: six in all.
    editor->activeMixSlider = 1;
    editor->activeValueDisplay = 3;
    editor->activeDial = 0;
    editor->activeDialParameterId = "drive";
    editor->activeFilterHandle = 1;
    editor->cableDragSource = 4;

    editor->endActiveGestures();
    for (const char* id : { "amount1", "decay", "drive", "filterLP", "filterLPRes", "filterLPSlope" })
        EXPECT_EQ (gestures.ends[id], 1) << id;
    EXPECT_EQ (gestures.totalEnds(), 6);
    EXPECT_EQ (gestures.totalBegins(), 6);

    EXPECT_EQ (editor->activeMixSlider, -1);
    EXPECT_EQ (editor->activeValueDisplay, -1);
    EXPECT_EQ (editor->activeDial, -1);
    EXPECT_EQ (editor->activeFilterHandle, -1);
    // Only the indices are cleared. The dial's parameter ID stays behind, so activeDial is the
    // field that tells whether a dial is held, and a carried cable has no gesture to end.
    EXPECT_EQ (editor->activeDialParameterId, "drive");
    EXPECT_EQ (editor->cableDragSource, 4);

    // Nothing held: nothing to end.
    editor->endActiveGestures();
    EXPECT_EQ (gestures.totalEnds(), 6);

    for (const char* id : { "filterHP", "filterHPRes", "filterHPSlope" })
        parameter (id).beginChangeGesture();
    // Handle 0 is the other corner and holds the three filterHP parameters in the same way.
    editor->activeFilterHandle = 0;
    editor->endActiveGestures();
    for (const char* id : { "filterHP", "filterHPRes", "filterHPSlope" })
        EXPECT_EQ (gestures.ends[id], 1) << id;
}

TEST_F (EditorFixture, ClosingDuringADialDragEndsItsGesture)
{
    GestureCounter gestures (processor);
    editor->activeDial = 9;
    // The gesture belongs to the parameter named here, which need not be the table's ID for the
    // dial: entry 9 is listed as delay1Time, while the drag moves delay1Ms.
    editor->activeDialParameterId = "delay1Ms";
    parameter ("delay1Ms").beginChangeGesture();
    editor->setParameterDuringGesture ("delay1Ms", 300.0f);

    // Destroying the editor has to end the open gesture, or the host would go on treating the
    // parameter as held. The processor and the counter outlive the editor, so the result can still
    // be read.
    editor.reset();
    EXPECT_EQ (gestures.begins["delay1Ms"], 1);
    EXPECT_EQ (gestures.ends["delay1Ms"], 1);
    EXPECT_EQ (gestures.totalEnds(), 1);
}

TEST_F (EditorFixture, PlainEscapeDropsCablesAndHeldControls)
{
    GestureCounter gestures (processor);
    editor->cableDragSource = 1;
    editor->liftedCableSource = 1;
    editor->liftedCableDestination = 2;
    editor->pendingInputJack = 3;
    editor->activeMixSlider = 0;
    parameter ("amount0").beginChangeGesture();

    // With a modifier held it is not a plain Escape: the key is refused and nothing is dropped.
    EXPECT_FALSE (
        editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (editor->cableDragSource, 1);
    EXPECT_EQ (editor->activeMixSlider, 0);

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    for (int v : { editor->cableDragSource, editor->liftedCableSource, editor->liftedCableDestination,
                   editor->pendingInputJack, editor->activeMixSlider })
        EXPECT_EQ (v, -1);
    EXPECT_EQ (gestures.ends["amount0"], 1);

    // Nothing is left to cancel, yet the editor's own handler still claims the key.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x')));
}

// In a host's window the editor hears keys through a listener on the window's own component.
// It takes an Escape only when there is something to cancel; anything else goes on to the host.
TEST_F (EditorFixture, WindowTakesEscapeOnlyWhenItCancelsSomething)
{
    juce::Component hostWindow;
    hostWindow.addAndMakeVisible (*editor);
    // Being added to a parent is enough for the editor to find the window. That window is never
    // put on the desktop, so the cases below hand their keys straight to the listener.
    ASSERT_EQ (editor->keyWindow.getComponent(), &hostWindow);

    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    const juce::KeyPress shiftEscape (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);
    struct KeyCase
    {
        const char* name;
        std::function<void()> start;
        juce::KeyPress key;
        bool taken;
        // Checked after the key. For a key that must not be taken, it checks instead that the
        // state is still as start left it.
        std::function<bool()> cancelled;
        int gesturesEnded = 0;
    };
    const KeyCase cases[] = {
        { "nothing going on", [] {}, escape, false, [] { return true; } },
        { "a letter, a cable carried", [this] { editor->cableDragSource = 2; }, juce::KeyPress ('x'), false,
          [this] { return editor->cableDragSource == 2; } },
        { "Shift, a cable carried", [this] { editor->cableDragSource = 2; }, shiftEscape, false,
          [this] { return editor->cableDragSource == 2; } },
        { "a cable carried", [this] { editor->cableDragSource = 2; }, escape, true,
          [this] { return editor->cableDragSource == -1; } },
        { "a cable pulled from an input",
          [this]
          {
              editor->pendingInputJack = 3;
              editor->liftedCableSource = 2;
              editor->liftedCableDestination = 3;
          },
          escape, true, [this] { return editor->pendingInputJack == -1 && editor->liftedCableSource == -1; } },
        { "a dial held",
          [this]
          {
              editor->activeDial = 0;
              editor->activeDialParameterId = "mix";
              parameter ("mix").beginChangeGesture();
          },
          escape, true, [this] { return editor->activeDial == -1; }, 1 },
        { "a mix slider held",
          [this]
          {
              editor->activeMixSlider = 1;
              parameter ("amount1").beginChangeGesture();
          },
          escape, true, [this] { return editor->activeMixSlider == -1; }, 1 },
        { "the library open", [this] { editor->showPresetMenu(); }, escape, true,
          [this] { return ! editor->menu.isVisible(); } },
    };
    for (const auto& c : cases)
    {
        // A new counter for each case, so its total covers that case alone. It is read before the
        // clean-up below, which may end gestures too.
        GestureCounter gestures (processor);
        c.start();
        EXPECT_EQ (editor->windowKeys.keyPressed (c.key, &hostWindow), c.taken) << c.name;
        EXPECT_TRUE (c.cancelled()) << c.name;
        EXPECT_EQ (gestures.totalEnds(), c.gesturesEnded) << c.name;
        // Drops the cable that the refused keys leave in place. The dial's parameter ID is reset
        // by hand because ending a gesture does not clear it.
        editor->keyPressed (escape);
        editor->activeDialParameterId = {};
        editor->menu.setVisible (false);
    }

    // The editor's own handler still takes every plain Escape.
    EXPECT_TRUE (editor->keyPressed (escape));
    hostWindow.removeChildComponent (editor.get());
}

//==============================================================================
TEST_F (EditorFixture, PaintsWithoutADisplay)
{
    editor->setSize (1400, 888);
    tick();
    // Starts fully transparent, so an opaque black margin can only come from the editor's own
    // painting.
    juce::Image image (juce::Image::ARGB, 1400, 888, true);
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }
    // The margins beside the centred design area are opaque black.
    EXPECT_EQ (image.getPixelAt (10, 400).getARGB(), 0xff000000u);
    // The panel covers x from 40 up to 1360 at this size, so x = 10 and x = 1395 fall in the left
    // and right margins.
    EXPECT_EQ (image.getPixelAt (1395, 10).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (700, 444).getAlpha(), 0xff);
}

TEST_F (EditorFixture, PaintsThePanelArtAtDesignSize)
{
    if (! editor->panelImage.isValid())
        GTEST_SKIP() << "built without the panel art";

    // At the design size the scale is 1, so a pixel of the snapshot and the pixel of the art at
    // the same position can be compared directly.
    editor->setSize (2200, 1480);
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (snapshot.getWidth(), 2200);
    // These points have to stay clear of anything drawn over the art, such as dials, cables or
    // text.
    for (const auto point : { juce::Point<int> (5, 5), juce::Point<int> (1100, 90), juce::Point<int> (300, 800),
                              juce::Point<int> (2190, 1470) })
    {
        const auto art = editor->panelImage.getPixelAt (point.x, point.y);
        const auto shown = snapshot.getPixelAt (point.x, point.y);
        EXPECT_NEAR (shown.getRed(), art.getRed(), 1) << point.toString();
        EXPECT_NEAR (shown.getGreen(), art.getGreen(), 1) << point.toString();
        EXPECT_NEAR (shown.getBlue(), art.getBlue(), 1) << point.toString();
    }
}

namespace
{
void writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's file stream continues at the end of an existing file, so without the deletion a
    // second run would append its PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    // A failed ASSERT leaves only this function; the calling test carries on with its next line.
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, stream));
}
} // namespace

// Writes the editor as the host would first show it, and again with the preset library open,
// for looking at: set MIRELUNE_EDITOR_PNG to the output path (such as ${CMAKE_BINARY_DIR}/editor.png).
TEST_F (EditorFixture, RendersToPngWhenAsked)
{
    // Lets the label and stored values fill in before the first snapshot.
    tick();
    const auto closed = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (closed.getBounds(), juce::Rectangle<int> (0, 0, 1320, 888));

    editor->showPresetMenu();
    const auto open = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // The overlay dims the panel and covers the whole editor.
    EXPECT_EQ (editor->getNumChildComponents(), 1);
    const auto under = closed.getPixelAt (20, 20);
    const auto dimmed = open.getPixelAt (20, 20);
    // Black at an alpha of 46 out of 255 leaves about 0.82 of each channel, so a value of 100
    // becomes about 82.
    const float keep = 1.0f - 46.0f / 255.0f;
    EXPECT_NEAR (dimmed.getRed(), under.getRed() * keep, 2.0f);
    EXPECT_NEAR (dimmed.getGreen(), under.getGreen() * keep, 2.0f);
    EXPECT_NEAR (dimmed.getBlue(), under.getBlue() * keep, 2.0f);

    const auto path = juce::SystemStats::getEnvironmentVariable ("MIRELUNE_EDITOR_PNG", {});
    // The size and dimming checks above run every time; only the writing of files depends on the
    // variable.
    if (path.isEmpty())
        return;

    // A relative path starts at the working directory and an absolute one is used as it is. With
    // editor.png the second image becomes editor-menu.png beside it.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    writePng (closed, file);
    writePng (open, file.getSiblingFile (file.getFileNameWithoutExtension() + "-menu.png"));
}

TEST (HardwareEditorCreation, ProcessorCreatesTheHardwareEditor)
{
    MireluneProcessor processor;
    // createEditor() hands ownership to the caller. Declared after the processor, the editor is
    // destroyed first, which matters because it refers to the processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<HardwareEditor*> (editor.get()), nullptr);
}
