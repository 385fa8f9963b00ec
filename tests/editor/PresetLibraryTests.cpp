/*
 * Exercises the editor's preset library end to end: file names, the preset folder, the menu, and
 * loading and saving files. Outside Windows the tests share a fixture that points HOME at a
 * throwaway folder, so the real application data stays untouched. Most of them move the processor
 * and label to a known non-default state, call a menu or dialog handler directly, then compare
 * parameter snapshots, label, last shown program and the folder's contents. Menu ids tie the parts
 * together: 1 upwards for factory programs, 100 to 103 for actions, and 1000 upwards for indexes
 * into the editor's list of user files.
 */
#include "editor/HardwareEditor.h"
#include "helpers/EditorTestSupport.h"
#include "helpers/ProcessorTestSupport.h"
#include "platform/ApplicationData.h"
#include "processor/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#if ! JUCE_WINDOWS
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

// The path is treated as plain text, so both separators count on each platform, even mixed in one
// path. Only the last extension goes: "two.dots.mirelune" becomes "two.dots". A dot in a folder
// name, as in "/home/a.b/NoExtension", and a dot that starts the file name are not extensions.
TEST (PresetNames, NameIsTheFileNameWithoutItsExtension)
{
    struct NameCase
    {
        const char* path;
        const char* name;
    };
    const NameCase cases[] = {
        { "C:\\Users\\a\\Presets\\Warm Bed.mirelune", "Warm Bed" },
        { "/home/a/Presets/Warm Bed.mirelune", "Warm Bed" },
        { "C:\\Users/a\\Mixed.mirelune", "Mixed" },
        { "/home\\a/Mixed.txt", "Mixed" },
        { "/home/a/two.dots.mirelune", "two.dots" },
        { "/home/a.b/NoExtension", "NoExtension" },
        { "/home/a/.hidden", ".hidden" },
        { "Plain", "Plain" },
        { "", "" },
    };
    // The path is streamed into the failure message, since a mismatch alone would not tell which
    // row failed.
    for (const auto& c : cases)
        EXPECT_EQ (HardwareEditor::presetNameFromPath (c.path), juce::String (c.name)) << c.path;
}

// Everything below changes HOME, which is how JUCE finds the application-data folder here.
#if ! JUCE_WINDOWS

namespace
{
// Sets HOME for the test's lifetime.
struct ScopedHome
{
    // The old value is copied into a juce::String before setenv runs, because the pointer from
    // getenv may no longer be valid afterwards.
    explicit ScopedHome (const juce::String& path)
    {
        const char* old = std::getenv ("HOME");
        // Kept apart from the text, so that a HOME that was unset can be told from one that was
        // set but empty.
        hadPrevious = old != nullptr;
        if (hadPrevious)
            previous = old;
        setenv ("HOME", path.toRawUTF8(), 1);
    }

    // Puts back exactly what the constructor found, removing the variable if there was none.
    // Guards may nest, as in the test without an application-data folder, where the inner one
    // returns HOME to the fixture's folder; they must end in reverse order of creation.
    ~ScopedHome()
    {
        if (hadPrevious)
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

    juce::String previous;
    bool hadPrevious = false;
};

// A copy of the compared fields, so the results outlive the menu, which is often a temporary in
// these tests.
struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;
};

// Lists the top level of the menu in display order; the iterator does not enter submenus unless
// asked to. Tests rely on the position in this list as well as on the ids.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isTicked });
    return items;
}

// A file that cannot be opened gives an empty block, so a comparison with non-empty expected bytes
// then fails without a separate check.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// An editor over a fresh processor, with HOME in a temporary folder that goes with the test.
struct PresetLibraryTest : EditorFixture
{
    // By the time this body runs, the base fixture, the path and the HOME guard have been
    // constructed, in that order. The folder itself is only made here; the preset folder below it
    // is left for the tests to create.
    PresetLibraryTest() { home.createDirectory(); }
    // Runs before the members are destroyed, so HOME still names this folder while it is deleted
    // and is restored right after.
    ~PresetLibraryTest() override { home.deleteRecursively(); }

    // Where JUCE puts the application data under this HOME.
    juce::File presets() const { return home.getChildFile (".config/Quorvane/Mirelune/Presets"); }

    // Puts a file in the library without using the editor's own save code, so loading can be
    // tested independently of saving. The checks use EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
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
        // Not recursive, and directories count too, so a stray temporary file or folder left by a
        // save shows up in the comparison.
        for (const auto& file : presets().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());
        // The search promises no order. The sort is case-sensitive, so expected lists must put
        // capitals first: "Bright.mirelune" before "notes.txt".
        names.sort (false);
        return names;
    }

    juce::Component::SafePointer<juce::Component> safeEditor() { return editor.get(); }

    // A state that differs from the defaults, and a label of its own.
    void moveAwayFromDefaults()
    {
        setPlain ("mix", 37.0f);
        setPlain ("decay", 7.5f);
        setPlain ("on4", 1.0f);
        // Assigned directly rather than through setCurrentProgram, so the parameter values written
        // above stay as they are. Tests of refused or cancelled actions look for the 6 and the
        // label "Before" afterwards as the sign that nothing was touched.
        processor.currentProgram = 6;
        editor->presetLabel = "Before";
        editor->lastShownProgram = 6;
    }

    // Every parameter at its default but for the given plain values.
    void expectDefaultsExcept (const std::map<juce::String, float>& changed)
    {
        // Goes through the processor's whole parameter list, not just the given map, so a
        // parameter changed by mistake fails as well. Values are plain ones, not normalised, and
        // compared with float tolerance because of the conversion between the two.
        for (int i = 0; i < processor.getParameters().size(); ++i)
        {
            const auto id = parameterIdAt (processor, i);
            const auto it = changed.find (id);
            EXPECT_FLOAT_EQ (plainValue (processor, id),
                             it != changed.end() ? it->second : plainDefault (processor, id))
                << id;
        }
    }

    // The process id and a random 64-bit number keep test processes that run at the same time out
    // of each other's folders.
    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("mirelune-home-" + juce::String (getpid()) + "-"
                                               + juce::String::toHexString (juce::Random().nextInt64()));
    // Must stay declared after home: members are initialised in declaration order, and this
    // initialiser reads the path.
    const ScopedHome scopedHome { home.getFullPathName() };
};

// What INIT leaves changed from the defaults: all six modules on, and the cables given.
std::map<juce::String, float> allOnWithCables (const CableMask& mask)
{
    // Holds 14 entries: six switches, seven edges and the patch. INIT makes one gesture for each
    // of them, which is the total the INIT test counts.
    std::map<juce::String, float> values;
    for (int i = 0; i < 6; ++i)
        values["on" + juce::String (i)] = 1.0f;
    for (int k = 0; k < 7; ++k)
        values["edge" + juce::String (k)] = mask[k];
    // The edges are given one by one, so the patch parameter has to say that the cables are custom
    // rather than a preset routing.
    values["patch"] = static_cast<float> (customCablesPatch);
    return values;
}
} // namespace

//==============================================================================
TEST_F (PresetLibraryTest, PresetFolderLiesInTheApplicationDataFolder)
{
    EXPECT_EQ (platform::applicationDataFolder(), home.getChildFile (".config"));
    EXPECT_EQ (HardwareEditor::presetFolder(), presets());
}

TEST_F (PresetLibraryTest, DialogsOpenInThePresetFolderAndOnlySavingCreatesIt)
{
    const auto load = HardwareEditor::preparePresetDialog (false);
    EXPECT_EQ (load.title, "Load Mirelune preset");
    EXPECT_EQ (load.initialLocation, presets());
    EXPECT_EQ (load.flags, 5);
    // Has to be checked before the save dialog is prepared, as that call creates the folder. The
    // temporary HOME starts empty, so a folder found here could only come from the load path.
    EXPECT_FALSE (presets().exists());

    const auto save = HardwareEditor::preparePresetDialog (true);
    EXPECT_EQ (save.title, "Save Mirelune preset");
    EXPECT_EQ (save.initialLocation, presets());
    EXPECT_EQ (save.flags, 134);
    EXPECT_TRUE (presets().isDirectory());
}

TEST_F (PresetLibraryTest, WithoutAnApplicationDataFolderThereIsNoPresetFolder)
{
    // A HOME that names no folder of the user's own: JUCE would then put its folder at the root.
    const juce::File atRoot[] = { juce::File ("/Quorvane"), juce::File ("/.config/Quorvane"), juce::File ("/.config") };
    // Remembered so the clean-up at the end removes only what this test brought into being, never
    // a folder the machine already had.
    bool existedBefore[3] = {};
    for (size_t i = 0; i < 3; ++i)
        existedBefore[i] = atRoot[i].exists();

    for (const char* homePath : { "", "/" })
    {
        // Nested inside the fixture's guard and renewed for each path; the end of each round
        // brings back the temporary HOME.
        const ScopedHome noHome (homePath);
        EXPECT_EQ (platform::applicationDataFolder(), juce::File()) << homePath;
        EXPECT_EQ (HardwareEditor::presetFolder(), juce::File()) << homePath;

        for (bool save : { false, true })
        {
            // The save case matters most here: with no preset folder to create, it must fall back
            // to the home folder and leave the root alone.
            const auto setup = HardwareEditor::preparePresetDialog (save);
            // Evaluated while the changed HOME is still in force, so both sides ask JUCE under the
            // same conditions.
            EXPECT_EQ (setup.initialLocation, juce::File::getSpecialLocation (juce::File::userHomeDirectory))
                << homePath;
        }
        // The menu still works without a folder: 27 is its size with no user files, the four
        // actions followed by the factory programs.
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
    // Set directly, since only the tick is under test: program 7 must be ticked, at index 4 + 7 =
    // 11 and with id 8.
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
        // Each case starts from nothing, so files from the one before cannot be counted again.
        presets().deleteRecursively();
        for (const char* name : c.files)
        {
            presets().createDirectory();
            if (name != nullptr)
                presets().getChildFile (name).replaceWithText ("x");
        }
        // A directory with the preset extension must not be taken for a preset; the count below
        // has to stay at 27 with it there.
        presets().getChildFile ("folder.mirelune").createDirectory();

        const auto items = itemsOf (editor->buildPresetMenu());
        ASSERT_EQ (items.size(), 27u) << c.name;
        EXPECT_TRUE (editor->userPresetFiles.isEmpty()) << c.name;

        // The fixed head of the menu. The ids leave room between the factory programs below them
        // and the user files from 1000, so one handler can tell the groups apart by number alone.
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
            // Programs follow the four actions. Their ids are one higher than the program index
            // because JUCE menus keep 0 for "nothing chosen".
            const auto& item = items[static_cast<size_t> (4 + p)];
            EXPECT_EQ (item.id, p + 1) << c.name;
            EXPECT_EQ (item.text, juce::String (factoryProgramNames[p])) << c.name;
            EXPECT_EQ (item.ticked, p == 7) << c.name << " " << p;
        }
    }
}

TEST_F (PresetLibraryTest, UserFilesFollowSortedIgnoringCase)
{
    for (const char* name : { "b.mirelune", "A.mirelune", "c.mirelune" })
        writePreset (name, writeState (processor));

    // The visible menu and the list from buildPresetMenu must agree position by position; the loop
    // below compares button texts with the same expected items.
    editor->showPresetMenu();
    EXPECT_TRUE (editor->menu.isVisible());
    EXPECT_TRUE (editor->menu.libraryLayout);
    ASSERT_EQ (editor->menu.buttons.size(), 30u);

    const auto items = itemsOf (editor->buildPresetMenu());
    ASSERT_EQ (items.size(), 30u);
    const MenuItem expected[] = { { 1000, "User / A", false },
                                  { 1001, "User / b", false },
                                  { 1002, "User / c", false } };
    // User files start at index 27, after the fixed part. Their text is "User / " and the file
    // name without extension.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (items[27 + i].id, expected[i].id);
        EXPECT_EQ (items[27 + i].text, expected[i].text);
        EXPECT_FALSE (items[27 + i].ticked);
        EXPECT_EQ (editor->menu.buttons[27 + i]->getButtonText(), expected[i].text);
    }
    // Item 1000 + n loads entry n of this list, so it must be in menu order. The menu was asked
    // for twice by now, and the list must be refilled rather than appended to.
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
        // Normalised values: a default above one half goes to 0, any other to 1, so the move is at
        // least half the range. A default of 0.3 becomes 1, one of 0.8 becomes 0.
        const float away = parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f;
        parameter->setValueNotifyingHost (keep ? parameter->getDefaultValue() : away);
    }
    processor.currentProgram = 9;
    // Cleared after the loop, because the writes above can set these flags. With the delay and
    // filter values already at their defaults, the handler has to turn the flags on itself.
    processor.delay1Modern = processor.delay2Modern = processor.filterModern = false;
    // Leaves a cable drag and a pending jack half done; all four fields must come back as -1, or
    // the gesture would carry on over the new cabling.
    editor->cableDragSource = editor->liftedCableSource = 2;
    editor->liftedCableDestination = 3;
    editor->pendingInputJack = 4;

    // Created after the preparation, so only the handler's own gestures are counted.
    GestureCounter gestures (processor);
    editor->presetMenuHandler (100);

    auto changed = allOnWithCables (parallelCableMask());
    expectDefaultsExcept (changed);
    EXPECT_EQ (editor->currentCableMask(), parallelCableMask());

    // The reset itself uses no gestures: only the six switches and the eight routing writes do.
    EXPECT_EQ (gestures.totalBegins(), 14);
    // As many ends as begins: no gesture may stay open, or a host would go on treating the
    // parameter as held.
    EXPECT_EQ (gestures.totalEnds(), 14);

    EXPECT_EQ (editor->presetLabel, "INIT");
    // INIT is not a program, so the processor's number stays 9, and the editor records that same 9
    // as already shown.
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

    // Starts from what INIT leaves, with the serial mask in place of the parallel one; the loop
    // then overlays the setup's own values, so "on3" and "on4" end at 0 although the map begins
    // with 1.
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
        changed[w.id] = w.value;
        EXPECT_EQ (gestures.begins[w.id], w.gestures) << w.id;
    }
    // Also shows that nothing from before survives: "decay" must be back at its default and "mix"
    // at 100, not at the 37 set earlier.
    expectDefaultsExcept (changed);
    EXPECT_EQ (editor->currentCableMask(), serialCableMask());
    EXPECT_EQ (editor->presetLabel, "Series / Insert");
    EXPECT_EQ (editor->lastShownProgram, processor.currentProgram);
}

TEST_F (PresetLibraryTest, ProgramItemLoadsTheProgramAndNamesIt)
{
    tick();
    // Item id 5 is program index 4, as ids start at 1.
    editor->presetMenuHandler (5);
    EXPECT_EQ (processor.currentProgram, 4);
    EXPECT_EQ (editor->lastShownProgram, 4);
    EXPECT_EQ (editor->presetLabel, juce::String (factoryProgramNames[4]));
    const auto applied = takeSnapshot (processor);

    // The ticked item again re-applies the program in full.
    setPlain ("decay", 1.0f);
    // The current program is already 4, so a handler that skipped unchanged numbers would leave
    // "decay" at 1 and fail the comparison.
    editor->presetMenuHandler (5);
    EXPECT_EQ (takeSnapshot (processor), applied);
}

//==============================================================================
TEST_F (PresetLibraryTest, SavedFileIsTheStateBlockWithTheExtensionForced)
{
    // One name without an extension and one with a foreign one: the first gets the extension
    // added, the second has it replaced, and both end as "Bright.mirelune".
    for (const char* chosenName : { "Bright", "Bright.txt" })
    {
        presets().deleteRecursively();
        // Creates the folder just as the real save dialog would before a file can be chosen in it.
        HardwareEditor::preparePresetDialog (true);
        moveAwayFromDefaults();
        const auto saved = takeSnapshot (processor);

        HardwareEditor::presetFileChosen (safeEditor(), true, presets().getChildFile (chosenName));
        EXPECT_EQ (presetFileNames(), juce::StringArray ("Bright.mirelune")) << chosenName;
        const auto file = presets().getChildFile ("Bright.mirelune");
        // The file holds the bare state, with no header around it, and saving must not have
        // altered the state it wrote.
        EXPECT_EQ (bytesOf (file), writeState (processor)) << chosenName;
        EXPECT_EQ (editor->presetLabel, "Bright") << chosenName;
        EXPECT_EQ (editor->lastShownProgram, processor.currentProgram) << chosenName;

        // Somewhere else entirely, then back through the load dialog.
        processor.setCurrentProgram (12);
        processor.delay2Modern = false;
        // Guards the test itself: if the processor had not really moved, the load below would
        // prove nothing.
        ASSERT_NE (takeSnapshot (processor), saved);
        editor->presetLabel = "Elsewhere";
        HardwareEditor::presetFileChosen (safeEditor(), false, file);
        EXPECT_EQ (takeSnapshot (processor), saved) << chosenName;
        EXPECT_EQ (editor->presetLabel, "Bright") << chosenName;
        // The number comes from the file: 6 was current when it was saved, and 12 was selected in
        // between.
        EXPECT_EQ (editor->lastShownProgram, 6) << chosenName;
    }
}

TEST_F (PresetLibraryTest, UserItemLoadsItsFile)
{
    moveAwayFromDefaults();
    const auto saved = takeSnapshot (processor);
    writePreset ("Warm Bed.mirelune", writeState (processor));
    processor.setCurrentProgram (2);

    editor->showPresetMenu();
    ASSERT_EQ (editor->menu.buttons.size(), 28u);
    // With one user file the menu has 27 + 1 entries, so index 27 is that file. Clicking the
    // button covers the whole way from menu to loaded state, including closing the menu.
    editor->menu.buttons[27]->onClick();
    EXPECT_FALSE (editor->menu.isVisible());
    EXPECT_EQ (takeSnapshot (processor), saved);
    EXPECT_EQ (editor->presetLabel, "Warm Bed");
    EXPECT_EQ (editor->lastShownProgram, 6);
}

TEST_F (PresetLibraryTest, UnusableFileKeepsEveryParameterAndTheLabel)
{
    // Taken from the fresh processor, before any change, so it holds program 0. That is why a
    // successful load below expects 0 as the last shown program.
    const auto valid = writeState (processor);
    // Makes a file of an exact size that is otherwise still a good preset, so the size limit alone
    // decides: the maximum loads, one byte more does not.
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
    const FileCase cases[] = {
        { "broken", juce::MemoryBlock ("not a preset at all", 19), false, false },
        { "truncated", truncated, false, false },
        { "empty", {}, false, false },
        { "oversized", paddedTo (HardwareEditor::maxPresetFileBytes + 1), false, false },
        { "gone", valid, true, false },
        { "largest readable", paddedTo (HardwareEditor::maxPresetFileBytes), false, true },
    };
    // Both routes to a file, the dialog result and the menu item, must treat each case alike.
    for (bool fromMenu : { false, true })
        for (const auto& c : cases)
        {
            const auto where = juce::String (c.name) + (fromMenu ? " (menu)" : " (dialog)");
            presets().deleteRecursively();
            const auto file = writePreset ("Trial.mirelune", c.content);
            ASSERT_TRUE (file.existsAsFile()) << where;
            ASSERT_EQ (file.getSize(), static_cast<juce::int64> (c.content.getSize())) << where;
            // Refills the user file list so that id 1000 means this file. It comes before the
            // deletion below, so in the "gone" case the menu still offers a file that no longer
            // exists.
            editor->buildPresetMenu();

            // Repeated in each round, as a case that loads leaves other values and another label
            // behind.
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
            EXPECT_EQ (editor->lastShownProgram, c.loads ? 0 : 6) << where;
        }
}

TEST_F (PresetLibraryTest, CancelOrAClosedEditorDoesNothing)
{
    // Saved while the processor is at its defaults, so an unwanted load would show as a change
    // from the snapshot taken next.
    const auto file = writePreset ("Other.mirelune", writeState (processor));
    moveAwayFromDefaults();
    const auto before = takeSnapshot (processor);

    // A live component of the wrong type: the handler must check what it was given, not just that
    // the pointer is set.
    juce::Component notAnEditor;
    // Becomes null when the block below ends, because a SafePointer follows the deletion of its
    // component. The editor is declared after its processor there, so it is destroyed first.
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
    const ResultCase cases[] = {
        { "cancelled", safeEditor(), {} },
        { "no editor", {}, file },
        { "closed editor", closedEditor, file },
        { "another component", &notAnEditor, file },
    };
    for (const auto& c : cases)
        for (bool save : { false, true })
        {
            // A save that wrongly went ahead would add "New.mirelune" to the folder; saving over
            // "Other.mirelune" would leave the list of names unchanged. The cancelled case keeps
            // its empty file for both modes.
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
    // Refusing must be reported as false, with the old bytes still in place.
    EXPECT_FALSE (HardwareEditor::writePresetFile (file, {}));
    EXPECT_EQ (bytesOf (file), juce::MemoryBlock ("old", 3));
}

TEST_F (PresetLibraryTest, FailedSaveLeavesTheTargetAsItWas)
{
    const juce::MemoryBlock old ("old preset", 10);
    const auto target = writePreset ("Bright.mirelune", old);
    moveAwayFromDefaults();

    // Nowhere to write: the folder named is a regular file.
    const auto notAFolder = writePreset ("notes.txt", old);
    HardwareEditor::presetFileChosen (safeEditor(), true, notAFolder.getChildFile ("Bright"));
    EXPECT_TRUE (notAFolder.existsAsFile());
    EXPECT_EQ (bytesOf (notAFolder), old);

    // The write is cut short, as on a full disk. Permission bits would not stop root; a file size
    // limit does.
    rlimit previous {};
    // The old limit is kept because it applies to the whole process, which goes on to run other
    // tests.
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    limited.rlim_cur = 64;
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN); // a failed write, not a killed process
    const bool limitSet = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    HardwareEditor::presetFileChosen (safeEditor(), true, target);
    // Restored before any assertion: a failed ASSERT returns at once and would leave later tests
    // unable to write files beyond 64 bytes. The result of setting the limit is therefore only
    // checked afterwards.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
    ASSERT_TRUE (limitSet);

    // Confirms that the state is larger than the limit, so the save above really was cut short.
    EXPECT_GT (writeState (processor).getSize(), 64u);
    EXPECT_EQ (bytesOf (target), old);
    EXPECT_EQ (presetFileNames(), juce::StringArray ("Bright.mirelune", "notes.txt")); // no temporary left
    EXPECT_EQ (editor->presetLabel, "Before");
    EXPECT_EQ (editor->lastShownProgram, 6);

    // Without the limit the same save goes through.
    HardwareEditor::presetFileChosen (safeEditor(), true, target);
    EXPECT_EQ (bytesOf (target), writeState (processor));
    EXPECT_EQ (editor->presetLabel, "Bright");
}

#endif
