#include "editor/HardwareEditor.h"

#include "editor/PanelGeometry.h"
#include "engine/ExactCompare.h"

#include <cmath>

// Pointer and key dispatch. Every handler brings the position into design space and tests its
// targets in a fixed order; the first that matches takes the event. Every change goes through
// the parameter operations, so the host records it with its gestures.

using namespace panel;

namespace
{
constexpr float clickTolerance = 4.0f;    // a release this close to its press is a click
constexpr float bottomStripTop = 1250.0f; // right presses below this open the strip's menu
constexpr float mixShiftTravelScale = 10.0f;

juce::String indexed (const char* prefix, int index) { return prefix + juce::String (index); }

bool hits (const DesignRect& r, juce::Point<float> p) { return r.contains (p.x, p.y); }
} // namespace

//==============================================================================
void HardwareEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto p = componentToDesign (event.position);
    mouseDownPosition = p;
    mousePosition = p;

    // The editor never takes the focus, so the field would not lose it: any press here closes it.
    hideValueEditor();

    if (event.mods.isRightButtonDown())
    {
        rightButtonPress (p);
        return;
    }

    // A second pointer pressing while another holds a control: the held control lets go first,
    // so no gesture is left open behind the new press.
    if (activeMixSlider >= 0 || activeValueDisplay >= 0 || activeDial >= 0 || activeFilterHandle >= 0)
        endActiveGestures();

    const bool alt = event.mods.isAltDown();
    const bool shift = event.mods.isShiftDown();

    if (cableDragSource >= 0 && liftedCableDestination >= 0)
        if (const int input = jackAt (p, false, jackPressRadius); input >= 0)
        {
            replugCarriedCable (input);
            return;
        }

    if (hits (presetNameButton, p))
        return showPresetMenu();
    if (hits (newButton, p))
        return initPatch();
    if (hits (saveButton, p))
        return choosePresetFile (true);
    if (hits (loadButton, p))
        return choosePresetFile (false);
    if (hits (clearPatchingButton, p))
        return clearPatching();
    if (hits (bypassButton, p))
        return toggleOrReset ("bypass", alt);
    for (int k = 0; k < 2; ++k)
        if (hits (insertSwitch (k), p))
            return toggleOrReset (indexed ("insert", k), alt);

    activeMixSlider = delayMixSliderAt (p);
    if (activeMixSlider >= 0)
        return mixSliderPress (activeMixSlider, p, alt, shift);

    // Any press that comes this far drops a pending or lifted cable, or picks up a fresh one.
    dropCarriedCable();
    cableDragSource = jackAt (p, true, jackPressRadius);
    if (cableDragSource >= 0)
        return repaint(); // a fresh cable is carried from that output

    if (const int input = jackAt (p, false, jackPressRadius); input >= 0)
        return inputJackPress (input);

    activeValueDisplay = valueDisplayAt (p);
    if (activeValueDisplay >= 0)
        return valueDisplayPress (alt);

    if (const int dial = dialAt (p); dial >= 0)
        return dialPress (dial, alt);

    for (const auto& region : choiceRegions)
        if (hits (sceneBoxToDesign (region.x, region.y, region.w, region.h), p))
            return regionPress (region, alt);

    if (hits (filterPadArea, p))
        filterHandlePress (p, alt);
}

void HardwareEditor::mouseDrag (const juce::MouseEvent& event)
{
    mousePosition = componentToDesign (event.position);

    if (activeMixSlider >= 0)
        mixSliderDrag (event.mods.isShiftDown());
    else if (cableDragSource >= 0 || pendingInputJack >= 0)
        repaint(); // the carried cable follows the pointer
    else if (activeValueDisplay >= 0)
        valueDisplayDrag (event.mods.isShiftDown());
    else if (activeDial >= 0)
        dialDrag (event.mods.isShiftDown());
    else if (activeFilterHandle >= 0)
        filterHandleDrag (event.mods.isAltDown());
}

void HardwareEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto p = componentToDesign (event.position);
    mousePosition = p;
    const bool click = p.getDistanceFrom (mouseDownPosition) < clickTolerance;

    if (activeValueDisplay >= 0 && ! exactlyEqual (displayClickStep, 0.0f) && click)
    {
        const auto& display = valueDisplays[static_cast<size_t> (activeValueDisplay)];
        setParameterValueClamped (display.parameterId, (displayDragStartValue + displayClickStep) / display.scale);
    }

    // An Alt-click on a filter handle resets it, once its gestures have ended.
    juce::String handleToReset;
    if (activeFilterHandle >= 0 && event.mods.isAltDown() && click)
        handleToReset = filterHandleId (activeFilterHandle);

    endActiveGestures();

    if (handleToReset.isNotEmpty())
        for (const char* suffix : { "", "Res", "Slope" })
            resetParameterToDefault (handleToReset + suffix);

    if (pendingInputJack >= 0 || cableDragSource >= 0)
        cableRelease (p);
}

void HardwareEditor::mouseMove (const juce::MouseEvent& event)
{
    // Hovering costs nothing, but a cable chosen from the source menu follows the pointer.
    if (cableDragSource < 0)
        return;

    mousePosition = componentToDesign (event.position);
    repaint();
}

void HardwareEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (event.mods.isAltDown())
        return;

    const auto p = componentToDesign (event.position);
    if (const int slider = delayMixSliderAt (p); slider >= 0)
        resetParameterToDefault (indexed ("amount", slider));
    else if (const int display = valueDisplayAt (p); display >= 0)
        showValueEditor (display);
    else if (const int dial = dialAt (p); dial >= 0)
        dialReset (dial);
}

void HardwareEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (exactlyEqual (wheel.deltaY, 0.0f) || wheel.isInertial)
        return;

    const auto p = componentToDesign (event.position);
    if (const int slider = delayMixSliderAt (p); slider >= 0)
        mixSliderWheel (slider, wheel, event.mods.isShiftDown());
    else if (const int dial = dialAt (p); dial >= 0)
        dialWheel (dial, wheel, event.mods.isShiftDown());
}

bool HardwareEditor::keyPressed (const juce::KeyPress& key)
{
    if (! HardwareMenu::isPlainEscape (key))
        return false;

    // A plain Escape drops any carried cable and ends every held control.
    dropCarriedCable();
    endActiveGestures();
    repaint();
    return true;
}

bool HardwareEditor::windowKeyPressed (const juce::KeyPress& key)
{
    if (! HardwareMenu::isPlainEscape (key))
        return false;

    const bool menuShown = menu.isVisible();
    const bool cableCarried =
        cableDragSource >= 0 || liftedCableSource >= 0 || liftedCableDestination >= 0 || pendingInputJack >= 0;
    const bool controlHeld = activeMixSlider >= 0 || activeValueDisplay >= 0 || activeDial >= 0 || activeFilterHandle >= 0;

    // With nothing to cancel the key is the host's: its window may close on it.
    if (! menuShown && ! cableCarried && ! controlHeld)
        return false;

    if (menuShown)
        menu.keyPressed (key);
    if (cableCarried || controlHeld)
        keyPressed (key);
    return true;
}

//==============================================================================
void HardwareEditor::rightButtonPress (juce::Point<float> p)
{
    const int output = jackAt (p, true, jackMenuRadius);
    const int input = jackAt (p, false, jackMenuRadius);
    if (output >= 0 || input >= 0)
        showJackMenu (output >= 0 ? output : input, output >= 0);
    else if (p.y > bottomStripTop)
        showReturnDuckMenu();
    else
        showModuleMenu (modulePanelOrder[moduleColumnAt (p.x)]);
}

int HardwareEditor::moduleColumnAt (float designX) noexcept
{
    const auto column =
        static_cast<int> ((designX / pixelsPerSceneUnit - sceneOriginX - columnsLeftScene) / columnWidthScene);
    return juce::jlimit (0, moduleColumnCount - 1, column);
}

void HardwareEditor::showPopupMenu (juce::PopupMenu popup, std::function<void (int)> onResult)
{
    // At the last press, brought back from design space to editor pixels.
    const auto t = editorTransform();
    const juce::Point<int> anchor (static_cast<int> (mousePosition.x * t.scale + t.offsetX),
                                   static_cast<int> (mousePosition.y * t.scale + t.offsetY));
    menu.showMenu (*this, popup, anchor, std::move (onResult), false);
}

void HardwareEditor::toggleOrReset (const juce::String& parameterId, bool reset)
{
    if (reset)
        resetParameterToDefault (parameterId);
    else
        setParameterValue (parameterId, 1.0f - rawParameterValue (parameterId));
}

void HardwareEditor::markModuleModern (const juce::String& parameterId)
{
    if (parameterId.startsWith ("filter"))
        processor.filterModern.store (true, std::memory_order_relaxed);
    if (parameterId.startsWith ("delay"))
    {
        const auto digit = parameterId[5];
        if (digit == '1')
            processor.delay1Modern.store (true, std::memory_order_relaxed);
        else if (digit == '2')
            processor.delay2Modern.store (true, std::memory_order_relaxed);
    }
}

//==============================================================================
// Delay mix sliders

float HardwareEditor::wheelSteps (const juce::MouseWheelDetails& wheel) noexcept
{
    return juce::jlimit (-12.0f, 12.0f, (wheel.isSmooth ? 90.0f : 30.0f) * wheel.deltaY);
}

int HardwareEditor::delayMixSliderAt (juce::Point<float> p) noexcept
{
    if (p.y < mixSliderHitTop || p.y >= mixSliderHitBottom)
        return -1;
    for (int k = 0; k < 2; ++k)
        if (p.x >= mixSliderHitLeft[k] && p.x < mixSliderHitRight[k])
            return k;
    return -1;
}

void HardwareEditor::setDelayMixFromPosition (int slider, juce::Point<float> p)
{
    const float travel = juce::jlimit (0.0f, 1.0f, (p.x - mixTravelLeft (slider)) / mixTravelWidth);
    setParameterValue (indexed ("amount", slider), std::round (travel * 100.0f));
}

void HardwareEditor::mixSliderPress (int slider, juce::Point<float> p, bool alt, bool shift)
{
    const auto id = indexed ("amount", slider);
    if (alt)
    {
        resetParameterToDefault (id);
        activeMixSlider = -1;
        return;
    }

    mixDragStartValue = rawParameterValue (id);
    if (auto* parameter = parameterById (id))
        parameter->beginChangeGesture();
    if (! shift)
        setDelayMixFromPosition (slider, p); // the value jumps to the pointer
}

void HardwareEditor::mixSliderDrag (bool shift)
{
    if (! shift)
        return setDelayMixFromPosition (activeMixSlider, mousePosition);

    // Ten times finer: the travel moves the value by 10.
    const float moved = (mousePosition.x - mouseDownPosition.x) / mixTravelWidth * mixShiftTravelScale;
    setParameterValue (indexed ("amount", activeMixSlider),
                       std::round (juce::jlimit (0.0f, 100.0f, moved + mixDragStartValue)));
}

void HardwareEditor::mixSliderWheel (int slider, const juce::MouseWheelDetails& wheel, bool shift)
{
    // Fractions of a step stay for the next event, however long the pause.
    auto& remainder = mixWheelRemainder[slider];
    remainder += wheelSteps (wheel) * (shift ? 0.1f : 1.0f);
    const float steps = std::trunc (remainder);
    if (exactlyEqual (steps, 0.0f))
        return;

    remainder -= steps;
    const auto id = indexed ("amount", slider);
    setParameterValue (id, juce::jlimit (0.0f, 100.0f, rawParameterValue (id) + steps));
}

//==============================================================================
// Choice regions

void HardwareEditor::regionPress (const ChoiceRegion& region, bool alt)
{
    const auto& id = region.parameterId;
    if (alt)
        return resetParameterToDefault (id);

    float value = region.value;
    markModuleModern (id);
    if (exactlyEqual (region.value, toggleChoice) && id.startsWith ("on"))
        value = 1.0f - rawParameterValue (id);
    else if (exactlyEqual (region.value, cycleChoice))
        value = static_cast<float> ((static_cast<int> (rawParameterValue (id)) + 1) % 3);

    // Tight takes the short voice times, Wide and Chorus the longer ones.
    if (id == "doubleMode")
    {
        const bool tight = exactlyEqual (value, 0.0f);
        setParameterValue ("doubleLeftMs", tight ? 16.0f : 23.0f);
        setParameterValue ("doubleRightMs", tight ? 21.0f : 28.0f);
    }
    setParameterValue (id, value);
}
