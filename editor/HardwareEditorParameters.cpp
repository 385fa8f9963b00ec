/*
 * Reads and writes the processor's parameters for the editor's controls. A stand-alone write opens
 * and closes its own host gesture, while a write made during a drag relies on a gesture that is
 * already open and that endActiveGestures closes later. Plain values are snapped to the
 * parameter's range and converted to the 0 to 1 scale just before the host is notified.
 */
#include "editor/HardwareEditor.h"

#include <cmath>

namespace
{
// The filter's corners never come closer than this ratio.
constexpr float filterCornerRatio = 1.12f;

// Null is passed over, so callers can hand in a parameterById result unchecked.
void endGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->endChangeGesture();
}
} // namespace

// The result is in plain units, not 0 to 1, and an unknown ID reads as 0.
float HardwareEditor::rawParameterValue (const juce::String& parameterId) const
{
    if (auto* value = processor.parameters.getRawParameterValue (parameterId))
        return value->load();
    return 0.0f;
}

juce::RangedAudioParameter* HardwareEditor::parameterById (const juce::String& parameterId) const
{
    return processor.parameters.getParameter (parameterId);
}

void HardwareEditor::setParameterValue (const juce::String& parameterId, float plainValue)
{
    if (auto* parameter = parameterById (parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
        parameter->endChangeGesture();
    }
    repaint();
}

void HardwareEditor::resetParameterToDefault (const juce::String& parameterId)
{
    auto* parameter = parameterById (parameterId);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    // The default is already on the 0 to 1 scale, so it needs no conversion.
    parameter->setValueNotifyingHost (parameter->getDefaultValue());
    parameter->endChangeGesture();

    // A reset through the editor moves the module onto its modern settings.
    markModuleModern (parameterId);

    dialWheelRemainder = 0.0f;
    repaint();
}

void HardwareEditor::setParameterValueClamped (const juce::String& parameterId, float plainValue)
{
    float value = plainValue;
    if (auto* parameter = parameterById (parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        value = juce::jlimit (range.start, range.end, value);
    }

    // Each corner is held off the other's current value: with filterLP at 6000, filterHP stops at
    // 6000 / 1.12, about 5357.
    if (parameterId == "filterHP")
        value = juce::jmin (value, rawParameterValue ("filterLP") / filterCornerRatio);
    else if (parameterId == "filterLP")
        value = juce::jmax (value, rawParameterValue ("filterHP") * filterCornerRatio);

    if (parameterId.startsWith ("filter"))
        processor.filterModern.store (true, std::memory_order_relaxed);

    setParameterValue (parameterId, value);
}

// Opens no gesture of its own, so that a whole drag reaches the host as one. The value is first
// rounded to a whole number, so 41.6 becomes 42.
void HardwareEditor::setParameterDuringGesture (const juce::String& parameterId, float plainValue)
{
    auto* parameter = parameterById (parameterId);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const float plain = range.snapToLegalValue (std::round (plainValue));
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
}

void HardwareEditor::endActiveGestures()
{
    if (activeMixSlider >= 0)
        endGesture (parameterById ("amount" + juce::String (activeMixSlider)));
    activeMixSlider = -1;

    if (activeValueDisplay >= 0 && static_cast<size_t> (activeValueDisplay) < valueDisplays.size())
        endGesture (parameterById (valueDisplays[static_cast<size_t> (activeValueDisplay)].parameterId));
    activeValueDisplay = -1;

    if (activeDial >= 0)
        endGesture (parameterById (activeDialParameterId));

    if (activeFilterHandle >= 0)
    {
        // Handle 1 is the low-pass corner and any other held handle the high-pass one; its
        // frequency, resonance and slope gestures all end together.
        const juce::String id = activeFilterHandle == 1 ? "filterLP" : "filterHP";
        endGesture (parameterById (id));
        endGesture (parameterById (id + "Res"));
        endGesture (parameterById (id + "Slope"));
    }

    // The dial's parameter ID is kept: only the held states end here.
    activeDial = -1;
    activeFilterHandle = -1;
}
