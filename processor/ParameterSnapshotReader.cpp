/*
 * Turns the current parameter values into one plain ParameterSnapshot, without locks and normally
 * without looking up an ID. cacheSnapshotParameters() has to run first, since plainValue() reads
 * through the pointers it stores; the other groups come from pointer arrays that must be filled by
 * then too. Each value is checked for being finite, then scaled from percent to a fraction or cut
 * to an index where needed. Every value is a separate atomic load, so a snapshot taken during a
 * change can hold both old and new values.
 */
#include "processor/MireluneProcessor.h"

#include <cmath>

namespace
{
// The cached pointers supply the values. The IDs in this table and the next ones serve only to
// find a default when a value is not finite, so each must line up with its pointer array.
const char* const onIds[6] = { "on0", "on1", "on2", "on3", "on4", "on5" };
const char* const amountIds[6] = { "amount0", "amount1", "amount2", "amount3", "amount4", "amount5" };
const char* const levelIds[6] = { "level0", "level1", "level2", "level3", "level4", "level5" };
// The null entries are never looked up, because the reader tests the insert pointer first.
const char* const insertIds[6] = { "insert0", "insert1", "insert2", nullptr, nullptr, "insert5" };
const char* const filterIds[6] = { "filterHP",    "filterLP",      "filterHPRes",
                                   "filterLPRes", "filterHPSlope", "filterLPSlope" };
const char* const delayIds[2][9] = { { "delay1Flavor", "delay1Mode", "delay1Division", "delay1Feel", "delay1Spatial",
                                       "delay1Ms", "delay1Feedback", "delay1Feed", "delay1Legacy" },
                                     { "delay2Flavor", "delay2Mode", "delay2Division", "delay2Feel", "delay2Spatial",
                                       "delay2Ms", "delay2Feedback", "delay2Feed", "delay2Legacy" } };
const char* const delayToneIds[2] = { "delay1Tone", "delay2Tone" };

// Must stay in step with the enum below. The compiler rejects an entry too many, but one too few
// would leave a null ID at the end.
const char* const snapshotIds[MireluneProcessor::snapshotParameterCount] = {
    "doubleLeftMs", "doubleRightMs", "shortTone",  "longTone",  "shortNote",  "shortModifier", "longNote",
    "longModifier", "verbMode",      "filterMode", "driveMode", "doubleMode", "slap",          "shortFeedback",
    "longFeedback", "feed",          "decay",      "predelay",  "hpf",        "lpf",           "frequency",
    "shape",        "drive",         "spread",     "input",     "output",     "mix",           "duck",
    "recovery",     "returnMode",    "bypass",
};

// The other parameters that the snapshot reads, in the order of snapshotIds.
enum SnapshotParameter
{
    // Counting starts at 0, so bypassId is 30, the last of the 31 entries. A name added in only
    // one of the two lists would make every later index read the wrong parameter.
    doubleLeftMsId,
    doubleRightMsId,
    shortToneId,
    longToneId,
    shortNoteId,
    shortModifierId,
    longNoteId,
    longModifierId,
    verbModeId,
    filterModeId,
    driveModeId,
    doubleModeId,
    slapId,
    shortFeedbackId,
    longFeedbackId,
    feedId,
    decayId,
    predelayId,
    hpfId,
    lpfId,
    frequencyId,
    shapeId,
    driveId,
    spreadId,
    inputId,
    outputId,
    mixId,
    duckId,
    recoveryId,
    returnModeId,
    bypassId,
};

enum DelaySuffix
{
    // Column numbers in delayIds and delayRaw. Columns 0 and 8, "Flavor" and "Legacy", have no
    // name here because the snapshot does not read them.
    modeSuffix = 1,
    divisionSuffix = 2,
    feelSuffix = 3,
    spatialSuffix = 4,
    msSuffix = 5,
    feedbackSuffix = 6,
    feedSuffix = 7
};

// Gain of a module level: 50 gives 0.5 and 100 gives 1. Above that the slope is slightly flatter,
// so that 200 gives 1.99526, which is exactly +6 dB, where a plain percentage would give 2. Both
// parts meet at 100 without a jump.
float levelLaw (float percent) noexcept
{
    if (percent <= 100.0f)
        return percent * 0.01f;
    return (percent - 100.0f) * 0.009952623f + 1.0f;
}

// Casting NaN to int is undefined, so values pass through finiteOrDefault() before they get here.
int truncated (float value) noexcept { return static_cast<int> (value); }

// A host can store any normalised value, NaN included; such a value reads as the parameter's
// default so that it never reaches the engine.
float finiteOrDefault (const juce::RangedAudioParameter* parameter, float value) noexcept
{
    if (std::isfinite (value))
        return value;
    // JUCE keeps the default normalised, so it is converted to the plain scale that the caller
    // works in.
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getDefaultValue()) : 0.0f;
}

// The tree is searched only when the value is not finite, which keeps the normal path free of
// look-ups.
float finiteOrDefault (const juce::AudioProcessorValueTreeState& tree, const char* id, float value) noexcept
{
    return std::isfinite (value) ? value : finiteOrDefault (tree.getParameter (id), value);
}
} // namespace

void MireluneProcessor::cacheSnapshotParameters()
{
    for (int k = 0; k < snapshotParameterCount; ++k)
    {
        // An unknown ID yields a null pointer, which plainValue() later reads as 0.
        snapshotRaw[k] = parameters.getRawParameterValue (snapshotIds[k]);
        snapshotParameters[k] = parameters.getParameter (snapshotIds[k]);
    }
}

float MireluneProcessor::plainValue (int parameter) const noexcept
{
    if (auto* raw = snapshotRaw[parameter])
        return finiteOrDefault (snapshotParameters[parameter], raw->load());
    return 0.0f;
}

ParameterSnapshot& MireluneProcessor::readParameterSnapshot (ParameterSnapshot& s) const noexcept
{
    // Clears whatever the caller's record held, so a reused record carries nothing over from an
    // earlier read.
    s = ParameterSnapshot();

    // Dereferences the pointer without a test, so apart from the insert switches every cached
    // pointer must be set before the first snapshot.
    const auto cached = [this] (std::atomic<float>* raw, const char* id) noexcept
    { return finiteOrDefault (parameters, id, raw->load (std::memory_order_relaxed)); };

    for (int i = 0; i < 6; ++i)
    {
        s.moduleOn[i] = cached (onRaw[i], onIds[i]) > 0.5f;
        s.amount[i] = cached (amountRaw[i], amountIds[i]) * 0.01f;
        s.level[i] = levelLaw (cached (levelRaw[i], levelIds[i]));
        s.insertOn[i] = insertRaw[i] != nullptr && cached (insertRaw[i], insertIds[i]) > 0.5f;
    }

    s.doublerTimesValid = true;
    s.doubleLeftMs = plainValue (doubleLeftMsId);
    s.doubleRightMs = plainValue (doubleRightMsId);

    // The flag does not decide what is filled in: the record also gets the legacy mode, frequency
    // and shape further down.
    s.filterModern = filterModern.load (std::memory_order_relaxed);
    s.filterHpHz = cached (filterRaw[0], filterIds[0]);
    s.filterLpHz = cached (filterRaw[1], filterIds[1]);
    s.filterHpRes = cached (filterRaw[2], filterIds[2]);
    s.filterLpRes = cached (filterRaw[3], filterIds[3]);
    // This is the index of the slope, so 24 dB/oct arrives as 1.
    s.filterHpSlope = truncated (cached (filterRaw[4], filterIds[4]));
    s.filterLpSlope = truncated (cached (filterRaw[5], filterIds[5]));

    // The delay loop at the end reuses several of these fields, so they have to be filled before
    // it.
    s.shortTone = truncated (plainValue (shortToneId));
    s.longTone = truncated (plainValue (longToneId));
    s.shortNote = truncated (plainValue (shortNoteId));
    s.shortModifier = truncated (plainValue (shortModifierId));
    s.longNote = truncated (plainValue (longNoteId));
    s.longModifier = truncated (plainValue (longModifierId));
    s.verbMode = truncated (plainValue (verbModeId));
    s.filterMode = truncated (plainValue (filterModeId));
    s.driveMode = truncated (plainValue (driveModeId));
    s.doubleMode = truncated (plainValue (doubleModeId));
    s.slapMs = plainValue (slapId);
    s.shortFeedback = plainValue (shortFeedbackId) * 0.01f;
    s.longFeedback = plainValue (longFeedbackId) * 0.01f;
    s.longFeed = plainValue (feedId) * 0.01f;
    // Already in seconds, so it is not scaled.
    s.decaySeconds = plainValue (decayId);
    s.predelayMs = plainValue (predelayId);
    s.reverbHpfHz = plainValue (hpfId);
    s.reverbLpfHz = plainValue (lpfId);
    s.legacyFilterHz = plainValue (frequencyId);
    // Runs from -1 to 1, unlike the other fractions.
    s.legacyFilterShape = plainValue (shapeId) * 0.01f;
    s.drive = plainValue (driveId) * 0.01f;
    s.spread = plainValue (spreadId) * 0.01f;
    s.inputDb = plainValue (inputId);
    s.outputDb = plainValue (outputId);
    s.mix = plainValue (mixId) * 0.01f;
    s.duck = plainValue (duckId) * 0.01f;
    s.duckRecoveryMs = plainValue (recoveryId);
    s.returnMode = plainValue (returnModeId) > 0.5f;
    s.bypass = plainValue (bypassId) > 0.5f;

    // Each delay has its own flag, so one can run on the newer parameters while the other still
    // follows the older ones.
    const bool modern[2] = { delay1Modern.load (std::memory_order_relaxed),
                             delay2Modern.load (std::memory_order_relaxed) };
    for (int d = 0; d < 2; ++d)
    {
        auto& delay = s.delay[d];
        const auto value = [&] (int suffix) noexcept { return cached (delayRaw[d][suffix], delayIds[d][suffix]); };

        delay.voicing = 1;
        delay.mode = truncated (value (modeSuffix));
        delay.division = truncated (value (divisionSuffix));
        delay.feel = truncated (value (feelSuffix));
        delay.spatial = truncated (value (spatialSuffix));
        // Set ahead of the branch below and not overwritten there, so the tone applies to both
        // kinds of delay.
        delay.tonePercent = cached (delayToneRaw[d], delayToneIds[d]);
        delay.timeMs = value (msSuffix);
        delay.feedback = value (feedbackSuffix) * 0.01f;
        delay.feed = value (feedSuffix) * 0.01f;

        if (modern[d])
            continue;

        // The older short-delay (Delay 1) and long-delay (Delay 2) parameters.
        const bool shortDelay = d == 0;
        // Replaces the fixed voicing 1 with the tone index, 0 to 3.
        delay.voicing = shortDelay ? s.shortTone : s.longTone;
        // Delay 1 runs in free time (0) only for "Slap", the first short note, and in sync (1) for
        // the others. Delay 2 is always in sync.
        delay.mode = shortDelay ? (plainValue (shortNoteId) > 0.0f ? 1 : 0) : 1;
        // Moves the older note index onto the "Division" list: short "1/8" is 2 + 1 = 3, and long
        // "1/8" is 0 + 3 = 3.
        delay.division =
            shortDelay ? truncated (plainValue (shortNoteId) + 1.0f) : truncated (plainValue (longNoteId) + 3.0f);
        delay.feel = shortDelay ? s.shortModifier : s.longModifier;
        // Tone 3, "Mirel Long", brings ping-pong with it; the other tones are stereo.
        delay.spatial = delay.voicing == 3 ? 1 : 0;
        delay.timeMs = s.slapMs;
        delay.feedback = shortDelay ? s.shortFeedback : s.longFeedback;
        // The older short delay has no feed parameter, so it is fed in full.
        delay.feed = shortDelay ? 1.0f : s.longFeed;
    }

    s.delaySettingsValid = true;
    return s;
}
