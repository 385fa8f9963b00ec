// The editor in a real window on the X server, inside a window of a stand-in host that closes on
// Escape, reached by a real pointer and keyboard.
#include "desktop/MessageThread.h"
#include "desktop/PanelPoints.h"
#include "desktop/ScreenInput.h"
#include "editor/HardwareEditor.h"
#include "helpers/ScopedVariable.h"
#include "processor/MireluneProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <unistd.h>

namespace
{
// A host's window that closes on Escape, as many plug-in windows do. It sees a key only when the
// plug-in's window has not taken it.
struct HostWindow : juce::Component
{
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (! key.isKeyCode (juce::KeyPress::escapeKey))
            return false;
        closedByEscape = true;
        setVisible (false);
        return true;
    }

    bool closedByEscape = false;
};

void pause (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }

struct EditorInAHostWindow : ::testing::Test
{
    void SetUp() override
    {
        if (! screen.available())
            GTEST_SKIP() << "no X server with the XTEST extension";

        onMessageThread (
            [this]
            {
                processor = std::make_unique<MireluneProcessor>();
                editor = std::make_unique<HardwareEditor> (*processor);
                window = std::make_unique<HostWindow>();
                window->setSize (editor->getWidth(), editor->getHeight());
                window->addAndMakeVisible (*editor);
                window->addToDesktop (0);
                window->setTopLeftPosition (40, 30);
                window->setVisible (true);
            });
        ASSERT_TRUE (eventually ([this] { return window->isShowing(); }));
        pause (300);
        // Keys go where the pointer is.
        screen.moveTo (onScreen ({ 1100.0f, 700.0f }));
    }

    void TearDown() override
    {
        onMessageThread (
            [this]
            {
                editor.reset();
                window.reset();
                processor.reset();
            });
    }

    // Where a point of the panel's design space lies on screen.
    juce::Point<int> onScreen (juce::Point<float> design)
    {
        return onMessageThread ([&] { return editor->localPointToGlobal (editor->designToComponent (design)).roundToInt(); });
    }

    void click (juce::Point<float> design)
    {
        screen.moveTo (onScreen (design));
        screen.button (true);
        screen.button (false);
    }

    float plain (const char* id)
    {
        return onMessageThread ([&] { return processor->parameters.getRawParameterValue (id)->load(); });
    }

    bool windowOpen()
    {
        return onMessageThread ([this] { return window->isVisible() && ! window->closedByEscape; });
    }

    ScreenInput screen { [] { pause (60); } };
    std::unique_ptr<MireluneProcessor> processor;
    std::unique_ptr<HardwareEditor> editor;
    std::unique_ptr<HostWindow> window;
};

const auto reverbOutput = panelPoints::jack (2, true);
const auto doublingInput = panelPoints::jack (5, false);
const auto mixDial = panelPoints::dial ("mix");
const auto presetName = panelPoints::centreOf (panel::presetNameButton);
} // namespace

// An Escape with nothing to cancel is the host's: its window closes with the editor in it.
TEST_F (EditorInAHostWindow, EscapeWithNothingToCancelReachesTheHost)
{
    screen.key (XK_Escape);
    EXPECT_TRUE (eventually ([this] { return window->closedByEscape; }));
    EXPECT_FALSE (windowOpen());
}

// An Escape that cancels something stays with the editor, and the host's window stays open.
TEST_F (EditorInAHostWindow, EscapeThatCancelsSomethingStaysWithTheEditor)
{
    // A cable carried part of the way from the reverb's output to the doubler's input.
    screen.moveTo (onScreen (reverbOutput));
    screen.button (true);
    for (int step = 1; step <= 3; ++step)
        screen.moveTo (onScreen (reverbOutput + (doublingInput - reverbOutput) * static_cast<float> (step) / 6.0f));
    ASSERT_TRUE (eventually ([this] { return editor->cableDragSource >= 0; }));
    screen.key (XK_Escape);
    EXPECT_TRUE (eventually ([this] { return editor->cableDragSource < 0; }));
    screen.moveTo (onScreen (doublingInput));
    screen.button (false);
    pause (200);
    EXPECT_EQ (plain ("patch"), 0.0f) << "the dropped cable was plugged in";
    EXPECT_TRUE (windowOpen());

    // A dial held: its gesture ends.
    screen.moveTo (onScreen (mixDial));
    screen.button (true);
    ASSERT_TRUE (eventually ([this] { return editor->activeDial >= 0; }));
    screen.key (XK_Escape);
    EXPECT_TRUE (eventually ([this] { return editor->activeDial < 0; }));
    screen.button (false);
    EXPECT_TRUE (windowOpen());

    // The preset library open: it closes.
    click (presetName);
    ASSERT_TRUE (eventually ([this] { return editor->menu.isVisible(); }));
    screen.moveTo (onScreen ({ 200.0f, 1400.0f }));
    screen.key (XK_Escape);
    EXPECT_TRUE (eventually ([this] { return ! editor->menu.isVisible(); }));
    pause (200);
    EXPECT_TRUE (windowOpen());

    // Now there is nothing left to cancel.
    screen.key (XK_Escape);
    EXPECT_TRUE (eventually ([this] { return window->closedByEscape; }));
}

// Where no dialog program is installed JUCE shows its own dialog, which returns a name of spaces
// as typed: nothing is saved and the panel says why.
TEST_F (EditorInAHostWindow, JuceDialogWithANameOfSpacesSavesNothing)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("mirelune-desktop-" + juce::String (getpid()));
    ASSERT_TRUE (home.getChildFile ("bin").createDirectory());
    const auto presets = home.getChildFile (".config/Quorvane/Mirelune/Presets");
    std::optional<ScopedVariable> scopedHome, noDialogPrograms;
    onMessageThread (
        [&]
        {
            scopedHome.emplace ("HOME", home.getFullPathName());
            noDialogPrograms.emplace ("PATH", home.getChildFile ("bin").getFullPathName());
            editor->presetLabel = "Before";
            editor->lastShownProgram = processor->currentProgram;
            editor->choosePresetFile (true);
        });

    const auto findDialog = []
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
                return dialog;
        return static_cast<juce::FileChooserDialogBox*> (nullptr);
    };
    // The dialog's name field and its Save button, on screen.
    const auto childOf = [] (juce::Component& root, auto predicate)
    {
        juce::Component* found = nullptr;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (found == nullptr && predicate (*child))
                    found = child;
                visit (*child);
            }
        };
        visit (root);
        return found;
    };
    ASSERT_TRUE (eventually ([&] { return findDialog() != nullptr && findDialog()->isShowing(); }));
    pause (300);
    const auto nameField = onMessageThread (
        [&]
        {
            auto* browser = childOf (*findDialog(), [] (juce::Component& c)
                                     { return dynamic_cast<juce::FileBrowserComponent*> (&c) != nullptr; });
            auto* field = browser == nullptr ? nullptr
                                             : childOf (*browser, [browser] (juce::Component& c)
                                                        { return dynamic_cast<juce::TextEditor*> (&c) != nullptr
                                                                 && c.getParentComponent() == browser; });
            return field == nullptr ? juce::Rectangle<int>() : field->getScreenBounds();
        });
    const auto saveButton = onMessageThread (
        [&]
        {
            auto* button = childOf (*findDialog(), [] (juce::Component& c)
                                    {
                                        auto* b = dynamic_cast<juce::TextButton*> (&c);
                                        return b != nullptr && b->getButtonText() == "Save";
                                    });
            return button == nullptr ? juce::Rectangle<int>() : button->getScreenBounds();
        });
    ASSERT_FALSE (nameField.isEmpty());
    ASSERT_FALSE (saveButton.isEmpty());

    // Three spaces typed into the name field, then Save.
    screen.moveTo (nameField.getCentre());
    screen.button (true);
    screen.button (false);
    for (int i = 0; i < 3; ++i)
        screen.key (XK_space);
    screen.moveTo (saveButton.getCentre());
    screen.button (true);
    screen.button (false);

    EXPECT_TRUE (eventually ([this] { return editor->noticeExpiryMs > 0.0; }));
    EXPECT_EQ (onMessageThread ([this] { return editor->noticeText; }), "Preset not saved: type a name for it.");
    EXPECT_EQ (onMessageThread ([this] { return editor->presetLabel; }), "Before");
    EXPECT_TRUE (presets.isDirectory());
    EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (presets.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    onMessageThread (
        [&]
        {
            if (auto* dialog = findDialog())
                dialog->exitModalState (0);
            noDialogPrograms.reset();
            scopedHome.reset();
        });
    home.deleteRecursively();
}
