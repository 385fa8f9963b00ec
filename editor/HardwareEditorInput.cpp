#include "editor/HardwareEditor.h"

// Pointer and key handling. Every handler first brings the position into design space; for now
// they only keep the press, drag and cable states consistent.

void HardwareEditor::mouseMove (const juce::MouseEvent& event)
{
    if (cableDragSource < 0)
        return;

    mousePosition = componentToDesign (event.position);
    repaint();
}

void HardwareEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto p = componentToDesign (event.position);
    mouseDownPosition = p;
    mousePosition = p;
}

void HardwareEditor::mouseDrag (const juce::MouseEvent& event)
{
    mousePosition = componentToDesign (event.position);

    if (cableDragSource >= 0 || pendingInputJack >= 0)
        repaint();
}

void HardwareEditor::mouseUp (const juce::MouseEvent& event)
{
    mousePosition = componentToDesign (event.position);
    endActiveGestures();
}

void HardwareEditor::mouseDoubleClick (const juce::MouseEvent&) {}

void HardwareEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

bool HardwareEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || modifiers.isShiftDown() || modifiers.isCtrlDown()
        || modifiers.isAltDown())
        return false;

    // A plain Escape drops any carried cable and ends every held control.
    pendingInputJack = -1;
    liftedCableDestination = -1;
    cableDragSource = -1;
    liftedCableSource = -1;
    endActiveGestures();
    repaint();
    return true;
}
