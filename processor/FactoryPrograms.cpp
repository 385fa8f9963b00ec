/*
 * Loads a factory program by resetting the parameters and writing the program's own values over a
 * common base. setCurrentProgram runs the stages in a fixed order: base, writeProgramPart, the
 * delay settings mapped from the legacy values, writeTailPart, doubler times, then output trim and
 * filter preset. Later stages read back or overwrite what earlier ones wrote, so moving a write to
 * another stage can change the result. The writes go through ProgramWriter to setPlainParameter,
 * which the filter presets also use.
 */
#include "processor/FactoryPrograms.h"

#include "engine/CableMask.h"
#include "engine/ExactCompare.h"
#include "engine/ModuleIndex.h"
#include "processor/LegacyDelayMapping.h"
#include "processor/MireluneProcessor.h"

// Column order of filterPresetTable: applyFilterPreset pairs the two arrays by index, so they must
// be reordered together.
const char* const filterPresetParameterIds[6] = { "filterHP",    "filterLP",      "filterHPRes",
                                                  "filterLPRes", "filterHPSlope", "filterLPSlope" };

const float filterPresetTable[filterPresetRowCount][6] = {
    { 90.0f, 2200.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { 500.0f, 18000.0f, 10.0f, 0.0f, 0.0f, 0.0f },
    { 500.0f, 3000.0f, 0.0f, 0.0f, 1.0f, 1.0f },
    { 850.0f, 2600.0f, 10.0f, 18.0f, 1.0f, 1.0f },
};

namespace
{
// An unknown ID reads as 0, so a misspelt one gives no error, just a wrong value.
float readRawParameter (const juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId)
{
    auto* raw = parameters.getRawParameterValue (parameterId);
    return raw != nullptr ? raw->load (std::memory_order_seq_cst) : 0.0f;
}

// The Input -> module -> Output cables, each kept only while the mask stays valid.
CableMask singleModuleCables (int module)
{
    CableMask mask;
    // The shift binds tighter than the or: module 3 sets bit 3, which is the value 8, in the
    // input's row.
    mask[inputNode] = static_cast<uint8_t> (mask[inputNode] | 1 << module);
    if (! isValidCableMask (mask))
        mask = CableMask {};

    // Kept so that a refused output cable takes back that one cable and not the input cable as
    // well.
    const auto withoutOutput = mask;
    mask[module] = static_cast<uint8_t> (mask[module] | 1 << outputBit);
    if (! isValidCableMask (mask))
        mask = withoutOutput;

    return mask;
}

// Every program write is one gesture with its plain value.
class ProgramWriter
{
public:
    // Holds a reference, so the processor must outlive the writer; setCurrentProgram keeps the
    // writer on its stack.
    explicit ProgramWriter (MireluneProcessor& p) : processor (p) {}

    void operator() (const juce::String& parameterId, float plainValue) const
    {
        processor.setPlainParameter (parameterId, plainValue);
    }

    void plateSettings() const { reverbSettings (2.0f, 2.3f, 0.0f, 64.0f, 14202.0f); }
    void hallSettings() const { reverbSettings (1.0f, 4.4f, 4.0f, 160.0f, 6100.0f); }
    void roomSettings() const { reverbSettings (0.0f, 0.82f, 55.0f, 67.0f, 7824.0f); }

    // The five reverb writes of a named group, in their order.
    void reverbSettings (float verbMode, float decay, float predelay, float hpf, float lpf) const
    {
        (*this) ("verbMode", verbMode);
        (*this) ("decay", decay);
        (*this) ("predelay", predelay);
        (*this) ("hpf", hpf);
        (*this) ("lpf", lpf);
    }

    // Writes all seven edge values, zero rows included, so no cable from an earlier setting stays
    // behind.
    void cablesThrough (int module) const
    {
        const auto mask = singleModuleCables (module);
        for (int k = 0; k < 7; ++k)
            (*this) ("edge" + juce::String (k), static_cast<float> (mask[k]));
    }

private:
    MireluneProcessor& processor;
};

// Programs 5 and 15.
void distortedReverbPart (const ProgramWriter& write, float drive, float decaySeconds)
{
    write ("patch", 6.0f);
    write ("on4", 1.0f);
    write ("driveMode", 2.0f);
    write ("drive", drive);
    write ("amount4", 100.0f);
    write ("verbMode", 1.0f);
    // writeTailPart later puts the hall settings over the reverb values written here: both
    // programs end with decay 4.4, predelay 4 and lpf 6100, while hpf stays 160.
    write ("decay", decaySeconds);
    write ("input", 6.0f);
    write ("hpf", 160.0f);
    write ("lpf", 12000.0f);
}

// Programs 11 to 13.
void fullWetFilterPart (const ProgramWriter& write, float filterMode, float frequencyHz, float shape)
{
    // The cables come before the patch: deriveCableMask reads the edges only while the patch is
    // customCablesPatch, so all seven are in place once it is selected.
    write.cablesThrough (filterModule);
    write ("patch", static_cast<float> (customCablesPatch));
    // The base in setCurrentProgram switches module 2 on, so a program without reverb has to
    // switch it off again.
    write ("on2", 0.0f);
    write ("on3", 1.0f);
    write ("amount3", 100.0f);
    write ("mix", 100.0f);
    write ("filterMode", filterMode);
    write ("frequency", frequencyHz);
    write ("shape", shape);
}

// Programs 16 to 18: one tape delay, reverb off.
void tapeDelayPart (const ProgramWriter& write, bool shortOn, float shortTone, float longTone, float longNote,
                    float longFeedback)
{
    // Settings of both delays are written whichever one is on, since mapLegacyDelay later runs for
    // both. "slap" becomes the time in ms of each, and longNote 1 becomes division 4, a quarter
    // note.
    write ("on2", 0.0f);
    write ("on0", shortOn ? 1.0f : 0.0f);
    write ("on1", shortOn ? 0.0f : 1.0f);
    write ("shortTone", shortTone);
    write ("longTone", longTone);
    write ("slap", 77.0f);
    write ("shortFeedback", 26.0f);
    write ("longNote", longNote);
    write ("longFeedback", longFeedback);
    write ("mix", 50.0f);
    write ("duck", 0.0f);
}

// Programs 20 to 22: the distortion alone, fully driven.
void driveAlonePart (const ProgramWriter& write, float driveMode)
{
    // Called from writeTailPart, so the delay parameters have already been mapped by the time
    // these values are written.
    write.cablesThrough (distortionModule);
    write ("patch", static_cast<float> (customCablesPatch));
    write ("on2", 0.0f);
    write ("on4", 1.0f);
    write ("driveMode", driveMode);
    write ("drive", 100.0f);
}

// Writes only what differs from the defaults and the common base, in legacy terms where delays are
// concerned. Within a case the last write to a parameter wins.
void writeProgramPart (const ProgramWriter& write, int index)
{
    switch (index)
    {
        case 0:
            write.plateSettings();
            break;
        case 1:
            write ("on2", 0.0f);
            write ("on0", 1.0f);
            write ("amount0", 100.0f);
            write ("slap", 115.0f);
            write ("shortFeedback", 18.0f);
            break;
        case 2:
            // Through mapLegacyDelay this gives delay 2 synced, division 1 + 3 = 4 (a quarter
            // note) and feedback 38.
            write ("on1", 1.0f);
            write ("amount1", 90.0f);
            write ("longNote", 1.0f);
            write ("longFeedback", 38.0f);
            write ("amount2", 55.0f);
            write ("duck", 15.0f);
            break;
        case 3:
            write ("on2", 0.0f);
            write ("on5", 1.0f);
            write ("amount5", 100.0f);
            write ("spread", 80.0f);
            write ("doubleMode", 1.0f);
            break;
        case 4:
            write.hallSettings();
            write ("duck", 0.0f);
            break;
        case 5:
            distortedReverbPart (write, 85.0f, 2.5f);
            break;
        case 6:
            write ("patch", 2.0f);
            write ("on2", 0.0f);
            write ("on3", 1.0f);
            write ("on5", 1.0f);
            write ("amount5", 100.0f);
            write ("doubleMode", 1.0f);
            write ("spread", 80.0f);
            write ("filterMode", 1.0f);
            write ("frequency", 1300.0f);
            write ("shape", -65.0f);
            break;
        case 7:
            write ("patch", 3.0f);
            write ("on1", 1.0f);
            write ("on3", 1.0f);
            write ("amount1", 100.0f);
            // Reaches delay 2 as Feel 1, which is Dotted.
            write ("longModifier", 1.0f);
            write ("longFeedback", 50.0f);
            write ("amount2", 100.0f);
            write ("verbMode", 1.0f);
            write ("decay", 2.8f);
            write ("filterMode", 2.0f);
            write ("frequency", 1100.0f);
            write ("shape", -80.0f);
            write ("amount3", 100.0f);
            break;
        case 8:
            write ("patch", 4.0f);
            // Switches every module on at full amount first; the write of 65 to "amount4" below
            // has to stay after this loop or it would be lost.
            for (int i = 0; i < moduleCount; ++i)
            {
                write ("on" + juce::String (i), 1.0f);
                write ("amount" + juce::String (i), 100.0f);
            }
            write ("shortFeedback", 15.0f);
            write ("longFeedback", 35.0f);
            write ("amount4", 65.0f);
            write ("drive", 75.0f);
            write ("driveMode", 1.0f);
            write ("verbMode", 2.0f);
            break;
        case 9:
            write ("on2", 0.0f);
            write ("on5", 1.0f);
            write ("amount5", 100.0f);
            write ("spread", 65.0f);
            write ("doubleMode", 2.0f);
            break;
        case 10:
            write.roomSettings();
            break;
        case 11:
            fullWetFilterPart (write, 2.0f, 1200.0f, -100.0f);
            break;
        case 12:
            fullWetFilterPart (write, 0.0f, 2000.0f, -100.0f);
            break;
        case 13:
            fullWetFilterPart (write, 0.0f, 2000.0f, 100.0f);
            break;
        case 14:
            // The reverb values of this case are replaced by the room settings in writeTailPart:
            // decay 0.8 ends as 0.82 and predelay 4 as 55.
            write ("patch", 1.0f);
            write ("on4", 1.0f);
            write ("driveMode", 1.0f);
            write ("drive", 100.0f);
            write ("amount4", 100.0f);
            write ("input", 9.0f);
            write ("verbMode", 0.0f);
            write ("decay", 0.8f);
            write ("predelay", 4.0f);
            write ("hpf", 120.0f);
            write ("lpf", 10000.0f);
            break;
        case 15:
            distortedReverbPart (write, 100.0f, 3.4f);
            break;
        case 16:
            tapeDelayPart (write, true, 1.0f, 3.0f, 1.0f, 39.0f);
            break;
        case 17:
            tapeDelayPart (write, false, 0.0f, 2.0f, 0.0f, 25.0f);
            break;
        case 18:
            tapeDelayPart (write, false, 0.0f, 3.0f, 1.0f, 39.0f);
            break;
        // Programs 19 to 22 also come here: they are written by writeTailPart, and their delays
        // are mapped from the defaults.
        default:
            break;
    }
}

// Runs after the modern delay parameters are derived, so nothing here feeds them.
void writeTailPart (const ProgramWriter& write, int index)
{
    switch (index)
    {
        // The hall group replaces all five reverb values from writeProgramPart: program 7 ends
        // with decay 4.4, not 2.8.
        case 5:
        case 7:
        case 15:
            write.hallSettings();
            break;
        case 14:
            write.roomSettings();
            break;
        // The mapping loop does not write the delay tone, so the value set here stands.
        case 17:
            write ("delay2Tone", 85.0f);
            break;
        case 18:
            write ("delay2Tone", 20.0f);
            break;
        // The doubler mode must be written before setCurrentProgram picks the doubler times from
        // it; mode 0 gives 16 and 21 ms.
        case 19:
            write ("on2", 0.0f);
            write ("on5", 1.0f);
            write ("doubleMode", 0.0f);
            write ("spread", 80.0f);
            break;
        case 20:
            driveAlonePart (write, 0.0f);
            break;
        case 21:
            driveAlonePart (write, 1.0f);
            break;
        case 22:
            driveAlonePart (write, 2.0f);
            break;
        default:
            break;
    }
}

// Output trim in dB (0 where the program leaves the output alone) and filter preset row (0: none).
struct ProgramEnding
{
    // Kept apart from the level, so that a program without a trim leaves "output" at its default
    // instead of writing 0 dB.
    bool trimsOutput;
    float outputDb;
    int filterRow;
};

// Indexed by program number. If factoryProgramCount grows without a new row here, the language
// zero-fills the entry, which means no trim and no preset.
const ProgramEnding programEndings[factoryProgramCount] = {
    { false, 0.0f, 0 }, { false, 0.0f, 0 }, { false, 0.0f, 0 }, { true, -3.0f, 0 }, // 0 .. 3
    { false, 0.0f, 0 }, { true, -6.0f, 0 }, { false, 0.0f, 3 }, { false, 0.0f, 4 }, // 4 .. 7
    { false, 0.0f, 0 }, { true, -3.0f, 0 }, { false, 0.0f, 0 }, { false, 0.0f, 4 }, // 8 .. 11
    { false, 0.0f, 1 }, { false, 0.0f, 2 }, { true, -9.0f, 0 }, { true, -6.0f, 0 }, // 12 .. 15
    { false, 0.0f, 0 }, { false, 0.0f, 0 }, { false, 0.0f, 0 }, { true, -3.0f, 0 }, // 16 .. 19
    { false, 0.0f, 0 }, { false, 0.0f, 0 }, { false, 0.0f, 0 },                     // 20 .. 22
};
} // namespace

// Writes one parameter in its own units as a complete gesture; an unknown ID is ignored. The value
// is stored before the call returns, and setCurrentProgram relies on this when it reads back what
// it has just written.
void MireluneProcessor::setPlainParameter (const juce::String& parameterId, float plainValue)
{
    if (auto* parameter = parameters.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        // The host side works in 0..1, so the plain value is converted through the parameter's own
        // range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

// Rows count from 1, as in ProgramEnding. Row 3 reads table index 2: high-pass 500 Hz, low-pass
// 3000 Hz, no resonance, slope choice 1 for both. Row 0 or one past the table changes nothing.
void MireluneProcessor::applyFilterPreset (int row)
{
    if (row < 1 || row > filterPresetRowCount)
        return;

    filterModern.store (true, std::memory_order_relaxed);
    for (int column = 0; column < 6; ++column)
        setPlainParameter (filterPresetParameterIds[column], filterPresetTable[row - 1][column]);
}

// An index out of range leaves every parameter as it was.
void MireluneProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= factoryProgramCount)
        return;

    // Read before the reset and written back after it, so "returnMode" survives a program change.
    const bool returnModeWasOn = readRawParameter (parameters, "returnMode") > 0.5f;

    // The reset reaches the host as plain changes, without gestures.
    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    const ProgramWriter write (*this);
    write ("returnMode", returnModeWasOn ? 1.0f : 0.0f);

    currentProgram = index;
    // Set outright, because parameterChanged raises these flags only for a change it is told of,
    // and ignores those that arrive while restoringState is on.
    filterModern.store (true, std::memory_order_seq_cst);
    delay1Modern.store (true, std::memory_order_seq_cst);
    delay2Modern.store (true, std::memory_order_seq_cst);

    // The common base: reverb on at full amount with the plate settings, delay 1 off. Programs
    // overwrite it where they differ.
    write ("on0", 0.0f);
    write ("on2", 1.0f);
    write ("amount2", 100.0f);
    write ("mix", 50.0f);
    write.plateSettings();

    writeProgramPart (write, index);

    // The programs are written in the legacy terms; the modern delay parameters follow them.
    for (int n = 1; n <= 2; ++n)
    {
        // Reads the current parameters, so it has to follow writeProgramPart. Program 1 gives
        // delay 1 "slap" 115 as its time and 18 as its feedback.
        const auto settings = mapLegacyDelay (n, [this] (const char* id) { return readRawParameter (parameters, id); });
        const auto prefix = "delay" + juce::String (n);
        write (prefix + "Flavor", settings.flavor);
        write (prefix + "Mode", settings.mode);
        write (prefix + "Ms", settings.ms);
        write (prefix + "Division", settings.division);
        write (prefix + "Feel", settings.feel);
        write (prefix + "Feedback", settings.feedback);
        write (prefix + "Feed", settings.feed);
        write (prefix + "Spatial", settings.spatial);
    }

    writeTailPart (write, index);

    // Must follow writeTailPart, which sets the mode for program 19. Program 3, with mode 1, gets
    // 23 and 28 ms.
    write ("doubleLeftMs", exactlyEqual (readRawParameter (parameters, "doubleMode"), 0.0f) ? 16.0f : 23.0f);
    write ("doubleRightMs", exactlyEqual (readRawParameter (parameters, "doubleMode"), 0.0f) ? 21.0f : 28.0f);

    const auto& ending = programEndings[index];
    if (ending.trimsOutput)
        write ("output", ending.outputDb);
    // Last of the parameter writes, so the preset's six values stand. Program 6 uses row 3,
    // programs 7 and 11 row 4.
    if (ending.filterRow != 0)
        applyFilterPreset (ending.filterRow);

    updateHostDisplay();
}
