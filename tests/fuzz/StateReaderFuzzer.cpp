// Coverage-guided fuzz target for the saved-state reader (libFuzzer, built with -DMIRELUNE_FUZZ=ON).
//
// Every input is handed to restoreState on a processor in the default state. The call must
// return quickly and the next audio block must be finite; either nothing changed, or every
// parameter is in its range and the state written now reads back to the same values.
//
// Two modes of the same program write its inputs instead of fuzzing:
//   --write-seeds=DIR       the default state, every factory program and a schema-1 block
//   --write-dictionary=FILE the element, attribute and parameter names, and the markup tokens

#include "helpers/ProcessorTestSupport.h"
#include "processor/FactoryPrograms.h"
#include "processor/MireluneProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
using Result = MireluneProcessor::StateResult;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// A real block loads in well under a millisecond, the largest in under 0.1 s; this leaves room
// for the sanitizers.
constexpr double slowRestoreMs = 1000.0;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state reader check failed: %s\n", what);
    std::abort();
}

void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    MireluneProcessor processor; // takes every input
    MireluneProcessor reader;    // reads back what the processor writes after an accepted input
    juce::MemoryBlock defaultState;
    ProcessorSnapshot defaultSnapshot;
    bool changed = false; // the processor has left the default state
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    Fixture()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        defaultState = writeState (processor);
        defaultSnapshot = takeSnapshot (processor);
    }

    // Back to the default state and a freshly prepared engine, after an input that changed them.
    void reset()
    {
        if (! changed)
            return;
        require (restore (processor, defaultState) == Result::accepted, "the default state loads");
        require (writeState (processor) == defaultState, "the default state reads back the same");
        processor.prepareToPlay (sampleRate, blockSize);
        changed = false;
    }
};

Fixture& fixture()
{
    // Built once and never destroyed: libFuzzer leaves through exit().
    static auto* const instance = new Fixture();
    return *instance;
}

// A block of the processor's audio from a fixed input. The engine is prepared afresh whenever
// the parameters change, so that the output depends on this input alone.
bool nextBlockIsFinite (Fixture& f)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            f.buffer.setSample (channel, i, 0.5f * std::sin (0.05f * static_cast<float> (i + 7 * channel)));
    f.processor.processBlock (f.buffer, f.midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (f.buffer.getSample (channel, i)))
                return false;
    return true;
}

bool everyParameterInRange (MireluneProcessor& processor)
{
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        auto& parameter = parameterAt (processor, i);
        const float value = plainValue (processor, parameter.paramID);
        const auto& range = parameter.getNormalisableRange();
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return false;
    }
    return processor.getCurrentProgram() >= 0 && processor.getCurrentProgram() < factoryProgramCount
           && ! processor.restoringState.load();
}

bool writeFile (const juce::File& file, const juce::MemoryBlock& block)
{
    return file.replaceWithData (block.getData(), block.getSize());
}

// A block as the reader's older schema had it: the root without the modern flags, and no
// children for the parameters that schema 1 lacked (the reader migrates or fills them in).
juce::MemoryBlock schemaOneBlock (MireluneProcessor& processor)
{
    auto xml = juce::parseXML (blockText (writeState (processor)));
    require (xml != nullptr, "the writer's text parses");
    xml->setAttribute ("schema", 1);
    for (auto* name : { "filterModern", "delay1Modern", "delay2Modern" })
        xml->removeAttribute (name);

    for (auto* child = xml->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        const auto id = child->getStringAttribute ("id");
        const bool newerThanSchemaOne = id.startsWith ("delay1") || id.startsWith ("delay2")
                                        || id.startsWith ("filterH") || id.startsWith ("filterL")
                                        || id.startsWith ("level") || id.startsWith ("insert") || id == "doubleLeftMs"
                                        || id == "doubleRightMs";
        if (newerThanSchemaOne)
            xml->removeChildElement (child, true);
        child = next;
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

int writeSeeds (const juce::File& folder)
{
    require (folder.createDirectory().wasOk(), "the seed folder can be created");
    MireluneProcessor processor;
    bool written = writeFile (folder.getChildFile ("default.state"), writeState (processor));
    for (int program = 0; program < factoryProgramCount; ++program)
    {
        processor.setCurrentProgram (program);
        written =
            written
            && writeFile (folder.getChildFile ("program-" + juce::String (program).paddedLeft ('0', 2) + ".state"),
                          writeState (processor));
    }

    MireluneProcessor fresh;
    const auto legacy = schemaOneBlock (fresh);
    require (fresh.restoreState (legacy.getData(), static_cast<int> (legacy.getSize())) == Result::accepted,
             "the schema-1 seed loads");
    written = written && writeFile (folder.getChildFile ("schema-1.state"), legacy);
    return written ? 0 : 1;
}

int writeDictionary (const juce::File& file)
{
    juce::StringArray entries;
    const auto add = [&entries] (const juce::String& token)
    {
        // libFuzzer's dictionary syntax: a quoted string with '\' and '"' escaped.
        entries.addIfNotAlreadyThere ("\"" + token.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"");
    };

    // The format's names, then the markup around them.
    add ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    for (const auto& token : juce::StringArray::fromTokens (
             "MIRELUNE_STATE PARAM id value schema program filterModern delay1Modern delay2Modern base64: VC2! "
             "< > </ /> =\" \" ' <!-- --> <![CDATA[ ]]> <!DOCTYPE <? ?> &amp; &lt; &gt; &quot; &apos; &# &#x ;",
             false))
        add (token);

    MireluneProcessor processor;
    for (int i = 0; i < processor.getParameters().size(); ++i)
        add (parameterIdAt (processor, i));

    return file.replaceWithText (entries.joinIntoString ("\n") + "\n") ? 0 : 1;
}
} // namespace

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
    {
        const juce::String argument ((*argv)[i]);
        if (argument.startsWith ("--write-seeds=") || argument.startsWith ("--write-dictionary="))
        {
            juce::ScopedJuceInitialiser_GUI juceRuntime;
            const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (
                argument.fromFirstOccurrenceOf ("=", false, false));
            std::exit (argument.startsWith ("--write-seeds=") ? writeSeeds (path) : writeDictionary (path));
        }
    }

    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = fixture();

    // Every input starts from the default state.
    f.reset();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = f.processor.restoreState (data, static_cast<int> (std::min<size_t> (size, 1u << 30)));
    require (juce::Time::getMillisecondCounterHiRes() - start < slowRestoreMs, "the call returns quickly");

    if (result == Result::ignored)
    {
        require (takeSnapshot (f.processor) == f.defaultSnapshot, "an ignored block changes no value, program or flag");
        require (writeState (f.processor) == f.defaultState, "an ignored block changes no state");
        require (nextBlockIsFinite (f), "the next block is finite");
        return 0;
    }

    f.changed = true;
    f.processor.prepareToPlay (sampleRate, blockSize);
    require (nextBlockIsFinite (f), "the next block is finite");
    require (everyParameterInRange (f.processor), "every parameter is in its range");
    require (restore (f.reader, writeState (f.processor)) == Result::accepted, "the written state loads");
    require (takeSnapshot (f.reader) == takeSnapshot (f.processor), "the written state reads back the same");
    return 0;
}
