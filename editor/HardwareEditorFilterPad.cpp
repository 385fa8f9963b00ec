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

//==============================================================================
// The handles: across is the corner frequency, up the resonance; with Alt, up steps the slope.

namespace
{
constexpr float cornerRatio = 1.12f;     // the corners never come closer
constexpr float slopeStepTravel = 44.0f; // design px of vertical travel per slope step
constexpr float resonancePerPixel = 0.6f;
constexpr float lowestCorner = 20.0f, highestCorner = 20000.0f;
} // namespace

juce::String HardwareEditor::filterHandleId (int handle) { return handle == 1 ? "filterLP" : "filterHP"; }

void HardwareEditor::filterHandlePress (juce::Point<float> p, bool alt)
{
    // The handle nearer across wins; midway goes to the low-pass one.
    const float sceneX = panel::designToSceneX (p.x);
    const float hpX = panel::filterFrequencyToSceneX (rawParameterValue ("filterHP"));
    const float lpX = panel::filterFrequencyToSceneX (rawParameterValue ("filterLP"));
    activeFilterHandle = std::abs (sceneX - hpX) >= std::abs (sceneX - lpX) ? 1 : 0;

    const auto id = filterHandleId (activeFilterHandle);
    dragStartValue = rawParameterValue (id);
    filterResStart = rawParameterValue (id + "Res");
    filterSlopeStart = rawParameterValue (id + "Slope");
    filterSlopeDrag = alt;

    for (const char* suffix : { "", "Res", "Slope" })
        if (auto* parameter = parameterById (id + suffix))
            parameter->beginChangeGesture();

    processor.filterModern.store (true, std::memory_order_relaxed);
}

void HardwareEditor::filterHandleDrag (bool alt)
{
    const auto id = filterHandleId (activeFilterHandle);
    const float dx = mousePosition.x - mouseDownPosition.x;
    const float dy = mouseDownPosition.y - mousePosition.y;

    if (filterSlopeDrag || alt)
    {
        const float slope = juce::jlimit (0.0f, 2.0f, std::round (dy / slopeStepTravel) + filterSlopeStart);
        setParameterDuringGesture (id + "Slope", slope);
    }
    else
    {
        // The handle follows the pointer along the logarithmic axis, inside its bounds.
        float corner = dragStartValue * std::pow (1000.0f, dx / panel::filterAxisWidth);
        if (activeFilterHandle == 1)
        {
            const float lowest = rawParameterValue ("filterHP") * cornerRatio;
            corner = corner < lowest ? lowest : juce::jmin (corner, highestCorner);
        }
        else
        {
            corner = corner < lowestCorner ? lowestCorner
                                           : juce::jmin (corner, rawParameterValue ("filterLP") / cornerRatio);
        }
        setParameterDuringGesture (id, corner);
        setParameterDuringGesture (id + "Res", juce::jlimit (0.0f, 100.0f, filterResStart + dy * resonancePerPixel));
    }
    repaint();
}
