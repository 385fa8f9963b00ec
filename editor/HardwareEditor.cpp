/*
 * Builds the editor, maps between design and component pixels, and follows the processor by
 * polling. Construction decodes the art and copies the panel tables, then sets the size and starts
 * the timer. A tick compares the processor's program, parameter values and peaks with what was
 * last shown, and asks for a repaint only when something moved or a notice, carried cable or
 * pending jack is active. Coordinate conversions derive their scale from the current size, so a
 * resize leaves no stale geometry. Notices are started in one method and expired by the timer,
 * through a shared text and expiry time.
 */
#include "editor/HardwareEditor.h"

#include "editor/EmbeddedResources.h"
#include "editor/PanelGeometry.h"
#include "engine/ExactCompare.h"
#include "processor/FactoryPrograms.h"

#include <cmath>

namespace
{
constexpr int timerIntervalMs = 41;
// The factor belongs to the interval above: 0.83 is about -1.62 dB, taken some 24.4 times a
// second. Changing the interval alone changes how fast the meters fall.
constexpr float meterDecayPerTick = 0.83f; // about 39.5 dB per second at 41 ms
// A falling meter loses 17% of its level per tick, so below about 0.0006 its steps no longer ask
// for a repaint and an idle panel comes to rest.
constexpr float meterSettledDistance = 0.0001f;
constexpr double noticeDurationMs = 3500.0;

// All three sizes share the 2200:1480 ratio, so the limits agree with the fixed aspect set in the
// constructor.
constexpr int minimumWidth = 880, minimumHeight = 592;   // 0.4 of the design size
constexpr int maximumWidth = 2200, maximumHeight = 1480; // the design size
constexpr int initialWidth = 1320, initialHeight = 888;  // 0.6 of the design size

// A resource decoded as an image; a missing resource gives a null image.
juce::Image loadImageResource (const char* name)
{
    int sizeInBytes = 0;
    const char* data = getNamedResource (name, sizeInBytes);
    if (data == nullptr || sizeInBytes <= 0)
        return {};
    // The format is recognised from the bytes; data that cannot be decoded also gives a null
    // image.
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (sizeInBytes));
}
} // namespace

HardwareEditor::HardwareEditor (MireluneProcessor& processorToShow) :
    juce::AudioProcessorEditor (processorToShow), processor (processorToShow)
{
    loadArt();
    buildTables();

    // Every pixel is painted, the black margins included.
    setOpaque (true);

    // Only the overlay and the typed-entry field take the keyboard focus, while shown.
    setWantsKeyboardFocus (false);
    // Refusing the focus is not enough: JUCE would pass a click's focus request on to a child or
    // parent.
    setMouseClickGrabsKeyboardFocus (false);

    // The host may resize the window, only at the design's aspect; no resize corner is shown.
    setResizable (true, false);
    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio (2200.0 / 1480.0);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // Runs resized() before it returns, so hideValueEditor must cope with a field that was never
    // opened.
    setSize (initialWidth, initialHeight);

    startTimer (timerIntervalMs);
}

HardwareEditor::~HardwareEditor()
{
    // Close any JUCE menu window (such as the text field's own) before the editor goes, and
    // never leave the host with a gesture that began without an end.
    juce::PopupMenu::dismissAllActiveMenus();
    endActiveGestures();
    // The pointer is null when the window went first. A window that outlives the editor must drop
    // windowKeys, a member about to be destroyed.
    if (auto* window = keyWindow.getComponent())
        window->removeKeyListener (&windowKeys);
}

void HardwareEditor::loadArt()
{
    // The order matters: position d must name the strip of digit d.
    static const char* const digitNames[10] = { "digit0_png", "digit1_png", "digit2_png", "digit3_png", "digit4_png",
                                                "digit5_png", "digit6_png", "digit7_png", "digit8_png", "digit9_png" };
    for (int d = 0; d < 10; ++d)
        digitImages[d] = loadImageResource (digitNames[d]);

    panelImage = loadImageResource ("approved_png");
    underlayImage = loadImageResource ("underlay_png");
    noCablesImage = loadImageResource ("nocables_png");
    meterLitImage = loadImageResource ("meterlit_png");
    meterDarkImage = loadImageResource ("meterdark_png");

    int fontSize = 0;
    // Without font data panelTypeface stays null.
    if (const char* fontData = getNamedResource ("FigtreeRegular_ttf", fontSize); fontData != nullptr && fontSize > 0)
        panelTypeface = juce::Typeface::createSystemTypefaceFor (fontData, static_cast<size_t> (fontSize));

    int layoutSize = 0;
    const char* layoutData = getNamedResource ("textlayout_json", layoutSize);
    appendLayoutLabels (layoutData, layoutSize, layoutLabels);
}

// Keeps the order of the panel tables. Dials and value displays are found as the index of the
// first hit, so reordering them changes which of two overlapping targets wins.
void HardwareEditor::buildTables()
{
    dials.reserve (static_cast<size_t> (panel::dialCount));
    for (const auto& dial : panel::dials)
        addDial (dial.id, dial.x, dial.y, dial.radius);

    choiceRegions.reserve (static_cast<size_t> (panel::choiceRegionCount));
    for (const auto& region : panel::choiceRegions)
        addChoiceRegion (region.parameterId, region.value, region.x, region.y, region.w, region.h);

    valueDisplays.reserve (static_cast<size_t> (panel::valueDisplayCount));
    for (const auto& display : panel::valueDisplays)
        valueDisplays.push_back ({ display.parameterId, display.x, display.y, display.scale });
}

void HardwareEditor::addDial (const juce::String& id, float x, float y, float radius)
{
    dials.push_back ({ id, x, y, radius, {} });
}

void HardwareEditor::addChoiceRegion (const juce::String& parameterId, float value, float x, float y, float w, float h)
{
    choiceRegions.push_back ({ parameterId, value, x, y, w, h });
}

//==============================================================================
HardwareEditor::EditorTransform HardwareEditor::editorTransformForSize (int width, int height) noexcept
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto designW = static_cast<float> (panel::designWidth);
    const auto designH = static_cast<float> (panel::designHeight);
    // The smaller ratio fits the whole panel, and the rest becomes equal margins. For 1320 x 1000:
    // min (0.6, 0.676) = 0.6, offsetX 0, offsetY (1000 - 888) / 2 = 56.
    const float s = juce::jmin (w / designW, h / designH);
    return { s, (w - designW * s) * 0.5f, (h - designH * s) * 0.5f };
}

HardwareEditor::EditorTransform HardwareEditor::editorTransform() const noexcept
{
    return editorTransformForSize (getWidth(), getHeight());
}

juce::AffineTransform HardwareEditor::designToComponentTransform() const noexcept
{
    const auto t = editorTransform();
    // Given row by row: x scale, shear, x offset, then the same for y. It must match
    // designToComponent, or painting and hit-testing drift apart.
    return juce::AffineTransform (t.scale, 0.0f, t.offsetX, 0.0f, t.scale, t.offsetY);
}

juce::Point<float> HardwareEditor::componentToDesign (juce::Point<float> componentPoint) const noexcept
{
    const auto t = editorTransform();
    // Needs a non-zero size, as the scale is a divisor. At 1320 x 1000, (660, 500) gives (1100,
    // 740), the design centre.
    return { (componentPoint.x - t.offsetX) / t.scale, (componentPoint.y - t.offsetY) / t.scale };
}

juce::Point<float> HardwareEditor::designToComponent (juce::Point<float> designPoint) const noexcept
{
    const auto t = editorTransform();
    return { designPoint.x * t.scale + t.offsetX, designPoint.y * t.scale + t.offsetY };
}

float HardwareEditor::sceneToDesignX (float sceneX) noexcept { return panel::sceneToDesignX (sceneX); }
float HardwareEditor::sceneToDesignY (float sceneY) noexcept { return panel::sceneToDesignY (sceneY); }

juce::Point<float> HardwareEditor::sceneToDesign (float sceneX, float sceneY) noexcept
{
    return { sceneToDesignX (sceneX), sceneToDesignY (sceneY) };
}

//==============================================================================
void HardwareEditor::timerCallback()
{
    bool changed = false;

    // Program label: a label of an editor action stays until the program itself changes.
    const int program = processor.currentProgram;
    if (program != lastShownProgram)
    {
        lastShownProgram = program;
        // A program number outside the factory list gives an empty label instead of reading past
        // the names.
        presetLabel = (program >= 0 && program < factoryProgramCount) ? juce::String (factoryProgramNames[program])
                                                                      : juce::String();
        changed = true;
    }

    // Parameter polling: host automation, programs and restored states show within one tick.
    const auto& parameterList = processor.getParameters();
    if (lastParameterValues.empty())
        lastParameterValues.reserve (static_cast<size_t> (parameterList.size()));
    for (int i = 0; i < parameterList.size(); ++i)
    {
        const float value = parameterList.getUnchecked (i)->getValue();
        const auto index = static_cast<size_t> (i);
        if (index < lastParameterValues.size())
        {
            if (! exactlyEqual (lastParameterValues[index], value))
            {
                lastParameterValues[index] = value;
                changed = true;
            }
        }
        else
        {
            // On the first tick the list is empty, so each value is appended in parameter order
            // and counts as a change.
            lastParameterValues.push_back (value);
            changed = true;
        }
    }

    // Meters follow a rising peak at once and fall by a fixed factor per tick.
    const float peaks[2] = { processor.inputPeak.load (std::memory_order_relaxed),
                             processor.outputPeak.load (std::memory_order_relaxed) };
    for (int k = 0; k < 2; ++k)
    {
        const float decayed = meterLevels[k] * meterDecayPerTick;
        // From 0.5, a peak of 0.1 shows 0.415 (the decay wins); a peak of 0.9 shows 0.9 at once.
        const float level = decayed > peaks[k] ? decayed : peaks[k];
        if (std::abs (level - meterLevels[k]) > meterSettledDistance)
            changed = true;
        // Stored even when the step was too small to paint, so the decay carries on.
        meterLevels[k] = level;
    }

    // An active notice must pass this point on each tick, or its expiry below would never be
    // checked.
    if (! changed && cableDragSource < 0 && pendingInputJack < 0 && noticeExpiryMs <= 0.0)
        return;

    if (noticeExpiryMs > 0.0 && juce::Time::getMillisecondCounterHiRes() > noticeExpiryMs)
    {
        // Zero lets later ticks return early again; the repaint below wipes the text from the
        // panel.
        noticeExpiryMs = 0.0;
        noticeText = juce::String();
    }

    ++timerRepaintCount;
    repaint();
}

void HardwareEditor::showNotice (const juce::String& text)
{
    noticeText = text;
    // Uses the same clock as the check in timerCallback. A second notice replaces the first and
    // gets the full 3.5 seconds.
    noticeExpiryMs = juce::Time::getMillisecondCounterHiRes() + noticeDurationMs;
    repaint();
}

void HardwareEditor::resized() { hideValueEditor(); }

// Keeps windowKeys registered with at most one component, the one in keyWindow, through attaching,
// detaching and moving between windows.
void HardwareEditor::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    if (window == this) // on its own, keys reach the editor itself
        window = nullptr;
    // Also ends here when both are null; otherwise an unchanged window needs no new registration.
    if (window == keyWindow.getComponent())
        return;

    if (auto* previous = keyWindow.getComponent())
        previous->removeKeyListener (&windowKeys);
    // Stored even when null, so the destructor finds no window to leave.
    keyWindow = window;
    if (window != nullptr)
        window->addKeyListener (&windowKeys);
}
