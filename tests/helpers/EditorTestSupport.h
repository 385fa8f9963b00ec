/*
 * Tests here call the editor's own handlers directly instead of waiting for a timer or a real
 * pointer. A pointer helper takes a point in design space, converts it to component pixels, wraps
 * it in a mouse event and hands it to the matching handler. Time passes only through tick(), which
 * runs the timer callback once and reads the repaint counter to see whether anything was redrawn.
 * Parameter changes go through the processor, where a GestureCounter can listen for the gestures
 * around them.
 */
#pragma once

#include "editor/HardwareEditor.h"
#include "helpers/MouseEvents.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Shared by the editor tests: a gesture recorder on the processor's parameters, an editor
// fixture with ticks, plain values and painting, and one that drives the pointer handlers.

// Counts the gestures that the host would see, per parameter ID.
struct GestureCounter : juce::AudioProcessorListener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        // A parameter's first gesture creates its entry at 0 before the increment, so IDs absent
        // from the map had no gesture.
        ++begins[idOf (index)];
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[idOf (index)]; }

    juce::String idOf (int index) const
    {
        // A parameter without an ID is counted under its index, such as "#7".
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;
        return "#" + juce::String (index);
    }

    int totalBegins() const
    {
        int n = 0;
        for (const auto& [id, count] : begins)
            n += count;
        return n;
    }

    int totalEnds() const
    {
        int n = 0;
        for (const auto& [id, count] : ends)
            n += count;
        return n;
    }

    // Held by reference: the processor must outlive the counter, whose destructor unregisters from
    // it.
    juce::AudioProcessor& processor;
    std::map<juce::String, int> begins, ends;
};

struct EditorFixture : ::testing::Test
{
    // Declared before the editor, so it is built first and destroyed last; the editor refers to it
    // throughout.
    MireluneProcessor processor;
    std::unique_ptr<HardwareEditor> editor = std::make_unique<HardwareEditor> (processor);

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    void setPlain (const char* id, float plain)
    {
        auto& p = parameter (id);
        // The host call takes a 0 to 1 value, hence the conversion from plain units. No gesture is
        // begun or ended here, so gesture counts stay as they were.
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    float plain (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // One tick; tells whether it repainted.
    bool tick()
    {
        const int before = editor->timerRepaintCount;
        editor->timerCallback();
        return editor->timerRepaintCount != before;
    }

    void settle()
    {
        // Ticks until one repaints nothing, giving up after 200; the check below then requires a
        // further tick to be quiet too.
        for (int i = 0; i < 200 && tick(); ++i)
        {
        }
        ASSERT_FALSE (tick());
    }

    // The editor painted at a size, as into its window (no alpha channel: the editor is opaque).
    // At the design size component pixels are design pixels.
    juce::Image paint (int width = 2200, int height = 1480)
    {
        editor->setSize (width, height);
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        return image;
    }
};

// Pointer events for the editor's own handlers, placed by design-space points.
namespace pointer
{
using juce::ModifierKeys;

inline const ModifierKeys left { ModifierKeys::leftButtonModifier };
inline const ModifierKeys leftAlt { ModifierKeys::leftButtonModifier | ModifierKeys::altModifier };
inline const ModifierKeys leftShift { ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier };
inline const ModifierKeys right { ModifierKeys::rightButtonModifier };

inline juce::Point<float> scene (float x, float y) { return HardwareEditor::sceneToDesign (x, y); }
} // namespace pointer

struct PointerFixture : EditorFixture
{
    using ModifierKeys = juce::ModifierKeys;

    // One tick before each test body, so the pointer handlers meet an editor whose timer has
    // already run.
    void SetUp() override { tick(); }

    juce::MouseEvent event (juce::Point<float> design, ModifierKeys mods, int clicks = 1)
    {
        // The conversion uses the editor's current size, so build events after any resize.
        return mouseEventOn (*editor, editor->designToComponent (design), mods, clicks);
    }

    void press (juce::Point<float> p, ModifierKeys mods = pointer::left) { editor->mouseDown (event (p, mods)); }
    void drag (juce::Point<float> p, ModifierKeys mods = pointer::left) { editor->mouseDrag (event (p, mods)); }
    void release (juce::Point<float> p, ModifierKeys mods = {}) { editor->mouseUp (event (p, mods)); }
    void click (juce::Point<float> p, ModifierKeys mods = pointer::left)
    {
        // The release drops the button but keeps the keys: a click with leftAlt is released with
        // Alt alone.
        press (p, mods);
        release (p, mods.withoutMouseButtons());
    }
    void doubleClick (juce::Point<float> p, ModifierKeys mods = pointer::left)
    {
        // Only the double-click handler runs, without the presses and releases that come with a
        // real one.
        editor->mouseDoubleClick (event (p, mods, 2));
    }
    void wheel (juce::Point<float> p, float deltaY, bool smooth = false, ModifierKeys mods = {}, bool inertial = false)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isSmooth = smooth;
        details.isInertial = inertial;
        editor->mouseWheelMove (event (p, mods), details);
    }

    // Labels of the overlay's buttons, as shown.
    juce::StringArray shownMenu() const
    {
        juce::StringArray texts;
        for (auto* button : editor->menu.buttons)
            texts.add (button->getButtonText());
        return texts;
    }

    void chooseMenuItem (const juce::String& text)
    {
        // Matches the button's name, which may differ from the text that shownMenu() lists.
        // Returning right after onClick() means the loop never touches the list again if the
        // callback changed it.
        for (auto* button : editor->menu.buttons)
            if (button->getName() == text)
            {
                button->onClick();
                return;
            }
        ADD_FAILURE() << "no menu item " << text;
    }
};
