#include "editor/HardwareEditor.h"

#include "platform/ApplicationData.h"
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

juce::Array<juce::File> findUserPresetFiles()
{
    const auto folder = HardwareEditor::presetFolder();
    if (folder == juce::File())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, presetPattern);
    std::sort (files.begin(), files.end(), comesBefore);
    return files;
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
    return base.getChildFile (presetSubfolder);
}

HardwareEditor::PresetDialogSetup HardwareEditor::preparePresetDialog (bool save)
{
    auto folder = presetFolder();
    if (folder == juce::File())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    else if (save)
        folder.createDirectory(); // a failure is ignored: the dialog still starts there

    using Flags = juce::FileBrowserComponent;
    if (save)
        return { "Save Mirelune preset", folder,
                 Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting };
    return { "Load Mirelune preset", folder, Flags::openMode | Flags::canSelectFiles };
}

void HardwareEditor::choosePresetFile (bool save)
{
    const auto setup = preparePresetDialog (save);
    // Replacing the chooser closes any dialog still open; its result is then never handled.
    fileChooser =
        std::make_unique<juce::FileChooser> (setup.title, setup.initialLocation, presetPattern, true, false, nullptr);
    fileChooser->launchAsync (setup.flags, [editor = juce::Component::SafePointer<juce::Component> (this),
                                            save] (const juce::FileChooser& chooser)
                              { presetFileChosen (editor, save, chooser.getResult()); });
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
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    const auto target = chosen.withFileExtension (presetExtension);
    if (! writePresetFile (target, block))
        return false;

    // Named after the file written, as the library will list it.
    lastShownProgram = processor.currentProgram;
    presetLabel = presetNameFromPath (target.getFullPathName());
    return true;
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
juce::String HardwareEditor::presetNameFromPath (const juce::String& path)
{
    // Either separator: a path may come from the other platform.
    const int start = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1;
    const int end = path.lastIndexOfChar ('.');
    return start < end ? path.substring (start, end) : path.substring (start);
}

bool HardwareEditor::readPresetFile (const juce::File& file, juce::MemoryBlock& block)
{
    if (! file.existsAsFile())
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
    // juce::File::replaceWithData would delete the target for an empty block, and would put a
    // temporary file that a full disk cut short in its place.
    if (block.isEmpty())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // Unbuffered, so that a short write shows in the result of write itself.
        juce::FileOutputStream stream (temporary.getFile(), 0);
        if (! stream.openedOk() || ! stream.write (block.getData(), block.getSize()))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
