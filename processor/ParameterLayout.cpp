/*
 * Builds the parameter list that the host sees and that saved states refer to by ID.
 * createParameterLayout() walks through the parameters in host order and hands each one to a small
 * helper for its kind: float, choice or on/off. The float helper takes its range from
 * makeFloatRange() and its text conversion from the two functions below, and both treat "decay" as
 * a special case. The IDs and the order of the choices are a contract with the snapshot reader and
 * with restoreState(), which look parameters up by the same strings and work with the same
 * indices.
 */
#include "processor/ParameterLayout.h"

#include "processor/StableFXBool.h"

#include <cmath>

// The position is the module index that ends the "on", "amount", "level" and "insert" IDs, so
// "on2" belongs to the reverb.
const char* const moduleNames[6] = { "Delay 1", "Delay 2", "Reverb", "Filter", "Distortion", "Doubling" };

// The order must match the delay ID table and the suffix numbers in the snapshot reader, which
// address the same columns by position. "Tone" is not among them, because it is cached on its own.
const char* const delayParameterSuffixes[9] = { "Flavor", "Mode",     "Division", "Feel",  "Spatial",
                                                "Ms",     "Feedback", "Feed",     "Legacy" };

// Shows whole numbers only: a decay of 2.3 s becomes "2300", and a slap of 95 ms becomes "95". The
// length limit that JUCE passes is ignored.
juce::String parameterValueToText (float plainValue, int, bool isDecay)
{
    const float factor = isDecay ? 1000.0f : 1.0f;
    return juce::String (juce::roundToInt (plainValue * factor));
}

// Reverses parameterValueToText(): "2300" typed for the decay gives 2.3. Text without a leading
// number reads as 0, and nothing is limited to the parameter's range here.
float parameterTextToValue (const juce::String& text, bool isDecay)
{
    const float factor = isDecay ? 1000.0f : 1.0f;
    auto value = static_cast<float> (text.getDoubleValue());
    // "nan" or "inf" would otherwise become the stored plain value.
    if (! std::isfinite (value))
        value = 0.0f;
    return value / factor;
}

// The skew below depends on the ID alone: "delay1Ms" and "delay2Ms" get it, while "doubleLeftMs"
// ends the same way but stays linear because it does not start with "delay".
juce::NormalisableRange<float> makeFloatRange (const juce::String& parameterId, float minimum, float maximum)
{
    // Values snap to whole units, so the dB parameters move in 1 dB steps. The decay is in seconds
    // and needs 0.001, which is the 1 ms step its text shows.
    const float interval = parameterId == "decay" ? 0.001f : 1.0f;
    juce::NormalisableRange<float> range (minimum, maximum, interval, 1.0f, false);

    // The two delay times put 300 ms at the middle of the travel.
    if (parameterId.startsWith ("delay") && parameterId.endsWith ("Ms"))
        range.setSkewForCentre (300.0f);

    return range;
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void makeFloatParameter (Layout& layout, const juce::String& id, const juce::String& name, float minimum, float maximum,
                         float defaultValue)
{
    const bool isDecay = id == "decay";
    // The lambdas live on inside the parameter after this function has returned, so they capture
    // the flag by value.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([isDecay] (float v, int length)
                                                        { return parameterValueToText (v, length, isDecay); })
                          .withValueFromStringFunction ([isDecay] (const juce::String& text)
                                                        { return parameterTextToValue (text, isDecay); });
    // The 1 is JUCE's version hint, and every parameter of this layout carries the same one.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, makeFloatRange (id, minimum, maximum), defaultValue, attributes));
}

void makeChoiceParameter (Layout& layout, const juce::String& id, const juce::String& name,
                          const juce::StringArray& choices, int defaultIndex)
{
    // The plain value of a choice is its index, and that is what a saved state holds. An entry put
    // in the middle of a list would change the meaning of states already saved.
    layout.add (
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
}

void makeBoolParameter (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<StableFXBool> (juce::ParameterID { id, 1 }, name, defaultValue));
}

juce::String makeDelayParameterName (int n, const juce::String& suffix)
{
    return "Delay " + juce::String (n) + " " + suffix;
}

// Gives "delay1Ms" from "delay1" and "Ms"; the result must equal the literal IDs in the snapshot
// reader.
juce::String makeDelayParameterId (const juce::String& prefix, const juce::String& suffix) { return prefix + suffix; }
} // namespace

// Renaming an ID or narrowing a range affects saved states as a whole: restoreState() ignores the
// entire block if one child names an unknown parameter or holds a value outside its range.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    // Held as juce::String so that the names can be joined to literals with +, which two plain
    // character pointers do not allow.
    const juce::String module[6] = { moduleNames[0], moduleNames[1], moduleNames[2],
                                     moduleNames[3], moduleNames[4], moduleNames[5] };
    // Shared by the older modifiers and the newer "Feel" parameters. The snapshot reader copies
    // the index from one to the other unchanged, so both need the same order.
    const juce::StringArray noteModifiers { "Straight", "Dotted", "Triplet" };
    const juce::StringArray delayTones { "Original", "Mirel Slap", "Mirel Medium", "Mirel Long" };
    const juce::StringArray slopes { "12 dB/oct", "24 dB/oct", "48 dB/oct" };

    for (int i = 0; i < 6; ++i)
    {
        const juce::String index (i);
        // Only module 2, the reverb, starts switched on.
        makeBoolParameter (layout, "on" + index, module[i] + " On", i == 2);
        makeFloatParameter (layout, "amount" + index, module[i] + (i < 2 ? " Mix %" : " Amount %"), 0.0f, 100.0f,
                            100.0f);
    }

    // For Delay 1 on its older parameters the reader adds 1 to this index to reach the "Division"
    // list below: "1/16" is 1 here and 2 there. "Slap" selects free time instead.
    makeChoiceParameter (layout, "shortNote", "Short timing", { "Slap", "1/16", "1/8" }, 0);
    makeChoiceParameter (layout, "shortModifier", "Short modifier", noteModifiers, 0);
    makeFloatParameter (layout, "slap", "Slap ms", 40.0f, 250.0f, 95.0f);
    makeFloatParameter (layout, "shortFeedback", "Short feedback %", 0.0f, 45.0f, 8.0f);
    // The offset for this list is 3: "1/4" is 1 here and 4 in "Division".
    makeChoiceParameter (layout, "longNote", "Long timing", { "1/8", "1/4", "1/2" }, 1);
    makeChoiceParameter (layout, "longModifier", "Long modifier", noteModifiers, 0);
    makeFloatParameter (layout, "longFeedback", "Long feedback %", 0.0f, 75.0f, 25.0f);
    makeFloatParameter (layout, "feed", "Long feed % (automate for throws)", 0.0f, 100.0f, 100.0f);

    makeChoiceParameter (layout, "verbMode", "Reverb environment", { "Mirel Room", "Mirel Hall", "Mirel Plate" }, 2);
    // The limits and the default are in seconds although the name says ms; the text conversion
    // makes up the difference.
    makeFloatParameter (layout, "decay", "Decay ms", 0.3f, 8.0f, 2.3f);
    makeFloatParameter (layout, "predelay", "Pre-delay ms", 0.0f, 150.0f, 0.0f);
    makeFloatParameter (layout, "hpf", "Reverb HPF Hz", 40.0f, 600.0f, 64.0f);
    makeFloatParameter (layout, "lpf", "Reverb LPF Hz", 2000.0f, 18000.0f, 14202.0f);

    makeChoiceParameter (layout, "filterMode", "Legacy filter character", { "Tone", "Band-pass", "Telephone" }, 0);
    makeFloatParameter (layout, "frequency", "Legacy filter frequency Hz", 200.0f, 8000.0f, 1000.0f);
    makeFloatParameter (layout, "shape", "Legacy filter shape", -100.0f, 100.0f, 0.0f);
    makeChoiceParameter (layout, "driveMode", "Distortion character", { "Warm", "Crunch", "Fuzz" }, 0);
    makeFloatParameter (layout, "drive", "Distortion drive %", 0.0f, 100.0f, 25.0f);
    makeChoiceParameter (layout, "doubleMode", "Doubling character", { "Tight", "Wide", "Chorus" }, 0);
    makeFloatParameter (layout, "spread", "Doubling spread %", 0.0f, 100.0f, 80.0f);
    makeChoiceParameter (layout, "patch", "Patch",
                         { "Parallel", "Distortion > Reverb", "Filter > Doubling", "Delay > Reverb + Filter",
                           "All six serial", "Custom cables", "Reverb > Distortion" },
                         0);

    // The cable-mask defaults are the first seven bytes of the parallel routing.
    const int edgeDefaults[7] = { 128, 128, 128, 16, 39, 128, 8 };
    // Each parameter holds one byte of the mask, hence the range 0 to 255.
    for (int k = 0; k < 7; ++k)
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "edge" + juce::String (k), 1 },
                                                               "Cable mask " + juce::String (k), 0, 255,
                                                               edgeDefaults[k]));

    makeFloatParameter (layout, "input", "Input dB", -24.0f, 12.0f, 0.0f);
    makeFloatParameter (layout, "output", "Output dB", -24.0f, 12.0f, 0.0f);
    makeFloatParameter (layout, "mix", "Mix %", 0.0f, 100.0f, 50.0f);
    makeFloatParameter (layout, "duck", "Duck %", 0.0f, 100.0f, 0.0f);
    makeFloatParameter (layout, "recovery", "Duck recovery ms", 80.0f, 1000.0f, 250.0f);
    makeBoolParameter (layout, "returnMode", "Return (wet only)", false);
    makeBoolParameter (layout, "bypass", "Bypass", false);
    makeChoiceParameter (layout, "shortTone", "Short tone", delayTones, 0);
    makeChoiceParameter (layout, "longTone", "Long tone", delayTones, 0);

    for (int n = 1; n <= 2; ++n)
    {
        const auto prefix = "delay" + juce::String (n);
        makeChoiceParameter (layout, makeDelayParameterId (prefix, "Flavor"),
                             makeDelayParameterName (n, "legacy character"), { "Tape", "Bright", "Dark" }, 0);
        makeChoiceParameter (layout, makeDelayParameterId (prefix, "Mode"), makeDelayParameterName (n, "timing mode"),
                             { "Time", "Sync" }, 1);
        // The default, index 4, is "1/4". The older note lists are mapped onto these positions by
        // fixed offsets, so an entry added at the front would shift them.
        makeChoiceParameter (layout, makeDelayParameterId (prefix, "Division"), makeDelayParameterName (n, "division"),
                             { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" }, 4);
        makeChoiceParameter (layout, makeDelayParameterId (prefix, "Feel"), makeDelayParameterName (n, "feel"),
                             noteModifiers, 0);
        makeChoiceParameter (layout, makeDelayParameterId (prefix, "Spatial"),
                             makeDelayParameterName (n, "stereo mode"), { "Stereo", "Ping-Pong", "Mono" }, 0);
        makeFloatParameter (layout, makeDelayParameterId (prefix, "Ms"), makeDelayParameterName (n, "time ms"), 1.0f,
                            4000.0f, 250.0f);
        makeFloatParameter (layout, makeDelayParameterId (prefix, "Feedback"), makeDelayParameterName (n, "feedback %"),
                            0.0f, 75.0f, 25.0f);
        makeFloatParameter (layout, makeDelayParameterId (prefix, "Feed"), makeDelayParameterName (n, "feed %"), 0.0f,
                            100.0f, 100.0f);
        makeBoolParameter (layout, makeDelayParameterId (prefix, "Legacy"), "Legacy original delay " + juce::String (n),
                           false);
    }

    // A separate loop keeps both tones behind all the other delay parameters; moving them into the
    // loop above would change the host's order.
    for (int n = 1; n <= 2; ++n)
        makeFloatParameter (layout, "delay" + juce::String (n) + "Tone", "Delay " + juce::String (n) + " Tone %", 0.0f,
                            100.0f, 50.0f);

    // By default the high-pass sits at its lowest frequency and the low-pass at its highest.
    makeFloatParameter (layout, "filterHP", "Filter HP Hz", 20.0f, 17850.0f, 20.0f);
    makeFloatParameter (layout, "filterLP", "Filter LP Hz", 23.0f, 20000.0f, 20000.0f);
    makeFloatParameter (layout, "filterHPRes", "Filter HP resonance %", 0.0f, 100.0f, 0.0f);
    makeFloatParameter (layout, "filterLPRes", "Filter LP resonance %", 0.0f, 100.0f, 0.0f);
    makeChoiceParameter (layout, "filterHPSlope", "Filter HP slope", slopes, 1);
    makeChoiceParameter (layout, "filterLPSlope", "Filter LP slope", slopes, 1);
    // The defaults of 16 and 21 ms are also the times that restoreState() gives to a block without
    // them whose doubling character is "Tight".
    makeFloatParameter (layout, "doubleLeftMs", "Doubler left voice ms", 10.0f, 50.0f, 16.0f);
    makeFloatParameter (layout, "doubleRightMs", "Doubler right voice ms", 10.0f, 50.0f, 21.0f);

    for (int i = 0; i < 6; ++i)
        makeFloatParameter (layout, "level" + juce::String (i),
                            "Module " + juce::String (i) + " Level % (100 unity, 200 +6dB)", 0.0f, 200.0f, 100.0f);

    // The filter and the distortion have no insert switch, so "insert3" and "insert4" do not exist
    // and readers must allow for the gap.
    for (int i : { 0, 1, 2, 5 })
        makeBoolParameter (layout, "insert" + juce::String (i), module[i] + " Insert (dry/wet + bypass)", false);

    return layout;
}
