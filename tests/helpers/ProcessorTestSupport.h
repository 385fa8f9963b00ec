/*
 * Gives the processor tests one way to set, read and compare the whole processor state. A snapshot
 * gathers the plain parameter values in host order together with the program and the mode flags,
 * so a test can take one before and one after an operation and compare them. The state block
 * helpers build the binary form that a restore reads, from text or raw bytes, with an optional
 * false length for malformed input. The remaining helpers pass such blocks to the processor or
 * turn a written block back into text.
 */
#pragma once

#include "processor/MireluneProcessor.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Shared by the processor tests: setting plain values, and what a restore or a program may change.
struct ProcessorSnapshot
{
    std::vector<float> plainValues; // all parameters, in host order
    int program = 0;
    bool delay1Modern = true, delay2Modern = true, filterModern = true, restoringState = false;

    // The sizes are compared first, which keeps memcmp inside both vectors. Being bitwise, the
    // comparison also tells 0.0 from -0.0.
    bool operator== (const ProcessorSnapshot& other) const
    {
        // Compared bitwise so that a NaN that slipped in would never compare equal by accident.
        return plainValues.size() == other.plainValues.size()
               && std::memcmp (plainValues.data(), other.plainValues.data(), plainValues.size() * sizeof (float)) == 0
               && program == other.program && delay1Modern == other.delay1Modern && delay2Modern == other.delay2Modern
               && filterModern == other.filterModern && restoringState == other.restoringState;
    }
    bool operator!= (const ProcessorSnapshot& other) const { return ! (*this == other); }
};

inline juce::RangedAudioParameter& parameterAt (MireluneProcessor& processor, int index)
{
    // The index must name a ranged parameter: the assertion acts in debug builds only, and the
    // reference is formed from the pointer either way.
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    jassert (parameter != nullptr);
    return *parameter;
}

inline juce::String parameterIdAt (MireluneProcessor& processor, int index)
{
    return parameterAt (processor, index).paramID;
}

inline float plainValue (const MireluneProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

inline float plainDefault (MireluneProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // The default is stored normalised, so it is converted to the units that plainValue returns.
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

inline void setPlain (MireluneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// "All six serial" with every module on and the costliest setting of each: Hall 8 s, both
// delays at voicing 3, the 48 dB/oct filter with resonance, Crunch 100 %, Chorus.
inline void configureHeaviest (MireluneProcessor& processor)
{
    setPlain (processor, "patch", 4);
    // Builds the IDs "on0" to "on5", one switch for each of the six modules.
    for (int i = 0; i < 6; ++i)
        setPlain (processor, "on" + juce::String (i), 1);
    setPlain (processor, "verbMode", 1);
    setPlain (processor, "decay", 8);
    // The mode flags are members of the processor and not parameters, so they are assigned
    // directly and no host notification goes with them.
    processor.delay1Modern = false;
    processor.delay2Modern = false;
    setPlain (processor, "shortTone", 3);
    setPlain (processor, "longTone", 3);
    setPlain (processor, "shortFeedback", 45);
    setPlain (processor, "longFeedback", 75);
    setPlain (processor, "filterHPSlope", 2);
    setPlain (processor, "filterLPSlope", 2);
    setPlain (processor, "filterHP", 200);
    setPlain (processor, "filterLP", 8000);
    setPlain (processor, "filterHPRes", 60);
    setPlain (processor, "filterLPRes", 60);
    setPlain (processor, "driveMode", 1);
    setPlain (processor, "drive", 100);
    setPlain (processor, "doubleMode", 2);
    processor.filterModern = true;
}

inline ProcessorSnapshot takeSnapshot (MireluneProcessor& processor)
{
    ProcessorSnapshot s;
    const int count = processor.getParameters().size();
    // Values are looked up by ID but stored by index, so equal positions in two snapshots mean the
    // same parameter.
    for (int i = 0; i < count; ++i)
        s.plainValues.push_back (plainValue (processor, parameterIdAt (processor, i)));
    s.program = processor.currentProgram;
    s.delay1Modern = processor.delay1Modern.load();
    s.delay2Modern = processor.delay2Modern.load();
    s.filterModern = processor.filterModern.load();
    s.restoringState = processor.restoringState.load();
    return s;
}

// A state block around any bytes: magic, length word, the bytes, a zero byte.
inline juce::MemoryBlock makeStateBlockFromBytes (const std::string& bytes, int64_t lengthOverride = -1)
{
    // A negative override means the true byte count. Any other value goes into the header as
    // given, so the length word can disagree with the bytes that follow.
    const auto length =
        lengthOverride >= 0 ? static_cast<uint32_t> (lengthOverride) : static_cast<uint32_t> (bytes.size());
    juce::MemoryBlock block;
    // The first four bytes spell "VC2!", and the length follows with its lowest byte first. A text
    // of 300 bytes is 0x12c, which gives 2c 01 00 00.
    const uint8_t header[8] = { 0x56,
                                0x43,
                                0x32,
                                0x21,
                                static_cast<uint8_t> (length & 0xff),
                                static_cast<uint8_t> (length >> 8 & 0xff),
                                static_cast<uint8_t> (length >> 16 & 0xff),
                                static_cast<uint8_t> (length >> 24 & 0xff) };
    block.append (header, sizeof (header));
    block.append (bytes.data(), bytes.size());
    const char zero = 0;
    // The closing zero is not included in the length word, so a block is nine bytes longer than
    // its payload.
    block.append (&zero, 1);
    return block;
}

// A state block around any text, as UTF-8.
inline juce::MemoryBlock makeStateBlock (const juce::String& text, int64_t lengthOverride = -1)
{
    return makeStateBlockFromBytes (text.toStdString(), lengthOverride);
}

inline juce::MemoryBlock writeState (MireluneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The XML text of a block as the writer laid it out.
inline juce::String blockText (const juce::MemoryBlock& block)
{
    // Eight header bytes and the closing zero make nine, so a shorter block holds no text. A block
    // of exactly nine bytes gives an empty string, and one of 309 bytes gives 300 bytes of text.
    if (block.getSize() < 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                   static_cast<int> (block.getSize()) - 9);
}

inline MireluneProcessor::StateResult restore (MireluneProcessor& processor, const juce::MemoryBlock& block)
{
    return processor.restoreState (block.getData(), static_cast<int> (block.getSize()));
}

inline MireluneProcessor::StateResult restoreText (MireluneProcessor& processor, const juce::String& text)
{
    return restore (processor, makeStateBlock (text));
}
