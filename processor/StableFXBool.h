#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A boolean parameter whose normalised value reads exactly 1 at or above 0.5 and 0 below
// (NaN reads 0). The parameter tree derives the plain value from getValue, so the value the
// audio thread and the saved state see is always exactly 0 or 1, and agrees with get().
class StableFXBool : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
