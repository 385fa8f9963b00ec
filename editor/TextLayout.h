#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

/** One printed legend of the panel, as read from the embedded text layout. */
struct LayoutLabel
{
    juce::String text;             // as printed
    float x = 0.0f, y = 0.0f;      // anchor, scene units
    float size = 0.0f;             // text height, scene units
    juce::Rectangle<float> bounds; // extent box, design pixels
};

/** Parses the layout JSON (UTF-8, not necessarily zero-terminated) and appends one label per
    usable element, in array order. Anything that is not an array of objects with a "bounds"
    array adds nothing; a null or empty block adds nothing. */
void appendLayoutLabels (const char* data, int sizeInBytes, std::vector<LayoutLabel>& labels);
