/*
 * Checks how the editor names, lists, saves and loads preset files, and what it leaves untouched
 * when one of these goes wrong. The name table runs on every platform; the rest needs POSIX calls
 * and a HOME of its own, and is left out on Windows. The fixture, built afresh for each test,
 * points HOME at a temporary folder, and a derived one puts a fake dialog program on PATH. The
 * tests typically bring the processor into a known odd state, act through presetFileChosen or
 * presetMenuHandler, and then compare file bytes, parameter snapshot, label and notice. HOME,
 * PATH, the file size limit and signal handlers belong to the whole process, so these tests cannot
 * share one process on parallel threads.
 */
#include "editor/HardwareEditor.h"
#include "helpers/EditorTestSupport.h"
#include "helpers/MouseEvents.h"
#include "helpers/ProcessorTestSupport.h"
#include "helpers/RenameFault.h"
#include "helpers/ScopedVariable.h"
#include "platform/ApplicationData.h"
#include "processor/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The name is the last path component minus its last extension: "two.dots.mirelune" loses one
// suffix and stays "two.dots". A dot in a folder name ("a.b") must not be taken for an extension,
// and a leading dot starts a name, so ".hidden" comes back whole. An empty path gives an empty
// name.
TEST (PresetNames, NameIsTheFileNameWithoutItsExtension)
{
    struct NameCase
    {
        const char* path;
        const char* name;
    };
    // On Windows both slashes separate, so a path that mixes them still ends in "Mixed". The rows
    // after the #endif use forward slashes or none and must hold on each platform.
    const NameCase cases[] = {
#if JUCE_WINDOWS
        { "C:\\Users\\a\\Presets\\Warm Bed.mirelune", "Warm Bed" },
        { "C:\\Users/a\\Mixed.mirelune", "Mixed" },
#else
        // A backslash is part of a name here.
        { "/home/a/Presets/AC\\DC.mirelune", "AC\\DC" },
        { "C:\\Users\\a\\Warm Bed.mirelune", "C:\\Users\\a\\Warm Bed" },
#endif
        { "/home/a/Presets/Warm Bed.mirelune", "Warm Bed" },
        { "/home/a/two.dots.mirelune", "two.dots" },
        { "/home/a.b/NoExtension", "NoExtension" },
        { "/home/a/.hidden", ".hidden" },
        { "Plain", "Plain" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HardwareEditor::presetNameFromPath (c.path), juce::String (c.name)) << c.path;
}

// Everything below changes HOME, which is how JUCE finds the application-data folder here.
#if ! JUCE_WINDOWS

namespace
{
struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;
};

// The fields are copied out, so the list stays usable once the menu passed in is gone; callers
// hand over the result of buildPresetMenu directly.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    // This iterator does not descend into submenus, but it does stop at separators and headings. A
    // menu size of 27 in the tests therefore also says that no such extra entries are there.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isTicked });
    return items;
}

// The result of the read is dropped on purpose of comparison: a file that cannot be opened gives
// an empty block, which then differs from any real content. Links are followed, so the bytes are
// those of the file at the end of the chain.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Both notices are compared as whole strings, so a change of their wording in the editor has to be
// made here too.
const juce::String notSavedNotice ("Preset not saved: the file could not be written.");
const juce::String noNameNotice ("Preset not saved: type a name for it.");

// An editor over a fresh processor, with HOME in a temporary folder that goes with the test.
struct PresetLibraryTest : EditorFixture
{
    PresetLibraryTest() { home.createDirectory(); }
    // This body runs before the members and the base fixture are destroyed, so HOME still names
    // the folder while it is removed. Links inside it are removed as links; what they lead to is
    // not followed.
    ~PresetLibraryTest() override { home.deleteRecursively(); }

    // Where JUCE puts the application data under this HOME.
    juce::File presets() const { return home.getChildFile (".config/Quorvane/Mirelune/Presets"); }

    // Makes the folder on demand, so a test can delete the whole folder and call this straight
    // away. A failed write is reported but does not stop the test, and the file is returned either
    // way. For empty content the name must be unused, because create leaves an existing file as it
    // is.
    juce::File writePreset (const juce::String& fileName, const juce::MemoryBlock& content) const
    {
        presets().createDirectory();
        const auto file = presets().getChildFile (fileName);
        // replaceWithData would delete the file for no bytes.
        EXPECT_TRUE (content.isEmpty() ? file.create().wasOk()
                                       : file.replaceWithData (content.getData(), content.getSize()))
            << fileName;
        return file;
    }

    // Every file in the preset folder, hidden ones included.
    juce::StringArray presetFileNames() const
    {
        juce::StringArray names;
        for (const auto& file : presets().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());
        // Directory order is arbitrary, so the names are sorted before they are compared. The sort
        // is case-sensitive: capitals come first, as in "Bright.mirelune" before "notes.txt", and
        // expected lists must be in the same order.
        names.sort (false);
        return names;
    }

    // The argument type that presetFileChosen takes: a weak pointer to any component, which turns
    // null when the component is deleted while a dialog is still open.
    juce::Component::SafePointer<juce::Component> safeEditor() { return editor.get(); }

    // The notice on the panel, if one is shown, which then goes.
    juce::String takeNotice()
    {
        // The expiry time decides whether a notice counts as shown; a text left over with an
        // expiry of 0 does not. Both are cleared, so the next call reports a notice only if a new
        // one was set in between.
        const auto shown = editor->noticeExpiryMs > 0.0 ? editor->noticeText : juce::String();
        editor->noticeText = {};
        editor->noticeExpiryMs = 0.0;
        return shown;
    }

    // A state that differs from the defaults, and a label of its own.
    void moveAwayFromDefaults()
    {
        setPlain ("mix", 37.0f);
        setPlain ("decay", 7.5f);
        setPlain ("on4", 1.0f);
        // The field is written directly because setCurrentProgram would load program 6 over the
        // three values just set. Later checks read "Before" and 6 as the marks of an editor that a
        // failed or cancelled action has not touched.
        processor.currentProgram = 6;
        editor->presetLabel = "Before";
        editor->lastShownProgram = 6;
    }

    // Every parameter at its default but for the given plain values.
    void expectDefaultsExcept (const std::map<juce::String, float>& changed)
    {
        // The loop goes over the parameters, not over the map, so ids in the map must be spelled
        // exactly as the processor spells them; an entry that matches no parameter has no effect.
        // Values are plain ones, such as 25 for "amount0", not the normalised 0 to 1.
        for (int i = 0; i < processor.getParameters().size(); ++i)
        {
            const auto id = parameterIdAt (processor, i);
            const auto it = changed.find (id);
            EXPECT_FLOAT_EQ (plainValue (processor, id),
                             it != changed.end() ? it->second : plainDefault (processor, id))
                << id;
        }
    }

    // The process id and a random number keep test processes that run side by side out of each
    // other's folders. Members are initialised in the order of declaration, so home must stay
    // ahead of scopedHome, and of the derived fixture's members that build on its path.
    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("mirelune-home-" + juce::String (getpid()) + "-"
                                               + juce::String::toHexString (juce::Random().nextInt64()));
    const ScopedVariable scopedHome { "HOME", home.getFullPathName() };
};

// What INIT leaves changed from the defaults: all six modules on, and the cables given.
std::map<juce::String, float> allOnWithCables (const CableMask& mask)
{
    // Fourteen entries in all: six switches, seven edges and the patch number. They match the
    // fourteen gestures that NewInitResetsToSixModulesOnParallelCables counts, so a change of the
    // routing parameters touches both places.
    std::map<juce::String, float> values;
    for (int i = 0; i < 6; ++i)
        values["on" + juce::String (i)] = 1.0f;
    for (int k = 0; k < 7; ++k)
        values["edge" + juce::String (k)] = mask[k];
    values["patch"] = static_cast<float> (customCablesPatch);
    return values;
}
} // namespace

//==============================================================================
TEST_F (PresetLibraryTest, PresetFolderLiesInTheApplicationDataFolder)
{
    // The base fixture is built before HOME changes, so both functions have to read HOME when they
    // are called. A path remembered from an earlier call would lead to the real user's folder.
    EXPECT_EQ (platform::applicationDataFolder(), home.getChildFile (".config"));
    EXPECT_EQ (HardwareEditor::presetFolder(), presets());
}

// Checks where each dialog starts, first with a usable preset folder and then with a regular file
// in its place.
TEST_F (PresetLibraryTest, DialogsOpenInsideThePresetFolderWithNoName)
{
    const auto load = HardwareEditor::preparePresetDialog (false);
    EXPECT_EQ (load.title, "Load Mirelune preset");
    EXPECT_EQ (load.flags, 5);
    EXPECT_TRUE (presets().isDirectory()); // made for the first load as well
    EXPECT_EQ (load.initialLocation, presets());

    const auto save = HardwareEditor::preparePresetDialog (true);
    EXPECT_EQ (save.title, "Save Mirelune preset");
    EXPECT_EQ (save.flags, 134);
    // The folder's path and a separator: the dialog's name field starts empty.
    EXPECT_EQ (save.initialLocation.getFullPathName(), presets().getFullPathName() + "/");
    EXPECT_TRUE (save.initialLocation.getFileName().isEmpty());
    EXPECT_TRUE (save.initialLocation.isDirectory());

    // Something else where the folder should be counts as no folder: the home folder instead.
    presets().deleteRecursively();
    // Deleting the folder leaves its parent in place, so a regular file can take over the name.
    // From here on presetFolder must answer with an empty File.
    presets().replaceWithText ("not a folder");
    EXPECT_EQ (HardwareEditor::presetFolder(), juce::File());
    EXPECT_EQ (HardwareEditor::preparePresetDialog (false).initialLocation, home);
    EXPECT_EQ (HardwareEditor::preparePresetDialog (true).initialLocation.getFullPathName(),
               home.getFullPathName() + "/");
    EXPECT_EQ (itemsOf (editor->buildPresetMenu()).size(), 27u);
    // Neither the two dialog preparations nor the menu may clear the file away to make room for
    // the folder.
    EXPECT_TRUE (presets().existsAsFile());
}

// The dialogs as JUCE runs them on Linux, through a stand-in for zenity on PATH that notes where it
// was started and what it was asked, and answers with the name that a user typed in
// (ZENITY_SAVE_NAME when saving).
struct ZenityDialogTest : PresetLibraryTest
{
    // These checks sit in SetUp and not in a constructor because a fatal assertion returns from
    // its function, which a constructor does not allow. If one fails, the test body is not run.
    void SetUp() override
    {
        ASSERT_TRUE (bin.createDirectory());
        const auto zenity = bin.getChildFile ("zenity");
        // A version query is answered before anything is noted, so it leaves no entry in the call
        // record. Every other call appends its working folder, one argument per line and a closing
        // "---". The answers are built from pwd, so they point into the preset folder only if the
        // dialog was started there. The default "Typed" is used when ZENITY_SAVE_NAME is unset or
        // empty, but not when it holds spaces.
        const char* const standIn = "#!/bin/sh\n"
                                    "[ \"$1\" = --version ] && { echo 3.44.0; exit 0; }\n"
                                    "{ pwd; for a in \"$@\"; do echo \"$a\"; done; echo ---; } >> \"$ZENITY_CALLS\"\n"
                                    "case \"$*\" in\n"
                                    "    *--save*) echo \"$(pwd)/${ZENITY_SAVE_NAME:-Typed}\" ;;\n"
                                    "    *) echo \"$(pwd)/Typed.mirelune\" ;;\n"
                                    "esac\n";
        // The explicit line ending matters: JUCE would otherwise write a carriage return at the
        // end of each line, and the system would look for an interpreter whose name ends in one.
        ASSERT_TRUE (zenity.replaceWithText (standIn, false, false, "\n"));
        ASSERT_TRUE (zenity.setExecutePermission (true));
    }

    // Steps of a user at the host, in one run of the message loop: each starts when the one before
    // it is done, or gives up after twenty seconds. JUCE's loop runs only once in a process (ctest
    // gives each test one of its own).
    struct Step
    {
        std::function<void()> action;
        // Polled from the timer after the action has returned, because a dialog answers later
        // through the message loop and not within the call that opens it.
        std::function<bool()> done;
    };
    static void runSteps (const std::vector<Step>& steps)
    {
        // One timer drives all steps. The first tick runs step 0 without waiting; each later tick
        // returns until the step before is done or its time is up, and then starts the next one.
        // Once next equals the number of steps, the last one has been waited for as well and the
        // loop is stopped. An empty list stops at the first tick.
        struct Script : juce::Timer
        {
            void timerCallback() override
            {
                if (next > 0 && ! (*steps)[next - 1].done() && juce::Time::getMillisecondCounterHiRes() < giveUpMs)
                    return;
                if (next == steps->size())
                {
                    stopTimer();
                    juce::MessageManager::getInstance()->stopDispatchLoop();
                    return;
                }
                // Each step gets its own twenty seconds, so three steps end after about a minute
                // at worst. Running out of time is not reported here: the script moves on, and the
                // expectations of the test show what did not happen.
                giveUpMs = juce::Time::getMillisecondCounterHiRes() + 20000.0;
                (*steps)[next++].action();
            }
            const std::vector<Step>* steps = nullptr;
            size_t next = 0;
            double giveUpMs = 0.0;
        } script;
        // A plain pointer is enough, since runDispatchLoop does not return before the script has
        // stopped it, and the caller's list lives until then.
        script.steps = &steps;
        script.startTimer (20);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    const juce::File bin = home.getChildFile ("bin");
    const juce::File calls = home.getChildFile ("zenity-calls");
    // The fake program's folder comes first, so it is found ahead of an installed zenity. The rest
    // of PATH stays, because other programs must still be found.
    const ScopedVariable path { "PATH", bin.getFullPathName() + ":" + juce::String (std::getenv ("PATH")) };
    const ScopedVariable record { "ZENITY_CALLS", calls.getFullPathName() };
};

TEST_F (ZenityDialogTest, DialogsStartInsideTheFolderAndTheirAnswerIsUsed)
{
    moveAwayFromDefaults();
    const auto saved = takeSnapshot (processor);

    // Save, go elsewhere, load; then save under a name of spaces, which zenity answers with the
    // folder and the name and JUCE trims to the preset folder itself. The dialog starts its helper
    // in the preset folder; the host's own working folder is the same before, while each dialog is
    // open and after.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // If the process already ran inside the preset folder, the recorded folders could not show
    // that only the helper starts there.
    ASSERT_NE (workingFolder, presets());
    std::vector<juce::File> workingFolders;
    const auto noteWorkingFolder = [&] { workingFolders.push_back (juce::File::getCurrentWorkingDirectory()); };
    // Serves both the save and the load. That works because the second step sets the label to
    // "Elsewhere" before it opens its dialog, so the condition is false again until the loaded
    // file has set it back to "Typed".
    const auto answered = [this] { return editor->presetLabel == "Typed"; };
    juce::StringArray filesAfterLoading;
    runSteps ({ { [&]
                  {
                      editor->choosePresetFile (true);
                      noteWorkingFolder();
                  },
                  answered },
                { [&]
                  {
                      noteWorkingFolder();
                      processor.setCurrentProgram (12);
                      editor->presetLabel = "Elsewhere";
                      editor->choosePresetFile (false);
                      noteWorkingFolder();
                  },
                  answered },
                { [&]
                  {
                      // Checked inside the third step, since this is the moment after the load and
                      // before the next dialog; after runSteps the results of the two could no
                      // longer be told apart.
                      EXPECT_EQ (takeSnapshot (processor), saved);
                      filesAfterLoading = presetFileNames();
                      // Set before the dialog opens, because a child process receives a copy of
                      // the environment when it starts.
                      setenv ("ZENITY_SAVE_NAME", "   ", 1);
                      editor->choosePresetFile (true);
                      noteWorkingFolder();
                  },
                  [this] { return editor->noticeExpiryMs > 0.0; } } });
    unsetenv ("ZENITY_SAVE_NAME");
    noteWorkingFolder();
    // Five notes: one in the first step, two around the load in the second, one in the third and
    // one after the loop. All must equal the folder in which the test began.
    EXPECT_EQ (workingFolders, std::vector<juce::File> (5, workingFolder));

    EXPECT_EQ (filesAfterLoading, juce::StringArray ("Typed.mirelune"));
    EXPECT_EQ (presetFileNames(), juce::StringArray ("Typed.mirelune"));
    // If the trimmed answer were taken for a preset name, a file would turn up beside the preset
    // folder. A count of 1 leaves room for the folder alone.
    EXPECT_EQ (presets().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (takeNotice(), noNameNotice);
    EXPECT_EQ (editor->presetLabel, "Typed");

    // Each call as noted: the working folder, then the arguments, then "---".
    juce::StringArray lines;
    lines.addLines (calls.loadFileAsString().trimEnd());
    // Starts with one open list, and each "---" opens another. Three calls thus give four lists,
    // the last of them empty, which is why it is dropped before the count. Without a call record
    // the count is 0 and the assertion stops the test before it indexes anything.
    std::vector<juce::StringArray> dialogs (1);
    for (const auto& line : lines)
        if (line == "---")
            dialogs.emplace_back();
        else
            dialogs.back().add (line);
    dialogs.pop_back();
    ASSERT_EQ (dialogs.size(), 3u) << lines.joinIntoString ("\n");
    for (size_t call = 0; call < 3; ++call)
    {
        const auto& dialog = dialogs[call];
        // Follows the order of the steps: save, load, save.
        const bool saving = call != 1;
        EXPECT_EQ (dialog[0], presets().getFullPathName()) << call;
        EXPECT_EQ (dialog.contains ("--save"), saving);
        // Nothing to save under; an open dialog may only be told to select a name that is not there.
        for (const auto& argument : dialog)
            if (argument.startsWith ("--filename="))
            {
                EXPECT_FALSE (saving) << argument;
                EXPECT_FALSE (presets().getChildFile (argument.fromFirstOccurrenceOf ("=", false, false)).exists())
                    << argument;
            }
    }
}

TEST_F (PresetLibraryTest, WithoutAnApplicationDataFolderThereIsNoPresetFolder)
{
    // A HOME that names no folder of the user's own: JUCE would then put its folder at the root.
    const juce::File atRoot[] = { juce::File ("/Quorvane"), juce::File ("/.config/Quorvane"), juce::File ("/.config") };
    // A machine may already have one of these folders, and a test run as root could really create
    // them. Recording what was there makes only a change count, and keeps the cleanup below away
    // from anything that this test did not bring about.
    bool existedBefore[3] = {};
    for (size_t i = 0; i < 3; ++i)
        existedBefore[i] = atRoot[i].exists();

    for (const char* homePath : { "", "/" })
    {
        const ScopedVariable noHome ("HOME", homePath);
        EXPECT_EQ (platform::applicationDataFolder(), juce::File()) << homePath;
        EXPECT_EQ (HardwareEditor::presetFolder(), juce::File()) << homePath;

        // JUCE is asked for its own answer instead of a path written here, since what it takes as
        // the home folder depends on the HOME under test.
        const auto userHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        EXPECT_EQ (HardwareEditor::preparePresetDialog (false).initialLocation, userHome) << homePath;
        // addTrailingSeparator adds nothing to a path that already ends in a separator, so a home
        // of "/" gives "/" and not "//".
        EXPECT_EQ (HardwareEditor::preparePresetDialog (true).initialLocation.getFullPathName(),
                   juce::File::addTrailingSeparator (userHome.getFullPathName()))
            << homePath;
        EXPECT_EQ (itemsOf (editor->buildPresetMenu()).size(), 27u) << homePath;
    }

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (atRoot[i].exists(), existedBefore[i]) << atRoot[i].getFullPathName();
        if (atRoot[i].exists() && ! existedBefore[i])
            atRoot[i].deleteRecursively(); // leave the machine as it was
    }
}

//==============================================================================
TEST_F (PresetLibraryTest, LibraryWithoutUserFilesHas27Items)
{
    // Set directly, so that exactly one program, number 7, should carry the tick. It is item 11 of
    // the menu, after the four actions, with id 8.
    processor.currentProgram = 7;
    struct FolderCase
    {
        const char* name;
        std::vector<const char*> files; // null: no preset folder at all
    };
    const FolderCase cases[] = {
        { "no folder", {} },
        { "empty folder", { nullptr } },
        { "other files only", { "notes.txt", "Bright.mirelune.bak" } },
    };
    for (const auto& c : cases)
    {
        presets().deleteRecursively();
        for (const char* name : c.files)
        {
            presets().createDirectory();
            if (name != nullptr)
                presets().getChildFile (name).replaceWithText ("x");
        }
        presets().getChildFile ("folder.mirelune").createDirectory();

        const auto items = itemsOf (editor->buildPresetMenu());
        ASSERT_EQ (items.size(), 27u) << c.name;
        EXPECT_TRUE (editor->userPresetFiles.isEmpty()) << c.name;

        // The ids are what presetMenuHandler receives. Actions start at 100 and user files at
        // 1000, so the three kinds of item can be told apart by number alone.
        const MenuItem actions[] = { { 100, "New / INIT", false },
                                     { 101, "Save preset...", false },
                                     { 102, "Load preset...", false },
                                     { 103, "Series / insert setup", false } };
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (items[i].id, actions[i].id) << c.name;
            EXPECT_EQ (items[i].text, actions[i].text) << c.name;
            EXPECT_FALSE (items[i].ticked) << c.name;
        }
        for (int p = 0; p < factoryProgramCount; ++p)
        {
            const auto& item = items[static_cast<size_t> (4 + p)];
            // Program ids are one higher than the program number, because a JUCE menu returns 0
            // when it is dismissed and an item with id 0 could not be told from that.
            EXPECT_EQ (item.id, p + 1) << c.name;
            EXPECT_EQ (item.text, juce::String (factoryProgramNames[p])) << c.name;
            EXPECT_EQ (item.ticked, p == 7) << c.name << " " << p;
        }
    }
}

TEST_F (PresetLibraryTest, UserFilesFollowSortedIgnoringCase)
{
    // Written out of order, so the expected order cannot simply come from the order of creation.
    for (const char* name : { "b.mirelune", "A.mirelune", "c.mirelune" })
        writePreset (name, writeState (processor));

    editor->showPresetMenu();
    EXPECT_TRUE (editor->menu.isVisible());
    EXPECT_TRUE (editor->menu.libraryLayout);
    // One button per item: the 27 that are there without user files, and three more. Buttons and
    // items share their positions, so button 27 + i belongs to user file i.
    ASSERT_EQ (editor->menu.buttons.size(), 30u);

    const auto items = itemsOf (editor->buildPresetMenu());
    ASSERT_EQ (items.size(), 30u);
    const MenuItem expected[] = { { 1000, "User / A", false },
                                  { 1001, "User / b", false },
                                  { 1002, "User / c", false } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (items[27 + i].id, expected[i].id);
        EXPECT_EQ (items[27 + i].text, expected[i].text);
        EXPECT_FALSE (items[27 + i].ticked);
        EXPECT_EQ (editor->menu.buttons[27 + i]->getButtonText(), expected[i].text);
    }
    // The list that buildPresetMenu fills along with the menu. Id 1000 + i refers to entry i, so
    // its order must be that of the items.
    ASSERT_EQ (editor->userPresetFiles.size(), 3);
    EXPECT_EQ (editor->userPresetFiles[0], presets().getChildFile ("A.mirelune"));
    EXPECT_EQ (editor->userPresetFiles[2], presets().getChildFile ("c.mirelune"));
}

//==============================================================================
TEST_F (PresetLibraryTest, NewInitResetsToSixModulesOnParallelCables)
{
    // Away from every default, but with the delay and filter parameters kept at theirs: the reset
    // must not mark their modules modern by changing them (a module on its legacy settings, as
    // after an old state). Their first write still reaches the listener, so it is done here.
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;
        const bool keep = id.startsWith ("delay") || id.startsWith ("filter");
        // A normalised value at least half the range from the default: a default of 0.3 gives 1,
        // one of 0.8 gives 0. Any parameter that the reset skips is then plainly visible.
        const float away = parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f;
        parameter->setValueNotifyingHost (keep ? parameter->getDefaultValue() : away);
    }
    processor.currentProgram = 9;
    // Cleared after the loop, because the parameter writes above can set these flags again. That
    // they are true at the end must be the doing of INIT.
    processor.delay1Modern = processor.delay2Modern = processor.filterModern = false;
    // A cable drag and a pending jack left half done. They hold values other than -1 so that the
    // reset of each one shows.
    editor->cableDragSource = editor->liftedCableSource = 2;
    editor->liftedCableDestination = 3;
    editor->pendingInputJack = 4;

    // Attached after the preparation, so the counts cover the menu action alone.
    GestureCounter gestures (processor);
    editor->presetMenuHandler (100);

    auto changed = allOnWithCables (parallelCableMask());
    expectDefaultsExcept (changed);
    EXPECT_EQ (editor->currentCableMask(), parallelCableMask());

    // The reset itself uses no gestures: only the six switches and the eight routing writes do.
    EXPECT_EQ (gestures.totalBegins(), 14);
    EXPECT_EQ (gestures.totalEnds(), 14);

    EXPECT_EQ (editor->presetLabel, "INIT");
    // INIT is not a program of its own: the processor keeps number 9, and lastShownProgram is
    // brought into line with it while the label says "INIT".
    EXPECT_EQ (processor.currentProgram, 9);
    EXPECT_EQ (editor->lastShownProgram, 9);
    EXPECT_TRUE (processor.delay1Modern.load());
    EXPECT_TRUE (processor.delay2Modern.load());
    EXPECT_TRUE (processor.filterModern.load());
    for (int state : { editor->cableDragSource, editor->liftedCableSource, editor->liftedCableDestination,
                       editor->pendingInputJack })
        EXPECT_EQ (state, -1);
}

TEST_F (PresetLibraryTest, SeriesInsertSetupCablesEverythingInSeries)
{
    moveAwayFromDefaults();
    GestureCounter gestures (processor);
    editor->presetMenuHandler (103);

    // Starts from what INIT leaves, but with the serial cables; the table then overrides single
    // entries.
    auto changed = allOnWithCables (serialCableMask());
    // One gesture each, after the serial cables; "on3" and "on4" were switched on by INIT first.
    struct Write
    {
        const char* id;
        float value;
        int gestures;
    };
    const Write writes[] = {
        { "insert0", 1.0f, 1 },  { "insert1", 1.0f, 1 },  { "insert2", 1.0f, 1 },        { "insert5", 1.0f, 1 },
        { "on3", 0.0f, 2 },      { "on4", 0.0f, 2 },      { "amount0", 25.0f, 1 },       { "amount1", 25.0f, 1 },
        { "amount2", 20.0f, 1 }, { "amount5", 35.0f, 1 }, { "delay1Division", 3.0f, 1 }, { "delay2Division", 4.0f, 1 },
        { "mix", 100.0f, 1 },
    };
    for (const auto& w : writes)
    {
        // Replaces the INIT entry where there is one: "on3" stands at 1 from allOnWithCables and
        // ends at 0, hence its two gestures. Parameters that INIT leaves at their default are
        // written once.
        changed[w.id] = w.value;
        EXPECT_EQ (gestures.begins[w.id], w.gestures) << w.id;
    }
    expectDefaultsExcept (changed);
    EXPECT_EQ (editor->currentCableMask(), serialCableMask());
    EXPECT_EQ (editor->presetLabel, "Series / Insert");
    EXPECT_EQ (editor->lastShownProgram, processor.currentProgram);
}

TEST_F (PresetLibraryTest, ProgramItemLoadsTheProgramAndNamesIt)
{
    tick();
    // Id 5 stands for program 4, as program ids begin at 1.
    editor->presetMenuHandler (5);
    EXPECT_EQ (processor.currentProgram, 4);
    EXPECT_EQ (editor->lastShownProgram, 4);
    EXPECT_EQ (editor->presetLabel, juce::String (factoryProgramNames[4]));
    const auto applied = takeSnapshot (processor);

    // The ticked item again re-applies the program in full.
    setPlain ("decay", 1.0f);
    editor->presetMenuHandler (5);
    EXPECT_EQ (takeSnapshot (processor), applied);
}

//==============================================================================
TEST_F (PresetLibraryTest, SavedFileIsTheStateBlockWithTheExtensionForced)
{
    for (const char* chosenName : { "Bright", "Bright.txt" })
    {
        presets().deleteRecursively();
        // Called for its side effect: it makes the preset folder again after the deletion, as
        // happens before a real save dialog.
        HardwareEditor::preparePresetDialog (true);
        moveAwayFromDefaults();
        const auto saved = takeSnapshot (processor);

        HardwareEditor::presetFileChosen (safeEditor(), true, presets().getChildFile (chosenName));
        EXPECT_EQ (presetFileNames(), juce::StringArray ("Bright.mirelune")) << chosenName;
        const auto file = presets().getChildFile ("Bright.mirelune");
        // A byte comparison works because saving changes nothing in the processor and writing an
        // unchanged state twice gives the same bytes.
        EXPECT_EQ (bytesOf (file), writeState (processor)) << chosenName;
        EXPECT_EQ (editor->presetLabel, "Bright") << chosenName;
        EXPECT_EQ (editor->lastShownProgram, processor.currentProgram) << chosenName;

        // Somewhere else entirely, then back through the load dialog.
        processor.setCurrentProgram (12);
        processor.delay2Modern = false;
        // Without a real difference here, a load that did nothing would pass the checks that
        // follow.
        ASSERT_NE (takeSnapshot (processor), saved);
        editor->presetLabel = "Elsewhere";
        HardwareEditor::presetFileChosen (safeEditor(), false, file);
        EXPECT_EQ (takeSnapshot (processor), saved) << chosenName;
        EXPECT_EQ (editor->presetLabel, "Bright") << chosenName;
        EXPECT_EQ (editor->lastShownProgram, 6) << chosenName;
    }
}

// What a save under a typed name writes, next to a preset already there. A file that the dialog
// did not ask about (it asks about the name it returns) is asked about on the panel first.
TEST_F (PresetLibraryTest, EveryNameSavesToItsOwnFileAndNothingIsReplacedUnasked)
{
    // 246 letters and the nine characters of the extension make 255 bytes, the usual limit for one
    // file name on Linux. A temporary file whose name merely added something to this one would be
    // too long to create.
    const juce::String longest = juce::String::repeatedString ("n", 255 - 9); // 255 bytes with ".mirelune"
    struct NameCase
    {
        juce::String chosen;  // as the dialog returns it
        juce::String already; // a file there before, or empty
        juce::String written;
        // True when the file to be written exists under a name other than the one the dialog
        // returned.
        bool asks;
    };
    // The dialog checks the name it returns: for "bright" it finds nothing, although the save goes
    // to "bright.mirelune", so the panel has to ask. ".TXT" is replaced as an extension, but the
    // ".3" of "Mix v1.3" belongs to the name; cutting it would send versions 1.2 and 1.3 to one
    // file. A leading dot is dropped, since hidden files are not listed in the menu.
    const NameCase cases[] = {
        { "bright", "bright.mirelune", "bright.mirelune", true },
        { "Bright.TXT", "Bright.mirelune", "Bright.mirelune", true },
        { ".bright", "bright.mirelune", "bright.mirelune", true },
        { "bright.mirelune", "bright.mirelune", "bright.mirelune", false }, // the dialog asked
        { "bright", "bright", "bright.mirelune", false },                   // and it stays
        { "Mix v1.3", "Mix v1.2.mirelune", "Mix v1.3.mirelune", false },
        { "Mix v1.2", "Mix v1.mirelune", "Mix v1.2.mirelune", false },
        { ".profile", "", "profile.mirelune", false },
        { longest, "", longest + ".mirelune", false },
        { "AC\\DC", "", "AC\\DC.mirelune", false },
    };
    const juce::MemoryBlock old ("old preset", 10);
    for (const auto& c : cases)
        for (bool replace : { false, true })
        {
            // Where nothing is asked there is no button to keep the file with, so that pass is
            // skipped. Ten cases, three of which ask, make thirteen runs.
            if (! c.asks && ! replace)
                continue;
            const auto where = c.chosen.substring (0, 20) + (replace ? " (replace)" : " (keep)");
            presets().deleteRecursively();
            presets().createDirectory();
            if (c.already.isNotEmpty())
                writePreset (c.already, old);
            moveAwayFromDefaults();
            const auto target = presets().getChildFile (c.written);

            HardwareEditor::presetFileChosen (safeEditor(), true, presets().getChildFile (c.chosen));
            EXPECT_EQ (editor->menu.isVisible(), c.asks) << where;
            if (c.asks)
            {
                // While the question is open, neither the file nor the label may have changed.
                EXPECT_EQ (bytesOf (target), old) << where;
                EXPECT_EQ (editor->presetLabel, "Before") << where;
                ASSERT_EQ (editor->menu.buttons.size(), 2u) << where;
                EXPECT_EQ (editor->menu.buttons[0]->getButtonText(), "Replace " + c.written) << where;
                EXPECT_EQ (editor->menu.buttons[1]->getButtonText(), "Keep the existing preset") << where;
                // Button 0 replaces and button 1 keeps. Calling onClick directly runs the same
                // handler as a mouse click.
                editor->menu.buttons[replace ? 0 : 1]->onClick();
                EXPECT_FALSE (editor->menu.isVisible()) << where;
            }

            juce::StringArray expectedFiles (c.written);
            if (c.already.isNotEmpty())
                expectedFiles.addIfNotAlreadyThere (c.already);
            expectedFiles.sort (false);
            EXPECT_EQ (presetFileNames(), expectedFiles) << where; // no temporary file left
            // In the keep pass the target is the file that was there before, since in all three
            // asking cases the existing name equals the written one.
            EXPECT_EQ (bytesOf (target), replace ? writeState (processor) : old) << where;
            if (c.already.isNotEmpty() && c.already != c.written)
            {
                EXPECT_EQ (bytesOf (presets().getChildFile (c.already)), old) << where;
            }

            const auto name = HardwareEditor::presetNameFromPath (target.getFullPathName());
            EXPECT_EQ (editor->presetLabel, replace ? name : juce::String ("Before")) << where;
            editor->buildPresetMenu();
            // The file must be found again by the menu under the name it was given; a leading dot
            // kept in place would hide it there.
            EXPECT_TRUE (editor->userPresetFiles.contains (target)) << where;
        }
}

TEST_F (PresetLibraryTest, SavingOverALinkWritesTheFileItNames)
{
    // Presets/Pad.mirelune -> Middle.mirelune -> ../../../../shared/Pad.mirelune
    const juce::MemoryBlock old ("old preset", 10);
    const auto shared = home.getChildFile ("shared");
    ASSERT_TRUE (shared.createDirectory());
    const auto named = shared.getChildFile ("Pad.mirelune");
    ASSERT_TRUE (named.replaceWithData (old.getData(), old.getSize()));
    ASSERT_TRUE (presets().createDirectory());
    const auto middle = presets().getChildFile ("Middle.mirelune");
    const auto link = presets().getChildFile ("Pad.mirelune");
    // A relative target is resolved from the link's own folder. Four steps up from
    // .config/Quorvane/Mirelune/Presets lead to the temporary home, where the shared folder lies.
    ASSERT_TRUE (juce::File::createSymbolicLink (middle, "../../../../shared/Pad.mirelune", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (link, "Middle.mirelune", false));
    ASSERT_EQ (bytesOf (link), old);

    moveAwayFromDefaults();
    HardwareEditor::presetFileChosen (safeEditor(), true, link);
    EXPECT_FALSE (editor->menu.isVisible()); // the dialog asked about this very name
    // Renaming a new file onto the chosen path would replace the link itself and leave the shared
    // preset as it was. The save therefore has to follow the whole chain first, and both links
    // must survive it.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (middle.isSymbolicLink());
    EXPECT_EQ (bytesOf (named), writeState (processor));
    EXPECT_EQ (shared.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1); // no temporary
    EXPECT_EQ (editor->presetLabel, "Pad");
}

// The preset folder is a link to ~/sync/Presets, whose Pad.mirelune links to ../Library/Pad.mirelune:
// the save writes ~/sync/Library/Pad.mirelune, where the system's own path leads, and never a
// Library folder beside the link, whether there is one or not.
TEST_F (PresetLibraryTest, SavingThroughALinkedFolderWritesWhereTheSystemLeads)
{
    const juce::MemoryBlock old ("old preset", 10);
    const auto sync = home.getChildFile ("sync");
    const auto real = sync.getChildFile ("Library/Pad.mirelune");
    // Where a purely textual reading would lead: "../Library" taken from Mirelune/Presets gives
    // Mirelune/Library. The system first enters the linked folder and so arrives at sync/Library.
    const auto stray = presets().getSiblingFile ("Library");
    for (bool strayFolder : { false, true })
    {
        // Both trees are cleared before each pass, because links left from the first pass would
        // make createSymbolicLink fail in the second.
        sync.deleteRecursively();
        presets().getParentDirectory().deleteRecursively();
        ASSERT_TRUE (real.getParentDirectory().createDirectory());
        ASSERT_TRUE (real.replaceWithData (old.getData(), old.getSize()));
        // Narrower than the mode a new file usually gets, so a replacement that does not take over
        // the old mode stands out.
        ASSERT_EQ (chmod (real.getFullPathName().toRawUTF8(), 0600), 0);
        ASSERT_TRUE (sync.getChildFile ("Presets").createDirectory());
        ASSERT_TRUE (juce::File::createSymbolicLink (sync.getChildFile ("Presets/Pad.mirelune"),
                                                     "../Library/Pad.mirelune", false));
        ASSERT_TRUE (presets().getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File::createSymbolicLink (presets(), sync.getChildFile ("Presets").getFullPathName(), false));
        if (strayFolder)
        {
            ASSERT_TRUE (stray.createDirectory());
        }
        ASSERT_EQ (bytesOf (presets().getChildFile ("Pad.mirelune")), old);

        moveAwayFromDefaults();
        HardwareEditor::presetFileChosen (safeEditor(), true, presets().getChildFile ("Pad.mirelune"));
        EXPECT_EQ (takeNotice(), "") << strayFolder;
        EXPECT_EQ (bytesOf (real), writeState (processor)) << strayFolder;
        struct stat info = {};
        ASSERT_EQ (stat (real.getFullPathName().toRawUTF8(), &info), 0);
        // The mask keeps the permission and special bits and drops the file type that st_mode also
        // carries.
        EXPECT_EQ (info.st_mode & 07777, 0600u) << strayFolder; // a private preset stays private
        EXPECT_EQ (stray.exists(), strayFolder);
        // A folder that does not exist has 0 children as well, so the same check serves both
        // passes.
        EXPECT_EQ (stray.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_TRUE (sync.getChildFile ("Presets/Pad.mirelune").isSymbolicLink()) << strayFolder;
        EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_EQ (editor->presetLabel, "Pad") << strayFolder;
    }
}

// A name of nothing but spaces as JUCE's own dialog returns it, and as a dialog that trims its
// answer does (the preset folder itself), and a folder chosen or forced as the target: nothing is
// written or asked, the label stays, and the panel says why.
TEST_F (PresetLibraryTest, NoNameOrAFolderSavesNothingAndSaysWhy)
{
    // create also makes the folders above the file, so this one call leaves a folder that bears
    // the preset extension and is not empty.
    ASSERT_TRUE (presets().getChildFile ("Old.mirelune/inside").create().wasOk());
    struct ChoiceCase
    {
        const char* name;
        juce::File chosen;
        juce::String notice;
    };
    // The last two rows differ in when the folder is met. "Old.mirelune" is itself a folder, so
    // the choice counts as having no file name. "Old" is a usable name that leads to that folder
    // once the extension is added, so it is the write that fails.
    const ChoiceCase cases[] = {
        { "spaces", presets().getChildFile ("   "), noNameNotice },
        { "spaces and an extension", presets().getChildFile ("  .txt"), noNameNotice },
        { "the folder, trimmed", presets(), noNameNotice },
        { "a folder named as a preset", presets().getChildFile ("Old.mirelune"), noNameNotice },
        { "a name that becomes a folder's", presets().getChildFile ("Old"), notSavedNotice },
    };
    // Lists everything below the parent of the preset folder, not just the folder's own content,
    // so a file written beside it shows up too. Sorting makes two listings comparable.
    const auto everything = [this]
    {
        juce::StringArray paths;
        for (const auto& f : presets().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, true))
            paths.add (f.getRelativePathFrom (home));
        paths.sort (false);
        return paths;
    };
    const auto before = everything();
    for (const auto& c : cases)
    {
        moveAwayFromDefaults();
        HardwareEditor::presetFileChosen (safeEditor(), true, c.chosen);
        EXPECT_FALSE (editor->menu.isVisible()) << c.name;
        EXPECT_EQ (takeNotice(), c.notice) << c.name;
        EXPECT_EQ (editor->presetLabel, "Before") << c.name;
        EXPECT_EQ (everything(), before) << c.name;
        EXPECT_TRUE (presets().getChildFile ("Old.mirelune/inside").existsAsFile()) << c.name;
    }
}

TEST_F (PresetLibraryTest, FailedReplaceKeepsTheOldPresetAndSaysSo)
{
    const juce::MemoryBlock old ("old preset", 10);
    const auto target = writePreset ("Bright.mirelune", old);
    moveAwayFromDefaults();

    // The written file cannot take the preset's place, as on a file system gone read-only.
    for (bool asked : { false, true })
    {
        // Arms a failure for the next rename. Each pass needs its own, as the one before has been
        // used up.
        renameFault::failNext (EROFS);
        // Two ways to the same write: "Bright.txt" is sent through the question on the panel,
        // while the full name was already confirmed in the dialog. Each must report the failure
        // and leave no temporary file.
        if (asked)
        {
            HardwareEditor::presetFileChosen (safeEditor(), true, presets().getChildFile ("Bright.txt"));
            ASSERT_TRUE (editor->menu.isVisible());
            editor->menu.buttons[0]->onClick(); // "Replace Bright.mirelune"
        }
        else
        {
            HardwareEditor::presetFileChosen (safeEditor(), true, target);
        }
        // Shows that the save really reached a rename. Were the failure still waiting, the checks
        // below would say nothing about a replace that fails.
        EXPECT_FALSE (renameFault::pending()) << asked;
        EXPECT_EQ (takeNotice(), notSavedNotice) << asked;
        EXPECT_EQ (bytesOf (target), old) << asked;
        EXPECT_EQ (presetFileNames(), juce::StringArray ("Bright.mirelune")) << asked;
        EXPECT_EQ (editor->presetLabel, "Before") << asked;
    }
}

TEST_F (PresetLibraryTest, LibraryListsOnlyVisibleRegularFiles)
{
    const auto state = writeState (processor);
    // Two digits make the order by name the same as the order by number, from "Preset 00" to
    // "Preset 79".
    for (int i = 0; i < 80; ++i)
        writePreset ("Preset " + juce::String (i).paddedLeft ('0', 2) + ".mirelune", state);
    // A save cut short in an older version, and the metadata that another system's copy leaves.
    writePreset (".Preset 00_temp1a2b3c.mirelune", state);
    writePreset ("._Preset 00.mirelune", juce::MemoryBlock ("metadata", 8));
    ASSERT_TRUE (presets().getChildFile ("folder.mirelune").createDirectory());
    const auto pipe = presets().getChildFile ("x.mirelune");
    // A named pipe carries the right extension but is no regular file: opening it to read normally
    // waits for a writer.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (
        juce::File::createSymbolicLink (presets().getChildFile ("Linked.mirelune"), "Preset 07.mirelune", false));

    const auto items = itemsOf (editor->buildPresetMenu());
    // Eighty presets and the link to one of them. The two dot files, the folder and the pipe are
    // left out.
    ASSERT_EQ (editor->userPresetFiles.size(), 81);
    EXPECT_EQ (items.size(), 27u + 81u);
    for (const auto& file : editor->userPresetFiles)
    {
        EXPECT_FALSE (file.getFileName().startsWithChar ('.')) << file.getFileName();
        // The pipe needs a check of its own, because existsAsFile rules out folders and not pipes.
        EXPECT_NE (file, pipe);
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
    }
    EXPECT_EQ (items[27].text, "User / Linked");

    // Loading the pipe from the dialog returns at once and changes nothing. Should the read wait
    // on it, a writer that comes and goes after three seconds ends the wait.
    moveAwayFromDefaults();
    const auto before = takeSnapshot (processor);
    std::atomic<bool> returned { false };
    // A safety net, so that a blocked load fails the test instead of hanging it. The thread looks
    // every 20 ms for up to 3000 ms. It then opens the writing end without blocking, which fails
    // at once when nobody is reading, and closing it gives a waiting reader the end of the file.
    std::thread writer (
        [&]
        {
            for (int waited = 0; waited < 3000 && ! returned; waited += 20)
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            if (! returned)
                if (const int fd = open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    close (fd);
        });
    const double started = juce::Time::getMillisecondCounterHiRes();
    HardwareEditor::presetFileChosen (safeEditor(), false, pipe);
    const double tookMs = juce::Time::getMillisecondCounterHiRes() - started;
    // Set before the join, so the thread stops at its next look instead of using up its three
    // seconds.
    returned = true;
    writer.join();
    // Well below the three seconds after which the writer would step in, so a load that had to be
    // freed by it cannot pass.
    EXPECT_LT (tookMs, 1000.0);
    EXPECT_EQ (takeSnapshot (processor), before);
    EXPECT_EQ (editor->presetLabel, "Before");
}

TEST_F (PresetLibraryTest, TheLastOf80PresetsCanBeChosenAtTheSmallestSize)
{
    editor->setSize (880, 592);
    for (int i = 0; i < 80; ++i)
    {
        // Each file gets its own mix value, from 0 to 79, so the value after loading tells which
        // file was read.
        setPlain ("mix", static_cast<float> (i));
        writePreset ("Preset " + juce::String (i).paddedLeft ('0', 2) + ".mirelune", writeState (processor));
    }
    // Moves mix off 79, the value of the last file written; otherwise the final check would hold
    // without any load.
    setPlain ("mix", 100.0f);

    editor->showPresetMenu();
    auto& menu = editor->menu;
    // The 27 standing items and eighty presets. The last one starts out of view, which is what
    // makes the scrolling necessary.
    ASSERT_EQ (menu.buttons.size(), 107u);
    auto* last = menu.buttons.back();
    EXPECT_EQ (last->getName(), "User / Preset 79");
    EXPECT_FALSE (last->isVisible());
    EXPECT_TRUE (editor->getLocalBounds().contains (menu.panelBounds));

    // The wheel brings it into view, inside the panel.
    for (int notch = 0; notch < 100 && ! last->isVisible(); ++notch)
        menu.mouseWheelMove (mouseEventOn (menu, menu.panelBounds.getCentre().toFloat()), wheelNotchDown());
    ASSERT_TRUE (last->isVisible());
    EXPECT_TRUE (menu.panelBounds.contains (last->getBounds()));
    // After scrolling, a button may be hidden or lie wholly inside the panel, but not stick out
    // over its edge.
    for (auto* button : menu.buttons)
        EXPECT_TRUE (! button->isVisible() || menu.panelBounds.contains (button->getBounds())) << button->getName();

    last->onClick();
    EXPECT_EQ (editor->presetLabel, "Preset 79");
    EXPECT_EQ (plain ("mix"), 79.0f);
}

TEST_F (PresetLibraryTest, UserItemLoadsItsFile)
{
    moveAwayFromDefaults();
    const auto saved = takeSnapshot (processor);
    writePreset ("Warm Bed.mirelune", writeState (processor));
    processor.setCurrentProgram (2);

    editor->showPresetMenu();
    // The 27 standing items and one preset, so the user's file is at index 27.
    ASSERT_EQ (editor->menu.buttons.size(), 28u);
    editor->menu.buttons[27]->onClick();
    EXPECT_FALSE (editor->menu.isVisible());
    EXPECT_EQ (takeSnapshot (processor), saved);
    EXPECT_EQ (editor->presetLabel, "Warm Bed");
    EXPECT_EQ (editor->lastShownProgram, 6);
}

TEST_F (PresetLibraryTest, UnusableFileKeepsEveryParameterAndTheLabel)
{
    // Taken from the fresh processor, before moveAwayFromDefaults, so a successful load is visible
    // both in the parameters and in the program number.
    const auto valid = writeState (processor);
    // Pads with zeros behind a complete state. The file stays loadable in content, so its size
    // alone decides between the two padded cases.
    const auto paddedTo = [&valid] (juce::int64 size)
    {
        auto block = valid;
        block.setSize (static_cast<size_t> (size), true); // bytes after the text do not matter
        return block;
    };
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);

    struct FileCase
    {
        const char* name;
        juce::MemoryBlock content;
        bool goneBeforeLoading;
        bool loads;
    };
    // The size limit is inclusive: maxPresetFileBytes still loads, one byte more does not. The
    // "gone" file is valid and is deleted only after the menu was built, so the menu still has an
    // entry for it.
    const FileCase cases[] = {
        { "broken", juce::MemoryBlock ("not a preset at all", 19), false, false },
        { "truncated", truncated, false, false },
        { "empty", {}, false, false },
        { "oversized", paddedTo (HardwareEditor::maxPresetFileBytes + 1), false, false },
        { "gone", valid, true, false },
        { "largest readable", paddedTo (HardwareEditor::maxPresetFileBytes), false, true },
    };
    for (bool fromMenu : { false, true })
        for (const auto& c : cases)
        {
            const auto where = juce::String (c.name) + (fromMenu ? " (menu)" : " (dialog)");
            presets().deleteRecursively();
            const auto file = writePreset ("Trial.mirelune", c.content);
            ASSERT_TRUE (file.existsAsFile()) << where;
            // Makes sure the case tests what it says; a short write of the oversized block would
            // turn it into a different one.
            ASSERT_EQ (file.getSize(), static_cast<juce::int64> (c.content.getSize())) << where;
            // Fills the list of user files, in which Trial.mirelune is the sole entry. That is why
            // id 1000 below means this file.
            editor->buildPresetMenu();

            moveAwayFromDefaults();
            const auto before = takeSnapshot (processor);
            if (c.goneBeforeLoading)
                file.deleteFile();

            if (fromMenu)
                editor->presetMenuHandler (1000);
            else
                HardwareEditor::presetFileChosen (safeEditor(), false, file);

            EXPECT_EQ (takeSnapshot (processor) == before, ! c.loads) << where;
            EXPECT_EQ (editor->presetLabel, c.loads ? "Trial" : "Before") << where;
            // The file was written at program 0, while moveAwayFromDefaults sets 6, so 0 here
            // shows that the number came from the file.
            EXPECT_EQ (editor->lastShownProgram, c.loads ? 0 : 6) << where;
        }
}

TEST_F (PresetLibraryTest, CancelOrAClosedEditorDoesNothing)
{
    const auto file = writePreset ("Other.mirelune", writeState (processor));
    moveAwayFromDefaults();
    const auto before = takeSnapshot (processor);

    juce::Component notAnEditor;
    // Points at an editor that is destroyed at the end of the next block, the editor before the
    // processor it refers to. The weak pointer is null from then on, unlike "no editor" below,
    // which was never set.
    juce::Component::SafePointer<juce::Component> closedEditor;
    {
        MireluneProcessor otherProcessor;
        HardwareEditor other (otherProcessor);
        closedEditor = &other;
    }
    struct ResultCase
    {
        const char* name;
        juce::Component::SafePointer<juce::Component> editor;
        juce::File chosen; // the save goes to a name of its own
    };
    // A cancelled dialog is represented by a live editor and an empty File; the other three pair a
    // usable file with a component that cannot take it.
    const ResultCase cases[] = {
        { "cancelled", safeEditor(), {} },
        { "no editor", {}, file },
        { "closed editor", closedEditor, file },
        { "another component", &notAnEditor, file },
    };
    for (const auto& c : cases)
        for (bool save : { false, true })
        {
            // A save to a new name would add a file to the listing. With the existing preset as
            // the target, an unwanted write would leave the list of names unchanged.
            const auto chosen = save && c.chosen != juce::File() ? presets().getChildFile ("New") : c.chosen;
            HardwareEditor::presetFileChosen (c.editor, save, chosen);
            EXPECT_EQ (presetFileNames(), juce::StringArray ("Other.mirelune")) << c.name << save;
            EXPECT_EQ (takeSnapshot (processor), before) << c.name << save;
            EXPECT_EQ (editor->presetLabel, "Before") << c.name << save;
        }
}

//==============================================================================
TEST_F (PresetLibraryTest, EmptyBlockNeverDeletesAPreset)
{
    const auto file = writePreset ("Keep.mirelune", juce::MemoryBlock ("old", 3));
    // The empty block has to be refused before it reaches the file, and the result must say that
    // nothing was written.
    EXPECT_FALSE (HardwareEditor::writePresetFile (file, {}));
    EXPECT_EQ (bytesOf (file), juce::MemoryBlock ("old", 3));
}

TEST_F (PresetLibraryTest, FailedSaveLeavesTheTargetAsItWasAndSaysSo)
{
    const juce::MemoryBlock old ("old preset", 10);
    const auto target = writePreset ("Bright.mirelune", old);
    moveAwayFromDefaults();

    // Takes the notice away as it looks, so it can be asked once per save and does not carry over
    // to the next.
    const auto noticeShown = [this] { return takeNotice() == notSavedNotice; };

    // Nowhere to write: the folder named is a regular file.
    const auto notAFolder = writePreset ("notes.txt", old);
    // A regular file cannot become a folder, so there is no place even for a temporary file.
    HardwareEditor::presetFileChosen (safeEditor(), true, notAFolder.getChildFile ("Bright"));
    EXPECT_TRUE (notAFolder.existsAsFile());
    EXPECT_EQ (bytesOf (notAFolder), old);
    EXPECT_TRUE (noticeShown());

    // The write is cut short, as on a full disk. Permission bits would not stop root; a file size
    // limit does.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    limited.rlim_cur = 64;
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN); // a failed write, not a killed process
    // The result is kept and asserted after the limit and the handler are back. A failing
    // assertion returns at once and would leave both in force for the rest of the process.
    const bool limitSet = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    HardwareEditor::presetFileChosen (safeEditor(), true, target);
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
    ASSERT_TRUE (limitSet);

    // The limit of 64 bytes cuts the write short only if the state is longer than that.
    EXPECT_GT (writeState (processor).getSize(), 64u);
    EXPECT_EQ (bytesOf (target), old);
    EXPECT_EQ (presetFileNames(), juce::StringArray ("Bright.mirelune", "notes.txt")); // no temporary left
    EXPECT_EQ (editor->presetLabel, "Before");
    EXPECT_EQ (editor->lastShownProgram, 6);
    EXPECT_TRUE (noticeShown());

    // Without the limit the same save goes through, without a notice.
    HardwareEditor::presetFileChosen (safeEditor(), true, target);
    EXPECT_EQ (bytesOf (target), writeState (processor));
    EXPECT_EQ (editor->presetLabel, "Bright");
    // The notice from the failed save was taken above, so one found here would come from the save
    // that succeeded.
    EXPECT_FALSE (noticeShown());
}

#endif
