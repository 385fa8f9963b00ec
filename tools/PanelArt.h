#pragma once

#include "editor/PanelGeometry.h"
#include "editor/TextLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Paints the pieces of the hardware panel: the bare unit, its printed lettering, the lamps,
    digits and filter curve of the reference state, dial caps, cables, digit cells and meter
    segments. Everything is drawn in design pixels from the panel geometry, so each piece lands
    exactly where the editor expects it. */
class PanelArt
{
public:
    PanelArt (juce::Typeface::Ptr typeface, std::vector<LayoutLabel> labels);

    /** The bare panel: no lamps lit, empty digits, no dial caps, no cables, no lettering. */
    juce::Image renderBare() const;

    /** The lettering printed on the unit itself (the editor draws the rest). Message thread only. */
    void paintPrintedLegends (juce::Graphics& g) const;

    /** Power lamps, one lamp per selector row, the digits "2300" and the filter response of the
        reference settings. */
    void paintReferenceState (juce::Graphics& g) const;

    /** Every dial cap at its reference position. */
    void paintDialCaps (juce::Graphics& g) const;

    /** One dial cap, turned to a fraction (0 .. 1) of its travel, centred on a point. */
    void paintDialCap (juce::Graphics& g, const panel::DialSpec& dial, float turn, juce::Point<float> centre) const;

    /** The patch cable from the output jack of source to the input jack of destination, with its
        plugs and shadow, kept inside the cable band. */
    void paintCable (juce::Graphics& g, int source, int destination) const;

    /** One cell of the reverb-time display showing a digit, or empty for a negative digit;
        paints only inside the cell. */
    void paintDigitCell (juce::Graphics& g, int cell, int digit) const;

    /** One meter segment, lit or dark; paints only inside its rectangle. */
    void paintMeterSegment (juce::Graphics& g, int row, int segment, bool lit) const;

    /** Dial travel fraction shown in the reference art. */
    static float referenceTurn (int dialIndex);

private:
    void paintChassis (juce::Image& image) const;
    void paintModulePlates (juce::Image& image) const;
    void paintHeader (juce::Graphics& g) const;
    void paintModuleFurniture (juce::Graphics& g) const;
    void paintPatchBay (juce::Graphics& g) const;
    void paintBottom (juce::Graphics& g) const;
    void paintDialSeat (juce::Graphics& g, const panel::DialSpec& dial) const;
    void paintDigitGlass (juce::Graphics& g) const;
    void paintFilterResponse (juce::Graphics& g) const;
    void drawLabel (juce::Graphics& g, const LayoutLabel& label, juce::Colour colour) const;
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float heightPx,
                   juce::Colour colour, juce::Justification justification) const;

    juce::Typeface::Ptr typeface;
    std::vector<LayoutLabel> labels;
};

/** Colour of the cables that leave a routing node (0 .. 6). */
juce::Colour cableColour (int source);
