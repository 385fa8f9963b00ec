#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 87 parameters of the plug-in, in the order the host lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Text conversion of every float parameter: "decay" is held in seconds but shown and typed in ms.
juce::String parameterValueToText (float plainValue, int maximumStringLength, bool isDecay);
float parameterTextToValue (const juce::String& text, bool isDecay);

// The range rules of a float parameter, chosen from its ID.
juce::NormalisableRange<float> makeFloatRange (const juce::String& parameterId, float minimum, float maximum);

// Module display names, indexed by module.
extern const char* const moduleNames[6];

// Suffixes of the nine "delay" + n parameters that the processor caches and listens to, in order.
extern const char* const delayParameterSuffixes[9];

constexpr int parameterCount = 87;
