#include "editor/HardwareEditor.h"

#include "platform/ApplicationData.h"
#include "platform/FileReplacement.h"
#include "platform/RegularFile.h"
#include "processor/FactoryPrograms.h"

#include <algorithm>

// The preset library: factory programs, the two fixed setups and the user's preset files, whose
// content is exactly the processor's state block.

namespace
{
constexpr int newPatchItem = 100;
constexpr int savePresetItem = 101;
constexpr int loadPresetItem = 102;
constexpr int seriesInsertItem = 103;
constexpr int firstUserPresetItem = 1000;

const char* const presetExtension = "mirelune";
const char* const presetPattern = "*.mirelune";
const char* const presetSubfolder = "Quorvane/Mirelune/Presets";
const char* const presetNotSavedNotice = "Preset not saved: the file could not be written.";
const char* const presetNeedsNameNotice = "Preset not saved: type a name for it.";

// The question before replacing a preset that the dialog did not ask about.
constexpr int replacePresetItem = 1;
constexpr int keepPresetItem = 2;

struct PlainWrite
{
    const char* parameterId;
    float value;
};

// After the serial cables: the send modules become inserts, filter and distortion go off,
// the delays take musical divisions ("1/8", "1/4") and the mix runs fully wet.
const PlainWrite seriesInsertWrites[] = {
    { "insert0", 1.0f },  { "insert1", 1.0f },  { "insert2", 1.0f },        { "insert5", 1.0f },
    { "on3", 0.0f },      { "on4", 0.0f },      { "amount0", 25.0f },       { "amount1", 25.0f },
    { "amount2", 20.0f }, { "amount5", 35.0f }, { "delay1Division", 3.0f }, { "delay2Division", 4.0f },
    { "mix", 100.0f },
};

// Ascending by full path without regard to case, as the files are listed on Windows; names that
// differ only in case keep a fixed order.
bool comesBefore (const juce::File& a, const juce::File& b)
{
    const auto& pathA = a.getFullPathName();
    const auto& pathB = b.getFullPathName();
    const int order = pathA.compareIgnoreCase (pathB);
    return order != 0 ? order < 0 : pathA.compare (pathB) < 0;
}

// Hidden files are no presets (a save cut short, a copy's metadata), and only a regular file can
// be read without waiting on it (a named pipe would block until something writes to it).
bool isPresetFile (const juce::File& file)
{
    return ! file.getFileName().startsWithChar ('.') && platform::isRegularFile (file);
}

juce::Array<juce::File> findUserPresetFiles()
{
    const auto folder = HardwareEditor::presetFolder();
    if (folder == juce::File())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, presetPattern);
    files.removeIf ([] (const juce::File& file) { return ! isPresetFile (file); });
    std::sort (files.begin(), files.end(), comesBefore);
    return files;
}

// An extension that names a kind of file ("txt", "mirelune"): a letter, then letters and digits.
bool namesAKindOfFile (const juce::String& extension)
{
    return extension.isNotEmpty() && juce::CharacterFunctions::isLetter (extension[0])
           && extension.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

// Where a dialog starts so that it opens inside the folder with no name filled in. JUCE's Linux
// dialogs take the last element of the start's path as the name to save under, so a save starts at
// the folder's path with a separator after it, whose last element is empty; an open dialog only
// selects that element, which leaves it showing the folder.
juce::File insideFolder (const juce::File& folder, bool save)
{
#if JUCE_LINUX || JUCE_BSD
    if (save)
        return juce::File::createFileWithoutCheckingPath (juce::File::addTrailingSeparator (folder.getFullPathName()));
#else
    juce::ignoreUnused (save);
#endif
    return folder;
}
} // namespace

//==============================================================================
juce::PopupMenu HardwareEditor::buildPresetMenu()
{
    juce::PopupMenu library;
    library.addItem (newPatchItem, "New / INIT");
    library.addItem (savePresetItem, "Save preset...");
    library.addItem (loadPresetItem, "Load preset...");
    library.addItem (seriesInsertItem, "Series / insert setup");
    for (int i = 0; i < factoryProgramCount; ++i)
        library.addItem (i + 1, factoryProgramNames[i], true, i == processor.currentProgram);

    userPresetFiles = findUserPresetFiles();
    for (int n = 0; n < userPresetFiles.size(); ++n)
        library.addItem (firstUserPresetItem + n,
                         "User / " + presetNameFromPath (userPresetFiles.getReference (n).getFullPathName()));
    return library;
}

void HardwareEditor::showPresetMenu()
{
    // The overlay is a member, so its buttons never outlive the editor that the closure names.
    menu.showMenu (
        *this, buildPresetMenu(), {}, [this] (int itemId) { presetMenuHandler (itemId); }, true);
}

void HardwareEditor::presetMenuHandler (int itemId)
{
    if (itemId == newPatchItem)
        initPatch();
    else if (itemId == savePresetItem)
        choosePresetFile (true);
    else if (itemId == loadPresetItem)
        choosePresetFile (false);
    else if (itemId == seriesInsertItem)
        seriesInsertSetup();
    else if (itemId >= firstUserPresetItem)
        loadPresetFile (userPresetFiles[itemId - firstUserPresetItem]); // a stale index reads an empty file
    else if (itemId >= 1 && itemId <= factoryProgramCount)
    {
        processor.setCurrentProgram (itemId - 1);
        lastShownProgram = itemId - 1;
        presetLabel = factoryProgramNames[itemId - 1];
    }
    repaint();
}

void HardwareEditor::initPatch()
{
    // The one reset that the host sees as plain changes, without gestures.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    // As after a factory program: every module on its modern settings.
    processor.filterModern.store (true, std::memory_order_seq_cst);
    processor.delay1Modern.store (true, std::memory_order_seq_cst);
    processor.delay2Modern.store (true, std::memory_order_seq_cst);

    // The defaults leave only the reverb on.
    for (int i = 0; i < 6; ++i)
        setParameterValue ("on" + juce::String (i), 1.0f);
    writeCableMask (parallelCableMask());
    presetLabel = "INIT";

    // Any cable in the hand is dropped.
    dropCarriedCable();
    repaint();
}

void HardwareEditor::seriesInsertSetup()
{
    initPatch();
    writeCableMask (serialCableMask());
    for (const auto& write : seriesInsertWrites)
        setParameterValue (write.parameterId, write.value);
    presetLabel = "Series / Insert";
}

//==============================================================================
juce::File HardwareEditor::presetFolder()
{
    const auto base = platform::applicationDataFolder();
    if (base == juce::File())
        return {};
    const auto folder = base.getChildFile (presetSubfolder);
    if (folder.exists() && ! folder.isDirectory())
        return {};
    return folder;
}

HardwareEditor::PresetDialogSetup HardwareEditor::preparePresetDialog (bool save)
{
    // Made for loading too, so that the first dialog opens inside it as well.
    auto folder = presetFolder();
    if (folder != juce::File())
        folder.createDirectory(); // a failure leaves the home folder below
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    using Flags = juce::FileBrowserComponent;
    if (save)
        return { "Save Mirelune preset", insideFolder (folder, true),
                 Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting };
    return { "Load Mirelune preset", insideFolder (folder, false), Flags::openMode | Flags::canSelectFiles };
}

void HardwareEditor::choosePresetFile (bool save)
{
    const auto setup = preparePresetDialog (save);
    // Replacing the chooser closes any dialog still open; its result is then never handled.
    fileChooser =
        std::make_unique<juce::FileChooser> (setup.title, setup.initialLocation, presetPattern, true, false, nullptr);

    // JUCE's Linux dialog moves the whole host into the folder so that its helper program starts
    // there. The helper has started when launchAsync returns, and answers with a full path.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    fileChooser->launchAsync (setup.flags, [editor = juce::Component::SafePointer<juce::Component> (this),
                                            save] (const juce::FileChooser& chooser)
                              { presetFileChosen (editor, save, chooser.getResult()); });
    if (workingFolder != juce::File())
        workingFolder.setAsCurrentWorkingDirectory();
}

void HardwareEditor::presetFileChosen (juce::Component::SafePointer<juce::Component> editor, bool save,
                                       const juce::File& chosen)
{
    auto* self = asHardwareEditor (editor);
    if (self == nullptr || chosen.getFullPathName().isEmpty())
        return;

    if (save)
        self->savePresetFile (chosen);
    else
        self->loadPresetFile (chosen);
    self->repaint();
}

HardwareEditor* HardwareEditor::asHardwareEditor (const juce::Component::SafePointer<juce::Component>& editor)
{
    return dynamic_cast<HardwareEditor*> (editor.getComponent());
}

bool HardwareEditor::savePresetFile (const juce::File& chosen)
{
    // A dialog that trims its answer returns the folder for a name of spaces.
    const auto target = presetTargetFor (chosen);
    if (target == juce::File() || chosen.isDirectory())
    {
        showNotice (presetNeedsNameNotice);
        return false;
    }

    // The dialog asked before replacing the file it returned; another one is asked about here.
    // Only a preset can be replaced, so there is nothing to ask about a folder of that name.
    if (target != chosen && target.exists())
    {
        if (platform::isRegularFile (target))
            askBeforeReplacing (target);
        else
            showNotice (presetNotSavedNotice);
        return false;
    }
    return writePresetAndName (target);
}

bool HardwareEditor::writePresetAndName (const juce::File& target)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    if (! writePresetFile (target, block))
    {
        showNotice (presetNotSavedNotice);
        return false;
    }

    // Named after the file written, as the library will list it.
    lastShownProgram = processor.currentProgram;
    presetLabel = presetNameFromPath (target.getFullPathName());
    return true;
}

void HardwareEditor::askBeforeReplacing (const juce::File& target)
{
    juce::PopupMenu question;
    question.addItem (replacePresetItem, "Replace " + target.getFileName());
    question.addItem (keepPresetItem, "Keep the existing preset");
    menu.showMenu (
        *this, question, { getWidth() / 2, getHeight() / 3 },
        [this, target] (int itemId)
        {
            if (itemId == replacePresetItem)
                writePresetAndName (target);
            repaint();
        },
        false);
}

bool HardwareEditor::loadPresetFile (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! readPresetFile (file, block)
        || processor.restoreState (block.getData(), static_cast<int> (block.getSize()))
               != MireluneProcessor::StateResult::accepted)
        return false;

    lastShownProgram = processor.currentProgram;
    presetLabel = presetNameFromPath (file.getFullPathName());
    return true;
}

//==============================================================================
juce::File HardwareEditor::presetTargetFor (const juce::File& chosen)
{
    // A preset is never a hidden file, which the library would not list.
    auto name = chosen.getFileName().trimCharactersAtStart (".").trimCharactersAtEnd (".");
    const int dot = name.lastIndexOfChar ('.');
    if (dot > 0 && namesAKindOfFile (name.substring (dot + 1)))
        name = name.substring (0, dot);
    if (name.trim().isEmpty())
        return {};
    return chosen.getSiblingFile (name + "." + presetExtension);
}

juce::String HardwareEditor::presetNameFromPath (const juce::String& path)
{
#if JUCE_WINDOWS
    const int start = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1;
#else
    // A backslash is an ordinary character of a file name here.
    const int start = path.lastIndexOfChar ('/') + 1;
#endif
    const int end = path.lastIndexOfChar ('.');
    return start < end ? path.substring (start, end) : path.substring (start);
}

bool HardwareEditor::readPresetFile (const juce::File& file, juce::MemoryBlock& block)
{
    if (! platform::isRegularFile (file))
        return false;

    juce::FileInputStream stream (file);
    if (! stream.openedOk() || stream.getTotalLength() > maxPresetFileBytes)
        return false;

    // One byte past the limit, so that a file that grew since its size was read is refused too.
    block.reset();
    stream.readIntoMemoryBlock (block, static_cast<int> (maxPresetFileBytes) + 1);
    return stream.getStatus().wasOk() && static_cast<juce::int64> (block.getSize()) <= maxPresetFileBytes;
}

bool HardwareEditor::writePresetFile (const juce::File& target, const juce::MemoryBlock& block)
{
    // An empty block would leave an empty preset in place of a good one.
    if (block.isEmpty())
        return false;
    return platform::replaceFileContents (target, block.getData(), block.getSize());
}
