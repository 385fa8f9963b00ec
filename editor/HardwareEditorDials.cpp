/*
 * Turns presses, drags, wheel turns and typed text on the panel's dials and number displays into
 * parameter changes. The hit tests give an index or -1. The press methods record a start value and
 * open a host gesture, and the drag methods work from that start value, so a press has to come
 * first. dialWheel and dialReset carry a complete gesture of their own. One text field serves
 * typed entry for the displays: opening it stores the parameter id and scale that Return applies
 * later.
 */
#include "editor/HardwareEditor.h"

#include "editor/PanelGeometry.h"
#include "engine/ExactCompare.h"

#include <cmath>

// Dials and value displays: presses, drags, wheel turns, resets and typed entry.

using namespace panel;

namespace
{
const juce::Colour valueEditorBackground { 0xff18201f };
const juce::Colour valueEditorText { 0xfff0e6cf };
constexpr int valueEditorMaximumLength = 10;
constexpr int valueEditorMinimumHeight = 22;

constexpr float dialFullTravel = 150.0f; // on-screen pixels for the whole range
constexpr double wheelPauseMs = 350.0;   // a longer pause starts the wheel's fraction afresh
constexpr float clickStepHeight = 10.0f; // presses this far above a display's centre step it
// In design pixels, not screen pixels: valueDisplayDrag does not multiply by the editor scale as
// dialDrag does.
constexpr float frequencyDoublingTravel = 140.0f;

/** Display units per pixel of a value display drag, by parameter. */
float displayDragStep (const juce::String& id)
{
    if (id == "decay")
        return 10.0f;
    if (id == "lpf")
        return 25.0f;
    if (id == "hpf")
        return 2.0f;
    if (id.startsWith ("double"))
        return 0.08f;
    return 0.5f;
}
} // namespace

//==============================================================================
// Dials

int HardwareEditor::dialAt (juce::Point<float> p) const noexcept
{
    for (size_t i = 0; i < dials.size(); ++i)
    {
        const auto& dial = dials[i];
        const float distance = std::hypot (p.x - sceneToDesignX (dial.x), p.y - sceneToDesignY (dial.y));
        if (distance < dial.radius * pixelsPerSceneUnit * dialHitRadiusFactor)
            return static_cast<int> (i);
    }
    return -1;
}

void HardwareEditor::dialPress (int dial, bool alt)
{
    activeDial = dial;
    const auto id = dialParameterId (dial);
    if (alt)
    {
        // This path leaves no dial held, so later drag events pass it by.
        resetParameterToDefault (id);
        activeDial = -1;
        return;
    }

    // The id is kept for the whole drag: dialParameterId can answer differently once a Mode
    // parameter changes, and the drag must stay with the parameter whose gesture opened here.
    activeDialParameterId = id;
    if (auto* parameter = parameterById (id))
    {
        dragStartValue = parameter->getValue();
        parameter->beginChangeGesture();
    }
}

void HardwareEditor::dialDrag (bool shift)
{
    auto* parameter = parameterById (activeDialParameterId);
    if (parameter == nullptr)
        return;

    // The pointer's travel on screen, upwards positive: the same feel at every editor size.
    const float s = editorTransform().scale;
    const float dx = (mousePosition.x - mouseDownPosition.x) * s;
    const float dy = (mouseDownPosition.y - mousePosition.y) * s;
    // The longer axis counts, and a tie goes to the vertical one. 75 screen pixels upwards give
    // 0.5 of the range, or 0.05 with Shift. Travel is measured from the press, so rounding does
    // not add up from event to event.
    const float d = (std::abs (dx) > std::abs (dy) ? dx : dy) / dialFullTravel * (shift ? 0.1f : 1.0f);

    const auto& range = parameter->getNormalisableRange();
    const float normalised = juce::jlimit (0.0f, 1.0f, dragStartValue + d);
    // Rounding after the snap leaves whole units: on a linear range of 0 to 1000, a start at 0.2
    // plus 0.5 of travel gives 700.
    const float plain = std::round (range.snapToLegalValue (range.convertFrom0to1 (normalised)));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));

    if (activeDialParameterId.startsWith ("delay"))
        markModuleModern (activeDialParameterId);
    repaint();
}

void HardwareEditor::dialReset (int dial)
{
    auto* parameter = parameterById (dialParameterId (dial));
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const float plain =
        range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
    parameter->endChangeGesture();
    repaint();
}

void HardwareEditor::dialWheel (int dial, const juce::MouseWheelDetails& wheel, bool shift)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (lastWheelDial != dial || now - lastWheelTimeMs > wheelPauseMs)
        dialWheelRemainder = 0.0f;
    lastWheelDial = dial;
    lastWheelTimeMs = now;

    const auto id = dialParameterId (dial);
    auto* parameter = parameterById (id);
    if (parameter == nullptr)
        return;

    // 1 % of the range per step, never less than a quarter unit (four steps per division).
    const auto& range = parameter->getNormalisableRange();
    // A range of 0 to 200 moves 2 units per step. A range of 0 to 10 would give 0.1, so the floor
    // of 0.25 applies and four steps make one whole unit.
    const float unit = juce::jmax ((range.end - range.start) / 100.0f, 0.25f);
    dialWheelRemainder += wheelSteps (wheel) * unit * (shift ? 0.1f : 1.0f);

    // Whole units alone reach the parameter. Truncation goes towards zero, so both directions
    // behave alike: 2.6 applies 2 and keeps 0.6, -2.6 applies -2 and keeps -0.6.
    const float whole = std::trunc (dialWheelRemainder);
    if (exactlyEqual (whole, 0.0f))
        return;

    dialWheelRemainder -= whole;
    const float plain = range.snapToLegalValue (rawParameterValue (id) + whole);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
    parameter->endChangeGesture();
    repaint();
}

//==============================================================================
// Value displays

int HardwareEditor::valueDisplayAt (juce::Point<float> p) const noexcept
{
    for (size_t i = 0; i < valueDisplays.size(); ++i)
    {
        const auto& display = valueDisplays[i];
        const int index = static_cast<int> (i);
        if (valueDisplayBox (display.x, display.y).contains (p.x, p.y)
            || (hasStepBox (index) && valueDisplayStepBox (display.x, display.y).contains (p.x, p.y)))
            return index;
    }
    return -1;
}

void HardwareEditor::valueDisplayPress (bool alt)
{
    // activeValueDisplay must already hold a valid index; -1 would reach far outside the array.
    const auto& display = valueDisplays[static_cast<size_t> (activeValueDisplay)];
    const auto& id = display.parameterId;
    if (alt)
    {
        resetParameterToDefault (id);
        activeValueDisplay = -1;
        return;
    }

    // Display units are the parameter's value times the scale; writes divide by it again.
    displayDragStartValue = rawParameterValue (id) * display.scale;
    displayClickStep = 0.0f;

    // A press high on a display (the "-" and "+" marks above the reverb's) steps it by one unit.
    const bool high = mouseDownPosition.y < sceneToDesignY (display.y) - clickStepHeight;
    // The step is stored here and applied by mouseUp if the release is close to the press. mouseUp
    // counts from displayDragStartValue, so a slight movement in between does not change the
    // result.
    if (high && id != "filterHP" && id != "filterLP" && ! id.startsWith ("double"))
        displayClickStep = mouseDownPosition.x > sceneToDesignX (display.x) ? 1.0f : -1.0f;

    if (auto* parameter = parameterById (id))
        parameter->beginChangeGesture();
}

void HardwareEditor::valueDisplayDrag (bool shift)
{
    const auto& display = valueDisplays[static_cast<size_t> (activeValueDisplay)];
    const auto& id = display.parameterId;
    // Vertical travel alone counts. A filter display at 1000 dragged 70 pixels up reaches 1414,
    // half a doubling; decay at 2300 dragged 12 up reaches 2420.
    const float dy = (mouseDownPosition.y - mousePosition.y) * (shift ? 0.1f : 1.0f);

    // Frequencies double per 140 px; everything else moves linearly in display units.
    const float value = id.startsWith ("filter") ? displayDragStartValue * std::pow (2.0f, dy / frequencyDoublingTravel)
                                                 : displayDragStartValue + displayDragStep (id) * dy;
    setParameterValueClamped (id, std::round (value) / display.scale);
}

//==============================================================================
// Typed entry

void HardwareEditor::showValueEditor (int displayIndex)
{
    // A control still held would otherwise keep its gesture open behind the text field.
    endActiveGestures();

    const auto& display = valueDisplays[static_cast<size_t> (displayIndex)];
    // Kept in members because applyTypedValue runs later, from a callback that is not told the
    // display.
    valueEditorParameterId = display.parameterId;
    valueEditorScale = display.scale;

    const auto t = editorTransform();
    const auto x = static_cast<int> (t.scale * (sceneToDesignX (display.x) - valueEditorHalfWidth) + t.offsetX);
    const auto y = static_cast<int> (t.scale * (sceneToDesignY (display.y) - valueEditorHalfHeight) + t.offsetY);
    const auto w = static_cast<int> (t.scale * valueEditorWidth);
    const auto h = juce::jmax (valueEditorMinimumHeight, static_cast<int> (t.scale * valueEditorHeight));
    valueEditor.setBounds (x, y, w, h);

    const auto shown = std::round (rawParameterValue (valueEditorParameterId) * valueEditorScale);
    valueEditor.setText (juce::String (static_cast<int> (shown)), false);
    // No minus sign is accepted, so a negative value cannot be typed.
    valueEditor.setInputRestrictions (valueEditorMaximumLength, "0123456789.kK");
    valueEditor.setColour (juce::TextEditor::backgroundColourId, valueEditorBackground);
    valueEditor.setColour (juce::TextEditor::textColourId, valueEditorText);
    valueEditor.onReturnKey = [this] { applyTypedValue(); };
    valueEditor.onEscapeKey = [this] { hideValueEditor(); };
    // Leaving the field discards what was typed, as Escape does; Return alone applies it.
    valueEditor.onFocusLost = [this] { hideValueEditor(); };

    valueEditor.setVisible (true);
    // The field becomes a child at the first opening; addChildComponent leaves its visibility as
    // set above.
    if (valueEditor.getParentComponent() != this)
        addChildComponent (valueEditor);
    valueEditor.toFront (true);
    if (valueEditor.isShowing()) // focus can only go to a component on screen
        valueEditor.grabKeyboardFocus();
    valueEditor.selectAll();
}

std::optional<float> HardwareEditor::typedDisplayValue (const juce::String& typed)
{
    // Blank text yields no value, and applyTypedValue then closes the field without touching the
    // parameter.
    const auto text = typed.trim();
    if (text.isEmpty())
        return std::nullopt;

    // The leading number counts; a trailing "k" means thousands ("2.5k" is 2500, "5k5" is 5).
    const bool thousands = text.endsWithIgnoreCase ("k");
    // Text with no leading number reads as 0, so a lone "k" gives 0.
    const auto number = static_cast<float> (text.getDoubleValue());
    return std::round (number * (thousands ? 1000.0f : 1.0f));
}

void HardwareEditor::applyTypedValue()
{
    if (const auto displayValue = typedDisplayValue (valueEditor.getText()))
        setParameterValueClamped (valueEditorParameterId, *displayValue / valueEditorScale);
    valueEditor.setVisible (false);
}

void HardwareEditor::hideValueEditor() { valueEditor.setVisible (false); }
