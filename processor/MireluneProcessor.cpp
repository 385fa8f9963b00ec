/*
 * Sets up the plug-in's parameters and answers the host's questions about programs, buses and the
 * editor. The constructor looks up each raw parameter value once and keeps the pointers, which the
 * audio code then loads without searching by name. It also listens to the modern delay and filter
 * parameters: parameterChanged turns a change to one of them into a flag that this group is in
 * use. The destructor takes the same listeners off again.
 */
#include "processor/MireluneProcessor.h"

#include "editor/HardwareEditor.h"
#include "processor/FactoryPrograms.h"
#include "processor/ParameterLayout.h"

namespace
{
// Constructor and destructor both walk this list, so a listener added through it is also removed.
// The order fixes what each filterRaw index means.
const char* const modernFilterIds[6] = { "filterHP",    "filterLP",      "filterHPRes",
                                         "filterLPRes", "filterHPSlope", "filterLPSlope" };

juce::String delayParameterId (int n, const char* suffix) { return "delay" + juce::String (n) + suffix; }
} // namespace

MireluneProcessor::MireluneProcessor() :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, "MIRELUNE_STATE", createParameterLayout())
{
    // getRawParameterValue returns null for an ID that is not in the layout, and deriveCableMask
    // uses its pointers unchecked, so the edge and patch IDs must exist in createParameterLayout.
    for (int i = 0; i < 6; ++i)
    {
        const juce::String index (i);
        onRaw[i] = parameters.getRawParameterValue ("on" + index);
        amountRaw[i] = parameters.getRawParameterValue ("amount" + index);
        levelRaw[i] = parameters.getRawParameterValue ("level" + index);
    }

    // Only these four modules get an insert parameter here; entries 3 and 4 of insertRaw are not
    // set by this loop.
    for (int i : { 0, 1, 2, 5 })
        insertRaw[i] = parameters.getRawParameterValue ("insert" + juce::String (i));

    for (int k = 0; k < 7; ++k)
        edgeRaw[k] = parameters.getRawParameterValue ("edge" + juce::String (k));
    patchRaw = parameters.getRawParameterValue ("patch");
    cacheSnapshotParameters();

    for (int n = 1; n <= 2; ++n)
        for (int s = 0; s < 9; ++s)
        {
            // n counts from 1 as in the IDs, the arrays from 0: delay 2 is stored in delayRaw[1].
            const auto id = delayParameterId (n, delayParameterSuffixes[s]);
            delayRaw[n - 1][s] = parameters.getRawParameterValue (id);
            parameters.addParameterListener (id, this);
        }

    // The tone is not among the nine suffixes of delayParameterSuffixes, so it has its own loop
    // and its own array.
    for (int n = 1; n <= 2; ++n)
    {
        const auto id = delayParameterId (n, "Tone");
        delayToneRaw[n - 1] = parameters.getRawParameterValue (id);
        parameters.addParameterListener (id, this);
    }

    for (int f = 0; f < 6; ++f)
    {
        filterRaw[f] = parameters.getRawParameterValue (modernFilterIds[f]);
        parameters.addParameterListener (modernFilterIds[f], this);
    }
}

// Mirrors the constructor's 26 registrations: nine suffixes and a tone for each delay, and six
// filter IDs. A parameter added there must be removed here too.
MireluneProcessor::~MireluneProcessor()
{
    for (int n = 1; n <= 2; ++n)
        for (int s = 0; s < 9; ++s)
            parameters.removeParameterListener (delayParameterId (n, delayParameterSuffixes[s]), this);

    for (int n = 1; n <= 2; ++n)
        parameters.removeParameterListener (delayParameterId (n, "Tone"), this);

    for (auto* id : modernFilterIds)
        parameters.removeParameterListener (id, this);
}

const juce::String MireluneProcessor::getName() const { return "Mirelune"; }

void MireluneProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepareToPlay (sampleRate);

    // The plug-in reports no latency; the host is told only if another value was set.
    if (getLatencySamples() != 0)
        setLatencySamples (0);
}

void MireluneProcessor::releaseResources() {}

bool MireluneProcessor::acceptsMidi() const { return false; }

bool MireluneProcessor::producesMidi() const { return false; }

bool MireluneProcessor::hasEditor() const { return true; }

int MireluneProcessor::getNumPrograms() { return factoryProgramCount; }

int MireluneProcessor::getCurrentProgram() { return currentProgram; }

const juce::String MireluneProcessor::getProgramName (int index)
{
    if (index < 0 || index >= factoryProgramCount)
        return {};
    return factoryProgramNames[index];
}

// Renaming is ignored, as getProgramName reads from a constant table.
void MireluneProcessor::changeProgramName (int, const juce::String&) {}

bool MireluneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    // Mono input is accepted because processBlockBody copies channel 0 to channel 1 before
    // rendering; the output must be stereo.
    if (input == juce::AudioChannelSet::mono())
        return true;

    return input == juce::AudioChannelSet::stereo();
}

void MireluneProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Values that arrive while a state is being restored must not mark a group as modern.
    if (restoringState.load (std::memory_order_relaxed))
        return;

    // These prefixes match the six modern filter IDs but not "filterMode", which a program may
    // write without raising the flag.
    if (parameterID.startsWith ("filterH") || parameterID.startsWith ("filterL"))
        filterModern.store (true, std::memory_order_relaxed);

    // The legacy delay IDs, such as "shortTone" or "slap", do not start this way and leave the
    // flags alone.
    if (parameterID.startsWith ("delay1"))
        delay1Modern.store (true, std::memory_order_relaxed);
    else if (parameterID.startsWith ("delay2"))
        delay2Modern.store (true, std::memory_order_relaxed);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new MireluneProcessor(); }

juce::AudioProcessorEditor* MireluneProcessor::createEditor() { return new HardwareEditor (*this); }
