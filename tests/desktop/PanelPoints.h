#pragma once

#include "editor/PanelGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <cstring>

// Design-space points of the panel's controls, taken from the panel's own geometry, for tests that
// reach them with a real pointer.
namespace panelPoints
{
inline juce::Point<float> centreOf (const panel::DesignRect& r) { return { r.centreX(), r.centreY() }; }

inline juce::Point<float> jack (int node, bool isOutput) { return { panel::jackX (node), panel::jackY (isOutput) }; }

// The centre of the dial with that ID; the panel's centre for none.
inline juce::Point<float> dial (const char* id)
{
    for (const auto& d : panel::dials)
        if (std::strcmp (d.id, id) == 0)
            return { panel::sceneToDesignX (d.x), panel::sceneToDesignY (d.y) };
    return { static_cast<float> (panel::designWidth) * 0.5f, panel::designCentreY };
}
} // namespace panelPoints
