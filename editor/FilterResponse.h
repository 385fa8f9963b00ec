#pragma once

#include <juce_graphics/juce_graphics.h>

// The filter pad's picture: a grid, the magnitude response of the modern filter designed from
// the six filter parameters, and the two handles. The art generator paints the reference
// settings with the same code, so the art and the live pad agree pixel for pixel.

/** Plain values of "filterHP", "filterLP", "filterHPRes", "filterLPRes", "filterHPSlope", "filterLPSlope". */
struct FilterPadSettings
{
    float hpHz = 20.0f, lpHz = 20000.0f;
    float hpResonance = 0.0f, lpResonance = 0.0f;
    float hpSlope = 1.0f, lpSlope = 1.0f;

    /** The settings that the panel art shows. */
    static FilterPadSettings art() noexcept;

    /** Exact comparison: any step away from the art settings redraws the pad. */
    bool sameAs (const FilterPadSettings& other) const noexcept;
};

/** The response curve in design pixels: 161 points from 20 Hz to 20 kHz, -20 .. +21.67 dB. */
juce::Path filterResponsePath (const FilterPadSettings& settings);

/** Centre of a handle in design pixels: its corner frequency across, its resonance upwards. */
juce::Point<float> filterHandleCentre (float cornerHz, float resonancePercent) noexcept;

/** Draws the grid, the curve and both handles (the low-pass handle on top) in design pixels. */
void drawFilterPad (juce::Graphics& g, const FilterPadSettings& settings);
