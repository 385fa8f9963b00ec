#include "editor/PanelGeometry.h"
#include "helpers/EditorTestSupport.h"

#include <gtest/gtest.h>

// Cables plugged, lifted, moved, pulled and cleared on the patch bay, with the pointer.

using namespace pointer;

namespace
{
constexpr const char* notice = "Circular route blocked. Disconnect the return path first.";

juce::Point<float> outputJack (int node) { return HardwareEditor::jackPosition (node, true); }
juce::Point<float> inputJack (int node) { return HardwareEditor::jackPosition (node, false); }

uint8_t bit (int node) { return static_cast<uint8_t> (1u << node); }

struct CableFixture : PointerFixture
{
    void useMask (const CableMask& mask)
    {
        setPlain ("patch", static_cast<float> (customCablesPatch));
        for (int k = 0; k < 7; ++k)
            setPlain (("edge" + juce::String (k)).toRawUTF8(), static_cast<float> (mask[k]));
        ASSERT_EQ (editor->currentCableMask(), mask);
    }

    void carry (juce::Point<float> from, juce::Point<float> to)
    {
        press (from);
        drag ((from + to) * 0.5f);
        drag (to);
        release (to);
    }

    std::vector<float> takeParameterValues() const
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    bool noticeShown() const { return editor->noticeText == notice && editor->noticeExpiryMs > 0.0; }

    void clearNotice()
    {
        editor->noticeText = {};
        editor->noticeExpiryMs = 0.0;
    }

    bool idle() const
    {
        return editor->cableDragSource < 0 && editor->liftedCableSource < 0 && editor->liftedCableDestination < 0
               && editor->pendingInputJack < 0;
    }
};
} // namespace

//==============================================================================
TEST (PatchCables, JacksStandInTheirSlots)
{
    EXPECT_NEAR (HardwareEditor::jackPosition (0, true).x, 977.3563f, 1e-3f);
    EXPECT_NEAR (HardwareEditor::jackPosition (6, true).x, 256.6666f, 1e-3f);
    EXPECT_NEAR (HardwareEditor::jackPosition (7, false).x, 1938.2759f, 1e-3f);
    EXPECT_NEAR (HardwareEditor::jackPosition (3, true).y, 1051.0344f, 1e-3f);
    EXPECT_NEAR (HardwareEditor::jackPosition (3, false).y, 1183.7931f, 1e-3f);
    EXPECT_EQ (HardwareEditor::jackPosition (8, true), juce::Point<float>());
    EXPECT_EQ (HardwareEditor::jackPosition (-1, false), juce::Point<float>());

    // Strictly closer than the radius; the Input has no input jack, the Output no output jack.
    const auto delay2 = HardwareEditor::jackPosition (1, false);
    EXPECT_EQ (HardwareEditor::jackAt (delay2 + juce::Point<float> (22.9f, 0.0f), false, 23.0f), 1);
    EXPECT_EQ (HardwareEditor::jackAt (delay2 + juce::Point<float> (23.0f, 0.0f), false, 23.0f), -1);
    EXPECT_EQ (HardwareEditor::jackAt (HardwareEditor::jackPosition (6, true), false, 40.0f), -1);
    EXPECT_EQ (HardwareEditor::jackAt (HardwareEditor::jackPosition (7, false), true, 40.0f), -1);
    EXPECT_EQ (HardwareEditor::jackAt (HardwareEditor::jackPosition (6, true), true, 23.0f), 6);
}

TEST_F (CableFixture, AFreshCableFromAnOutputPlugsIntoAnInput)
{
    useMask (parallelCableMask());
    GestureCounter gestures (processor);
    carry (outputJack (reverbModule), inputJack (doublingModule));
    auto expected = parallelCableMask();
    expected[reverbModule] = static_cast<uint8_t> (expected[reverbModule] | bit (doublingModule));
    EXPECT_EQ (editor->currentCableMask(), expected);
    EXPECT_EQ (plain ("patch"), 5.0f);
    EXPECT_EQ (editor->presetLabel, "Custom Patch");
    EXPECT_EQ (editor->lastShownProgram, processor.currentProgram);
    EXPECT_EQ (gestures.totalBegins(), 8); // seven edges, then "patch"
    EXPECT_TRUE (idle());

    // Dragged again, the same route comes out.
    carry (outputJack (reverbModule), inputJack (doublingModule));
    EXPECT_EQ (editor->currentCableMask(), parallelCableMask());

    // Released over empty panel or an output jack, a fresh cable writes nothing.
    GestureCounter after (processor);
    carry (outputJack (delay1Module), { 1100.0f, 1120.0f });
    carry (outputJack (delay1Module), outputJack (delay2Module));
    EXPECT_EQ (after.totalBegins(), 0);
    EXPECT_TRUE (idle());
}

TEST_F (CableFixture, RefusedCablesChangeNothingAndShowTheNotice)
{
    CableMask mask;
    mask[inputNode] = bit (delay1Module);
    mask[delay1Module] = bit (delay2Module);
    mask[delay2Module] = bit (outputBit);
    useMask (mask);

    struct RefusedCase
    {
        int source, destination;
    };
    for (const auto& c : { RefusedCase { delay2Module, delay1Module }, // a loop
                           RefusedCase { reverbModule, reverbModule }, // a module into itself
                           RefusedCase { inputNode, outputBit } })     // straight through
    {
        clearNotice();
        const auto before = takeParameterValues();
        carry (outputJack (c.source), inputJack (c.destination));
        EXPECT_TRUE (noticeShown()) << c.source << " -> " << c.destination;
        EXPECT_EQ (takeParameterValues(), before);
        EXPECT_TRUE (idle());
        EXPECT_GT (editor->noticeExpiryMs, juce::Time::getMillisecondCounterHiRes() + 3000.0);
    }
}

TEST_F (CableFixture, ALiftedCableMovesChangesSourceOrComesOut)
{
    CableMask mask;
    mask[inputNode] = bit (filterModule);
    mask[filterModule] = bit (reverbModule);
    mask[reverbModule] = bit (outputBit);
    useMask (mask);

    // Pressed on an input with one cable: lifted, drawn loose, nothing written yet.
    GestureCounter gestures (processor);
    press (inputJack (reverbModule));
    EXPECT_EQ (editor->cableDragSource, filterModule);
    EXPECT_EQ (editor->liftedCableSource, filterModule);
    EXPECT_EQ (editor->liftedCableDestination, reverbModule);
    EXPECT_EQ (gestures.totalBegins(), 0);

    // ... and dropped on another input: it moves there.
    drag (inputJack (doublingModule));
    release (inputJack (doublingModule));
    auto moved = mask;
    moved[filterModule] = bit (doublingModule);
    EXPECT_EQ (editor->currentCableMask(), moved);

    // Dropped on an output jack: the same input, a new source.
    carry (inputJack (doublingModule), outputJack (distortionModule));
    auto resourced = moved;
    resourced[filterModule] = 0;
    resourced[distortionModule] = bit (doublingModule);
    EXPECT_EQ (editor->currentCableMask(), resourced);

    // Released away from every jack: out, when more than 5 px from the press.
    const auto doubling = inputJack (doublingModule);
    press (doubling);
    release (doubling + juce::Point<float> (4.0f, 3.0f)); // 5 px: stays
    EXPECT_EQ (editor->currentCableMask(), resourced);
    carry (doubling, doubling + juce::Point<float> (60.0f, 60.0f));
    auto pulled = resourced;
    pulled[distortionModule] = 0;
    EXPECT_EQ (editor->currentCableMask(), pulled);
    EXPECT_TRUE (idle());

    // A lifted cable that would close a loop springs back, with the notice.
    useMask (mask);
    clearNotice();
    carry (inputJack (reverbModule), outputJack (reverbModule));
    EXPECT_TRUE (noticeShown());
    EXPECT_EQ (editor->currentCableMask(), mask);
}

TEST_F (CableFixture, PressAndReleaseOnAFedInputMakesTheRoutingCustom)
{
    setPlain ("patch", 0.0f); // parallel
    const auto reverb = inputJack (reverbModule);
    click (reverb);
    EXPECT_EQ (plain ("patch"), 5.0f);
    EXPECT_EQ (editor->currentCableMask(), parallelCableMask());
    EXPECT_EQ (editor->presetLabel, "Custom Patch");
}

TEST_F (CableFixture, AnEmptyInputPullsACableToAnOutput)
{
    CableMask mask;
    mask[inputNode] = bit (delay1Module);
    mask[delay1Module] = bit (outputBit);
    useMask (mask);

    press (inputJack (reverbModule));
    EXPECT_EQ (editor->pendingInputJack, reverbModule);
    EXPECT_EQ (editor->cableDragSource, -1);
    drag (outputJack (delay1Module));
    release (outputJack (delay1Module));
    auto expected = mask;
    expected[delay1Module] = static_cast<uint8_t> (expected[delay1Module] | bit (reverbModule));
    EXPECT_EQ (editor->currentCableMask(), expected);

    // Released anywhere else: nothing, and the pull ends.
    GestureCounter gestures (processor);
    carry (inputJack (doublingModule), { 900.0f, 700.0f });
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_TRUE (idle());
}

TEST_F (CableFixture, AnInputWithSeveralCablesOffersItsSources)
{
    useMask (parallelCableMask()); // the output is fed by the four send modules
    press (inputJack (outputBit));
    const auto arrow = juce::String::fromUTF8 (" \xe2\x86\x92 input");
    juce::StringArray expectedItems;
    for (const char* source : { "Delay 1", "Delay 2", "Reverb", "Doubler" })
        expectedItems.add (source + arrow);
    EXPECT_EQ (shownMenu(), expectedItems);
    release (inputJack (outputBit));
    EXPECT_TRUE (idle()); // nothing is carried until a choice

    // The IDs are the source nodes + 1; the choice is carried with no button held.
    chooseMenuItem ("Reverb" + arrow);
    EXPECT_EQ (editor->cableDragSource, reverbModule);
    EXPECT_EQ (editor->liftedCableSource, reverbModule);
    EXPECT_EQ (editor->liftedCableDestination, outputBit);
    editor->mouseMove (event ({ 1500.0f, 1150.0f }, {}));
    EXPECT_EQ (editor->mousePosition, juce::Point<float> (1500.0f, 1150.0f));

    // The next press on an input jack plugs it in there.
    press (inputJack (doublingModule));
    auto expected = parallelCableMask();
    expected[reverbModule] = bit (doublingModule);
    EXPECT_EQ (editor->currentCableMask(), expected);
    EXPECT_TRUE (idle());

    // The input of the filter is fed by one cable only: no menu for it. A press that reaches the
    // jacks elsewhere drops a chosen cable without writing.
    useMask (parallelCableMask());
    press (inputJack (outputBit));
    chooseMenuItem ("Delay 1" + arrow);
    GestureCounter gestures (processor);
    press ({ 1100.0f, 1120.0f });
    release ({ 1100.0f, 1120.0f });
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_TRUE (idle());

    // An ID that names no source carries nothing, so no later release reads past the mask.
    for (const int id : { 0, 8, -1, 1000 })
    {
        editor->cableSourceMenuHandler (outputBit, id);
        EXPECT_TRUE (idle()) << id;
    }
}

TEST_F (CableFixture, ClearAllCablesAndClearPatching)
{
    useMask (parallelCableMask());
    press (outputJack (distortionModule) + juce::Point<float> (30.0f, 20.0f), right); // within 40 px
    EXPECT_EQ (shownMenu(), juce::StringArray ({ "Clear all cables" }));
    chooseMenuItem ("Clear all cables");
    auto expected = parallelCableMask();
    expected[distortionModule] = 0;
    EXPECT_EQ (editor->currentCableMask(), expected);

    press (inputJack (outputBit), right);
    chooseMenuItem ("Clear all cables");
    for (int source = 0; source < 8; ++source)
        expected[source] = static_cast<uint8_t> (expected[source] & ~bit (outputBit));
    EXPECT_EQ (editor->currentCableMask(), expected);

    // A jack without cables still writes the routing (and so makes it custom).
    setPlain ("patch", 0.0f);
    GestureCounter gestures (processor);
    editor->jackMenuHandler (inputNode, true, 1);
    EXPECT_EQ (gestures.totalBegins(), 8);

    // CLEAR PATCHING: no cable at all, and the label says so.
    editor->cableDragSource = 2;
    click ({ 1800.0f, 1010.0f });
    EXPECT_EQ (editor->currentCableMask(), CableMask {});
    EXPECT_EQ (editor->presetLabel, "Empty Patch");
    EXPECT_TRUE (idle());
}

TEST_F (CableFixture, EscapeDropsACarriedCableWithoutWriting)
{
    useMask (parallelCableMask());
    GestureCounter gestures (processor);
    press (inputJack (filterModule));
    EXPECT_EQ (editor->liftedCableDestination, filterModule);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (idle());
    release (inputJack (filterModule));
    EXPECT_EQ (gestures.totalBegins(), 0);
}

TEST_F (CableFixture, CaptionNamesTheRouting)
{
    struct CaptionCase
    {
        int patch;
        const char* caption;
    };
    const CaptionCase cases[] = { { 0, "PARALLEL ROUTING" }, { 1, "CUSTOM ROUTING" }, { 2, "CUSTOM ROUTING" },
                                  { 3, "CUSTOM ROUTING" },   { 4, "CUSTOM ROUTING" }, { 6, "CUSTOM ROUTING" } };
    for (const auto& c : cases)
    {
        setPlain ("patch", static_cast<float> (c.patch));
        EXPECT_EQ (editor->routingCaption(), c.caption) << c.patch;
    }
    useMask (CableMask {});
    EXPECT_EQ (editor->routingCaption(), "NO CABLES");
    useMask (serialCableMask());
    EXPECT_EQ (editor->routingCaption(), "SERIAL ROUTING");
    useMask (parallelCableMask());
    EXPECT_EQ (editor->routingCaption(), "PARALLEL ROUTING");
}

TEST_F (CableFixture, CablesAreDrawnFromTheirImagesOnlyAwayFromTheArt)
{
    if (! editor->noCablesImage.isValid())
        GTEST_SKIP() << "built without the panel art";

    // The parallel routing is the art: nothing is drawn and no cable image is decoded.
    useMask (parallelCableMask());
    const auto parallel = paint();
    EXPECT_TRUE (editor->cableImages.empty());

    // Picking one up replaces the band with the bare bay and draws every cable from its image.
    press (outputJack (delay1Module));
    drag ({ 1400.0f, 1150.0f });
    const auto carrying = paint();
    EXPECT_EQ (editor->cableImages.size(), 10u);
    // The loose cable rises into the pointer: its body, or the highlight along its middle.
    const auto loose = carrying.getPixelAt (1400, 1144).getARGB() & 0xffffffu;
    EXPECT_TRUE (loose == 0xb48e5fu || loose == 0xe7d4a8u) << std::hex << loose;
    EXPECT_NE (parallel.getPixelAt (1400, 1144), carrying.getPixelAt (1400, 1144));
    release ({ 1400.0f, 1150.0f });

    // With MIRELUNE_EDITOR_PNG set, a custom routing with a cable being carried is written beside it.
    CableMask custom;
    custom[inputNode] = bit (distortionModule);
    custom[distortionModule] = bit (delay2Module) | bit (reverbModule);
    custom[delay2Module] = bit (outputBit);
    custom[reverbModule] = bit (doublingModule);
    custom[doublingModule] = bit (outputBit);
    useMask (custom);
    press (inputJack (doublingModule)); // lifted: drawn loose, left out of the cable art
    drag ({ 1600.0f, 1120.0f });
    const auto lifted = paint (1320, 888);
    release ({ 1600.0f, 1120.0f }); // pulled out
    EXPECT_FALSE (editor->currentCableMask().hasCable (reverbModule, doublingModule));

    const auto path = juce::SystemStats::getEnvironmentVariable ("MIRELUNE_EDITOR_PNG", {});
    if (path.isEmpty())
        return;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto out = file.getSiblingFile (file.getFileNameWithoutExtension() + "-cables.png");
    out.deleteFile();
    juce::FileOutputStream stream (out);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (lifted, stream));
}
