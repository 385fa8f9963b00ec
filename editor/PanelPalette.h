#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours that the panel art and the editor's painting share, so that a lamp or a legend
// the editor draws is the colour the art prints.
namespace palette
{
inline const juce::Colour inkDark { 0xff151a17 };   // lettering on the light filter and delay panels
inline const juce::Colour inkLight { 0xffedf0e7 };  // lettering on the dark panels
inline const juce::Colour lampAmber { 0xffe7a477 }; // a lit selector lamp
inline const juce::Colour lampOff { 0xff2c3933 };   // a power lamp that is out
} // namespace palette
