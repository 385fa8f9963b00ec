#include "editor/HardwareEditor.h"

#include "editor/PanelGeometry.h"

#include <cmath>

// Dials and value displays: typed entry into a display.

namespace
{
const juce::Colour valueEditorBackground { 0xff18201f };
const juce::Colour valueEditorText { 0xfff0e6cf };
constexpr int valueEditorMaximumLength = 10;
constexpr int valueEditorMinimumHeight = 22;
} // namespace

void HardwareEditor::showValueEditor (int displayIndex)
{
    endActiveGestures();

    const auto& display = valueDisplays[static_cast<size_t> (displayIndex)];
    valueEditorParameterId = display.parameterId;
    valueEditorScale = display.scale;

    const auto t = editorTransform();
    const auto x =
        static_cast<int> (t.scale * (panel::sceneToDesignX (display.x) - panel::valueEditorHalfWidth) + t.offsetX);
    const auto y =
        static_cast<int> (t.scale * (panel::sceneToDesignY (display.y) - panel::valueEditorHalfHeight) + t.offsetY);
    const auto w = static_cast<int> (t.scale * panel::valueEditorWidth);
    const auto h = juce::jmax (valueEditorMinimumHeight, static_cast<int> (t.scale * panel::valueEditorHeight));
    valueEditor.setBounds (x, y, w, h);

    const auto shown = std::round (rawParameterValue (valueEditorParameterId) * valueEditorScale);
    valueEditor.setText (juce::String (static_cast<int> (shown)), false);
    valueEditor.setInputRestrictions (valueEditorMaximumLength, "0123456789.kK");
    valueEditor.setColour (juce::TextEditor::backgroundColourId, valueEditorBackground);
    valueEditor.setColour (juce::TextEditor::textColourId, valueEditorText);
    valueEditor.onReturnKey = [this] { applyTypedValue(); };
    valueEditor.onEscapeKey = [this] { hideValueEditor(); };
    valueEditor.onFocusLost = [this] { hideValueEditor(); };

    valueEditor.setVisible (true);
    if (valueEditor.getParentComponent() != this)
        addChildComponent (valueEditor);
    valueEditor.toFront (true);
    if (valueEditor.isShowing()) // focus can only go to a component on screen
        valueEditor.grabKeyboardFocus();
    valueEditor.selectAll();
}

std::optional<float> HardwareEditor::typedDisplayValue (const juce::String& typed)
{
    const auto text = typed.trim();
    if (text.isEmpty())
        return std::nullopt;

    // The leading number counts; a trailing "k" means thousands ("2.5k" is 2500, "5k5" is 5).
    const bool thousands = text.endsWithIgnoreCase ("k");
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
