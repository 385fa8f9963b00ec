#include "editor/HardwareEditor.h"

#include "editor/FilterResponse.h"
#include "editor/PanelGeometry.h"

// The filter pad: the response of the modern filter with its two handles.

FilterPadSettings HardwareEditor::currentFilterPadSettings() const
{
    return {
        rawParameterValue ("filterHP"),    rawParameterValue ("filterLP"),      rawParameterValue ("filterHPRes"),
        rawParameterValue ("filterLPRes"), rawParameterValue ("filterHPSlope"), rawParameterValue ("filterLPSlope")
    };
}

void HardwareEditor::drawFilterResponse (juce::Graphics& g)
{
    const auto settings = currentFilterPadSettings();
    if (settings.sameAs (FilterPadSettings::art()))
        return; // the art shows exactly this response

    const auto& pad = panel::filterPadArea;
    drawUnderlay (g, { pad.x, pad.y, pad.w, pad.h });
    drawFilterPad (g, settings);
}
