// Loads the built Mirelune.vst3 through JUCE's VST3 hosting, as a host would.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include "desktop/PanelPoints.h"
#include "desktop/ScreenInput.h"

#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// The instance is null when loading failed. The description may be filled in even then, if the
// scan succeeded and only the creation did not.
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

juce::File bundlePath()
{
    // The environment variable takes precedence over the path compiled in, so the same test binary
    // can check another bundle. juce::File expects an absolute path.
    if (auto* overridden = std::getenv ("MIRELUNE_BUNDLE"))
        return juce::File (overridden);
    return juce::File (MIRELUNE_BUNDLE_PATH);
}

LoadedPlugin loadPlugin()
{
    LoadedPlugin plugin;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath().getFullPathName());
    // An empty scan leaves the instance null, and so does a failed creation below. The error text
    // is not passed on, so callers have to test the pointer.
    if (found.isEmpty())
        return plugin;

    plugin.description = *found[0];
    juce::String error;
    // The sample rate and block size are only the initial ones; a test that processes audio calls
    // prepareToPlay itself.
    plugin.instance = format.createInstanceFromDescription (plugin.description, 48000.0, 512, error);
    return plugin;
}

class HostHarness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadPlugin();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use
        // instance() without a null check.
        ASSERT_NE (plugin.instance, nullptr) << "could not load " << bundlePath().getFullPathName();
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    LoadedPlugin plugin;
};

void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    // A fixed seed makes every run repeat the same noise. nextFloat lies from 0 up to but not
    // including 1, so samples run from -0.25 to just below 0.25.
    juce::Random random (seed);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST_F (HostHarness, ReportsIdentity)
{
    // The description comes from the scan of the bundle, while the checks through instance() ask
    // the running plug-in, so both sources are covered.
    const auto& d = plugin.description;
    EXPECT_EQ (d.name, "Mirelune");
    EXPECT_EQ (d.manufacturerName, "Quorvane");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.category.contains ("Fx")) << d.category;
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (instance().getName(), "Mirelune");
    EXPECT_FALSE (instance().acceptsMidi());
    EXPECT_FALSE (instance().producesMidi());
}

// What the module's factory itself tells a host, read through the VST3 interfaces.
TEST (HostFactory, DescribesTheAudioAndControllerClasses)
{
    const auto library = bundlePath().getChildFile ("Contents/x86_64-linux/Mirelune.so");
    // Opens the binary directly, past JUCE's hosting, so the raw factory data can be read.
    // RTLD_NOW makes unresolved symbols fail here and not at a later call.
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    // The module has to be initialised before its factory is requested. On Linux the entry
    // function takes the handle from dlopen.
    ASSERT_TRUE (entry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Quorvane");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // The newer interface carries the version, vendor and subcategories of each class. A
    // successful query adds a reference, which is released separately at the end.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);

    // The order of the classes is left open: the loop notes which categories it meets, and the
    // checks after it require both.
    bool sawAudio = false, sawController = false;
    for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        const juce::String category (info.category);
        if (category == "Audio Module Class")
        {
            sawAudio = true;
            EXPECT_STREQ (info.name, "Mirelune");
            EXPECT_STREQ (info.subCategories, "Fx");
            EXPECT_STREQ (info.vendor, "Quorvane");
            EXPECT_STREQ (info.version, "1.0.0");
            // The SDK version this build really bundles.
            EXPECT_STREQ (info.sdkVersion, kVstVersionString);
        }
        else if (category == "Component Controller Class")
        {
            sawController = true;
        }
    }
    EXPECT_TRUE (sawAudio);
    EXPECT_TRUE (sawController);

    // Both references go back before the module's exit function runs, and the library is closed
    // last, because the factory's code and the exit function live inside it.
    factory2->release();
    factory->release();
    EXPECT_TRUE (exit());
    dlclose (handle);
}

TEST_F (HostHarness, ListsThePluginsParametersFirst)
{
    const auto& parameters = instance().getParameters();
    // The VST3 wrapper adds a bypass switch and a program selector of its own.
    ASSERT_GE (parameters.size(), 87);

    const char* const expectedNames[] = { "Delay 1 On", "Delay 1 Mix %", "Delay 2 On", "Delay 2 Mix %", "Reverb On" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (parameters[i]->getName (100), expectedNames[i]);

    // These samples along the list pin the order, because hosts and the tests below address
    // parameters by index. An insertion in the middle would shift the later names and fail here.
    EXPECT_EQ (parameters[32]->getName (100), "Patch");
    EXPECT_EQ (parameters[46]->getName (100), "Bypass");
    EXPECT_EQ (parameters[49]->getName (100), "Delay 1 legacy character");
    EXPECT_EQ (parameters[67]->getName (100), "Delay 1 Tone %");
    EXPECT_EQ (parameters[86]->getName (100), "Doubling Insert (dry/wet + bypass)");
    // This is the decay parameter. The instance is fresh, so the text shown is that of its default
    // value, limited to 10 characters.
    EXPECT_EQ (parameters[21]->getText (parameters[21]->getValue(), 10), "2300");
}

TEST_F (HostHarness, OffersTheFactoryPrograms)
{
    ASSERT_EQ (instance().getNumPrograms(), 23);
    // The first and last entries and one between them are checked, which would show a shifted list
    // as well as a wrong count.
    EXPECT_EQ (instance().getProgramName (0), "Mirel Plate");
    EXPECT_EQ (instance().getProgramName (7), "Delay Bloom + Telephone");
    EXPECT_EQ (instance().getProgramName (22), "Fuzz Drive");
}

TEST_F (HostHarness, AcceptsMonoOrStereoInputWithStereoOutputOnly)
{
    auto& p = instance();
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);

    // The layouts are only queried, not applied, so the instance keeps its stereo buses
    // throughout.
    juce::AudioProcessor::BusesLayout monoIn;
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.checkBusesLayoutSupported (monoIn));

    juce::AudioProcessor::BusesLayout monoOut;
    monoOut.inputBuses.add (juce::AudioChannelSet::stereo());
    monoOut.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (p.checkBusesLayoutSupported (monoOut));
}

TEST_F (HostHarness, ProcessesAudioWithZeroLatency)
{
    auto& p = instance();
    p.prepareToPlay (48000.0, 512);
    // Read after prepareToPlay, since a processor may settle its latency only once it knows the
    // sample rate and block size.
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_GE (p.getTailLengthSeconds(), 1.0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double energy = 0.0;
    // Each block gets its own seed, so the input does not repeat. Twenty blocks of 512 make 10240
    // samples, a little over 0.2 seconds at 48 kHz.
    for (int block = 0; block < 20; ++block)
    {
        fillNoise (buffer, block);
        p.processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            energy += static_cast<double> (buffer.getSample (0, i)) * buffer.getSample (0, i);
    }
    // The energy is the sum of squares of the left channel, so it stays at zero only if that
    // output is silent throughout.
    EXPECT_GT (energy, 0.0);
    p.releaseResources();
}

namespace
{
std::vector<float> parameterValues (juce::AudioPluginInstance& p)
{
    std::vector<float> values;
    // Stops before the wrapper's own parameters, so comparisons cover just the plug-in's 87. The
    // values are normalised and as the host sees them.
    for (int i = 0; i < 87; ++i)
        values.push_back (p.getParameters()[i]->getValue());
    return values;
}

void setHostParameter (juce::AudioPluginInstance& p, int index, float normalised)
{
    auto* parameter = p.getParameters()[index];
    // Wraps the change in a gesture, as a host does for a user's edit. The value is normalised,
    // not in plain units.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

// The host's state holds the plug-in's own block, base64 encoded, under "IComponent".
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState,
                                      const std::function<void (juce::MemoryBlock&)>& edit)
{
    // Works from the outside in: the host's XML, its component element, then the decoded block
    // that the callback may change. If a layer is missing, the result is empty and the callback
    // does not run.
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    if (xml == nullptr)
        return {};
    auto* component = xml->getChildByName ("IComponent");
    if (component == nullptr)
        return {};

    juce::MemoryBlock block;
    // MemoryBlock's text form puts the size in front of the data and is not standard base64, so
    // decoding and encoding both have to go through MemoryBlock.
    block.fromBase64Encoding (component->getAllSubText());
    edit (block);
    // The old text has to go first, because addTextElement appends and would leave both encodings
    // in the element.
    component->deleteAllTextElements();
    component->addTextElement (block.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// The plug-in's own state block inside what the host stores.
std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock hostState;
    p.getStateInformation (hostState);
    std::unique_ptr<juce::XmlElement> result;
    // Used here only to reach the decoded block: the callback parses it and changes nothing, and
    // the rebuilt host state is dropped. The result stays null if the component is missing or its
    // block does not parse.
    withComponentState (
        hostState, [&] (juce::MemoryBlock& block)
        { result = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())); });
    return result;
}
} // namespace

TEST_F (HostHarness, RestoresItsStateThroughTheHost)
{
    setHostParameter (instance(), 42, 0.8f);  // mix
    setHostParameter (instance(), 21, 0.25f); // decay
    setHostParameter (instance(), 0, 1.0f);   // Delay 1 on
    // Read back after the edits, so the comparison is with what the host really holds, including
    // any snapping of the values set above.
    const auto expected = parameterValues (instance());

    juce::MemoryBlock state;
    instance().getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);

    // A second, fresh instance receives the state, so matching values can only come from the
    // restore and not from the edits above.
    auto other = loadPlugin();
    ASSERT_NE (other.instance, nullptr);
    other.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const auto restored = parameterValues (*other.instance);
    // The small tolerance allows for rounding as values pass between normalised and plain form.
    for (int i = 0; i < 87; ++i)
        EXPECT_NEAR (restored[static_cast<size_t> (i)], expected[static_cast<size_t> (i)], 1e-6f) << i;
}

TEST_F (HostHarness, IgnoresACorruptStateAsAWhole)
{
    setHostParameter (instance(), 42, 0.8f);
    juce::MemoryBlock state;
    instance().getStateInformation (state);

    // Moves away from the saved values before the restore. If the damaged state were taken after
    // all, parameter 42 would go from 0.2 back to 0.8 and the final comparison would fail.
    setHostParameter (instance(), 42, 0.2f);
    setHostParameter (instance(), 43, 0.6f);
    const auto before = parameterValues (instance());

    const auto corrupt =
        withComponentState (state,
                            [] (juce::MemoryBlock& block)
                            {
                                ASSERT_GT (block.getSize(), 4u);
                                EXPECT_EQ (juce::String (static_cast<const char*> (block.getData()), 4), "VC2!");
                                // Only the first byte of the marker changes. The host's wrapping
                                // and the XML behind the marker stay intact, so the rejection has
                                // to come from the plug-in's own check of the block.
                                static_cast<char*> (block.getData())[0] = 'X';
                            });
    // Shows that the callback's block was found and wrapped again; an empty state would leave the
    // values alone for the wrong reason.
    ASSERT_GT (corrupt.getSize(), 0u);
    instance().setStateInformation (corrupt.getData(), static_cast<int> (corrupt.getSize()));
    EXPECT_EQ (parameterValues (instance()), before);
}

TEST_F (HostHarness, LoadsAProgramFromTheHostsList)
{
    instance().setCurrentProgram (4); // "Mirel Hall"
    EXPECT_EQ (instance().getCurrentProgram(), 4);

    // The wrapper applies the program inside its own parameter callback, so the host's cached
    // values lag; what the plug-in now holds shows in the state it hands the host.
    const auto state = pluginState (instance());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("program"), 4);
    const auto value = [&] (const char* id)
    { return state->getChildByAttribute ("id", id)->getDoubleAttribute ("value"); };
    // 4.4 has no exact binary form, so a stored float differs slightly from the double given here.
    // The values 1 and 160 are exact and can be compared directly.
    EXPECT_NEAR (value ("decay"), 4.4, 1e-5);
    EXPECT_EQ (value ("verbMode"), 1.0);
    EXPECT_EQ (value ("hpf"), 160.0);
}

TEST (HostEditor, OpensAndClosesInAWindow)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr);
    ASSERT_TRUE (plugin.instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.instance->createEditor());
    ASSERT_NE (editor, nullptr);
    // The opening size is 0.6 of the 2200 by 1480 design space in both directions.
    EXPECT_EQ (editor->getWidth(), 1320);
    EXPECT_EQ (editor->getHeight(), 888);

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    // The window system answers through events, so the message loop has to run before the editor
    // can count as showing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_TRUE (editor->isShowing());

    editor->removeFromDesktop();
    // The editor goes before the plug-in instance that created it, and the loop then runs once
    // more so that pending window messages are handled while the plug-in is still loaded.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

namespace
{
// The host's view of a plug-in parameter by its display name, among the plug-in's own parameters
// (the wrapper adds a bypass switch and a program selector after them).
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // The index limit matters for names such as "Bypass", which the wrapper may use as well.
    // Returns null if no parameter of the plug-in has the name.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name && parameter->getParameterIndex() < 87)
            return parameter;
    return nullptr;
}

// Runs the message loop until the condition holds or five seconds have passed; a loaded machine
// can take a while to deliver the pointer's events and the parameter changes they make.
bool eventually (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 5000 && ! condition(); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return condition();
}

// Where a point of the panel's design space lies on screen, for an editor of that size.
juce::Point<int> onScreen (const juce::Component& editor, juce::Point<float> design)
{
    const auto w = static_cast<float> (editor.getWidth()), h = static_cast<float> (editor.getHeight());
    // The smaller ratio keeps the whole panel visible, and the rest is split evenly as margins. At
    // 880 by 592 the scale is 0.4 with no margins, so (1840, 210) lands at (736, 84). At 1320 by
    // 1000 it is 0.6 with 56 pixels above and below.
    const float s = std::min (w / 2200.0f, h / 1480.0f);
    const juce::Point<float> local (design.x * s + (w - 2200.0f * s) * 0.5f, design.y * s + (h - 1480.0f * s) * 0.5f);
    return editor.getScreenPosition() + local.roundToInt();
}
} // namespace

// The loaded plug-in's editor in a window of its own on the X server, reached by a real pointer
// and keyboard at screen pixels.
class HostEditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! pointer.available())
            GTEST_SKIP() << "no X server with the XTEST extension";

        plugin = loadPlugin();
        ASSERT_NE (plugin.instance, nullptr);
        editor.reset (plugin.instance->createEditor());
        editor->addToDesktop (0);
        editor->setTopLeftPosition (40, 30);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    }

    void TearDown() override
    {
        if (editor == nullptr)
            return;
        editor->removeFromDesktop();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    // Gives the view a new size, which the plug-in's view takes at once (onSize), and lets the
    // window settle.
    bool resize (int width, int height)
    {
        editor->setSize (width, height);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        return editor->getWidth() == width;
    }

    // A cable carried from the reverb's output to the doubler's input, with a key pressed on the way.
    void carryReverbToDoubler (ScreenInput::KeySymbol keyOnTheWay = 0)
    {
        const auto reverbOutput = onScreen (*editor, panelPoints::jack (2, true));
        const auto doublingInput = onScreen (*editor, panelPoints::jack (5, false));
        pointer.moveTo (reverbOutput);
        pointer.button (true);
        for (int step = 1; step <= 6; ++step)
        {
            pointer.moveTo (reverbOutput + (doublingInput - reverbOutput) * step / 6);
            if (step == 3 && keyOnTheWay != 0)
                pointer.key (keyOnTheWay);
        }
        pointer.button (false);
    }

    ScreenInput pointer { [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); } };
    LoadedPlugin plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Clicks and drags of a real pointer on the open window reach the panel's controls at any size
// the host gives the view, and change the parameters the host sees.
TEST_F (HostEditorWindow, ControlsAnswerARealPointer)
{
    auto* bypass = parameterNamed (*plugin.instance, "Bypass");
    auto* mix = parameterNamed (*plugin.instance, "Mix %");
    ASSERT_NE (bypass, nullptr);
    ASSERT_NE (mix, nullptr);

    for (const auto size : { juce::Point<int> (1320, 888), juce::Point<int> (1760, 1184), juce::Point<int> (880, 592) })
    {
        ASSERT_TRUE (resize (size.x, size.y));

        // The BYPASS button toggles.
        const float before = bypass->getValue();
        pointer.moveTo (onScreen (*editor, panelPoints::centreOf (panel::bypassButton)));
        pointer.button (true);
        pointer.button (false);
        EXPECT_TRUE (eventually ([&] { return std::abs (bypass->getValue() - before) > 0.5f; })) << size.toString();

        // The mix dial turns with a drag upwards: 150 screen pixels for the whole range.
        mix->setValueNotifyingHost (0.0f);
        ASSERT_TRUE (eventually ([&] { return mix->getValue() < 0.01f; }));
        const auto dial = onScreen (*editor, panelPoints::dial ("mix"));
        pointer.moveTo (dial);
        pointer.button (true);
        for (int step = 1; step <= 5; ++step)
            pointer.moveTo (dial - juce::Point<int> (0, 15 * step));
        pointer.button (false);
        EXPECT_TRUE (eventually ([&] { return std::abs (mix->getValue() - 0.5f) < 0.02f; }))
            << size.toString() << ": " << mix->getValue();
    }

    // A cable carried from the reverb's output to the doubler's input makes the routing custom.
    auto* patch = parameterNamed (*plugin.instance, "Patch");
    ASSERT_NE (patch, nullptr);
    EXPECT_EQ (patch->getValue(), 0.0f);
    carryReverbToDoubler();
    EXPECT_TRUE (eventually ([&] { return patch->getValue() > 0.0f; }));

    // For looking at: the window as the X server shows it.
    if (const auto path = juce::SystemStats::getEnvironmentVariable ("MIRELUNE_WINDOW_PNG", {}); path.isNotEmpty())
    {
        juce::FileOutputStream stream (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (pointer.capture (editor->getScreenBounds()), stream);
    }
}

// Escape while a cable is carried drops it in a host's window too. There the key reaches the
// plug-in's window, whose own component holds the editor, which never takes the focus.
TEST_F (HostEditorWindow, EscapeDropsACarriedCable)
{
    auto* patch = parameterNamed (*plugin.instance, "Patch");
    ASSERT_NE (patch, nullptr);

    carryReverbToDoubler (XK_Escape);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_EQ (patch->getValue(), 0.0f) << "the dropped cable was plugged in";

    // Without the key, the same drag plugs the cable in.
    carryReverbToDoubler();
    EXPECT_TRUE (eventually ([&] { return patch->getValue() > 0.0f; }));
}

// The preset library open while the host gives the view a new size: it is laid out again for that
// size and still covers all of it.
TEST_F (HostEditorWindow, PresetLibraryFollowsANewSize)
{
    auto* bypass = parameterNamed (*plugin.instance, "Bypass");
    auto* character = parameterNamed (*plugin.instance, "Distortion character");
    ASSERT_NE (bypass, nullptr);
    ASSERT_NE (character, nullptr);
    const auto presetName = panelPoints::centreOf (panel::presetNameButton);
    const auto bypassButton = panelPoints::centreOf (panel::bypassButton);
    const auto click = [this] (juce::Point<int> where)
    {
        pointer.moveTo (where);
        pointer.button (true);
        pointer.button (false);
    };

    // Opened at 1320 x 888 and shrunk: the last item, "Fuzz Drive", sits where the library lays it
    // out for 880 x 592 (centred, 27 items, rows of 24 pixels in two columns of 288), not below
    // the window's edge.
    ASSERT_TRUE (resize (1320, 888));
    click (onScreen (*editor, presetName));
    ASSERT_TRUE (resize (880, 592));
    click (editor->getScreenPosition() + juce::Point<int> (140 + 12 + 288 + 141, 96 + 100 + 11 * 24 + 10));
    EXPECT_TRUE (eventually ([&] { return character->getValue() > 0.99f; })) << character->getValue();

    // Opened at 880 x 592 and grown: a press on the BYPASS button, beyond the old size, only closes
    // the library; the next one reaches the button.
    const float bypassBefore = bypass->getValue();
    click (onScreen (*editor, presetName));
    ASSERT_TRUE (resize (1760, 1184));
    click (onScreen (*editor, bypassButton));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (bypass->getValue(), bypassBefore) << "the press went through the open library";
    click (onScreen (*editor, bypassButton));
    EXPECT_TRUE (eventually ([&] { return std::abs (bypass->getValue() - bypassBefore) > 0.5f; }));
}

int main (int argc, char** argv)
{
    ScreenInput::tolerateXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
