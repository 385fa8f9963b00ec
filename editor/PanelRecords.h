#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's own records of the panel's controls, built once from the geometry tables.
// Positions are scene units (y upwards, origin at the design centre).

/** One rotary dial; its film strip is decoded on the first paint that needs it. */
struct DialRecord
{
    juce::String id;          // names the film strip "dial" + id + "_jpg"; picks the driven parameter
    float x = 0.0f, y = 0.0f; // centre
    float radius = 0.0f;      // scene units; the hit circle is 1.2 times as large
    juce::Image filmstrip;    // null until first drawn
};

/** One numeric value display. */
struct ValueDisplay
{
    juce::String parameterId; // parameter shown and set
    float x = 0.0f, y = 0.0f; // centre
    float scale = 1.0f;       // display units per plain unit
};

/** One clickable selector region. */
struct ChoiceRegion
{
    juce::String parameterId; // parameter that the region sets
    float value = 0.0f;       // choice index (>= 0); -1 toggles; -2 cycles through three
    float x = 0.0f, y = 0.0f; // centre
    float w = 0.0f, h = 0.0f; // size
};
