#pragma once

#include "editor/HardwareMenu.h"
#include "editor/PanelRecords.h"
#include "editor/TextLayout.h"
#include "engine/CableMask.h"
#include "processor/MireluneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

// The plug-in's editor: one component that paints the whole hardware panel from embedded art
// and handles every pointer and key event itself. It draws and hit-tests in a 2200 x 1480 design
// space, scaled uniformly and centred in whatever size the host gives it. A 41 ms timer keeps the
// panel in step with the processor; nothing is laid out on resize.
class HardwareEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit HardwareEditor (MireluneProcessor& processorToShow);
    ~HardwareEditor() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

    //==============================================================================
    // Coordinates

    /** Uniform scale and centring offsets from design pixels to component pixels. */
    struct EditorTransform
    {
        float scale = 1.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
    };

    /** The transform for the editor's current size; computed afresh, never stored. */
    EditorTransform editorTransform() const noexcept;
    static EditorTransform editorTransformForSize (int width, int height) noexcept;

    juce::AffineTransform designToComponentTransform() const noexcept;
    juce::Point<float> componentToDesign (juce::Point<float> componentPoint) const noexcept;
    juce::Point<float> designToComponent (juce::Point<float> designPoint) const noexcept;

    /** Scene units (y upwards, origin at the design centre) to design pixels. */
    static juce::Point<float> sceneToDesign (float sceneX, float sceneY) noexcept;
    static float sceneToDesignX (float sceneX) noexcept;
    static float sceneToDesignY (float sceneY) noexcept;

    //==============================================================================
    // Parameter operations: every read and change of a parameter by the editor goes through these.

    /** Plain value of the parameter; 0 when the tree has no such ID. */
    float rawParameterValue (const juce::String& parameterId) const;
    /** The tree's parameter, or null. */
    juce::RangedAudioParameter* parameterById (const juce::String& parameterId) const;
    /** One complete gesture setting the plain value (snapped to the range); always repaints. */
    void setParameterValue (const juce::String& parameterId, float plainValue);
    /** One complete gesture back to the default; marks the module's settings as modern. */
    void resetParameterToDefault (const juce::String& parameterId);
    /** Clamps to the range (and keeps the filter's corners apart) before setParameterValue. */
    void setParameterValueClamped (const juce::String& parameterId, float plainValue);
    /** Sets a rounded plain value inside an open gesture: no gesture calls, no repaint. */
    void setParameterDuringGesture (const juce::String& parameterId, float plainValue);
    /** Ends every gesture that a press opened and clears the press states. */
    void endActiveGestures();

    //==============================================================================
    // Patch cables

    /** The routing the patch bay shows: the fixed mask of "patch", or the edges under "Custom cables". */
    CableMask currentCableMask() const;
    /** Writes the seven edges, then "patch" = "Custom cables", one gesture each; labels the preset
        "Custom Patch". The mask is written as given: callers validate it. */
    void writeCableMask (const CableMask& mask);
    static bool sameCableMask (const CableMask& a, const CableMask& b) noexcept;

    //==============================================================================
    // Preset library and preset files

    /** Opens the preset library over the panel (the press on the preset name). */
    void showPresetMenu();
    /** "New / INIT": every parameter to its default, all six modules on, the parallel cables. */
    void initPatch();
    /** Opens the asynchronous save or load dialog in the preset folder. */
    void choosePresetFile (bool save);

    /** The library's items: the four actions, the programs (the current one ticked) and the user's
        preset files, which it scans afresh into userPresetFiles. */
    juce::PopupMenu buildPresetMenu();
    /** Runs the library item that was chosen; every choice repaints. */
    void presetMenuHandler (int itemId);
    /** "Series / insert setup": INIT, then the serial cables with the send modules as inserts. */
    void seriesInsertSetup();
    /** Saves the state to the chosen file with the extension forced; names the preset on success. */
    bool savePresetFile (const juce::File& chosen);
    /** Loads a preset file; names the preset only when the processor accepted the block. */
    bool loadPresetFile (const juce::File& file);

    /** The dialog's result. Nothing happens when the editor has gone or the dialog was cancelled
        (an empty file). */
    static void presetFileChosen (juce::Component::SafePointer<juce::Component> editor, bool save,
                                  const juce::File& chosen);
    /** The editor the pointer still holds, or null. */
    static HardwareEditor* asHardwareEditor (const juce::Component::SafePointer<juce::Component>& editor);

    /** The folder of the user's preset files; an empty file when the system names no
        application-data folder. */
    static juce::File presetFolder();

    struct PresetDialogSetup
    {
        juce::String title;
        juce::File initialLocation; // the preset folder, or the user's home when there is none
        int flags = 0;              // juce::FileBrowserComponent flags
    };
    /** What a preset dialog opens with; for saving, the preset folder is created first. */
    static PresetDialogSetup preparePresetDialog (bool save);

    /** The file name without its extension, after the last '\\' or '/'. */
    static juce::String presetNameFromPath (const juce::String& path);

    static constexpr juce::int64 maxPresetFileBytes = 1 << 20;
    /** Reads a whole preset file; false when it cannot be read or is larger than maxPresetFileBytes. */
    static bool readPresetFile (const juce::File& file, juce::MemoryBlock& block);
    /** Writes the whole block to a hidden sibling that then replaces the target. False, with the
        target untouched, when the block is empty or any step fails. */
    static bool writePresetFile (const juce::File& target, const juce::MemoryBlock& block);

    //==============================================================================
    // Table building

    void addDial (const juce::String& id, float x, float y, float radius);
    void addChoiceRegion (const juce::String& parameterId, float value, float x, float y, float w, float h);

    //==============================================================================
    // State, in construction order. Integers use -1 for none; positions are design pixels.

    MireluneProcessor& processor; // never owned

    HardwareMenu menu; // popup overlay; a child from its first show on

    juce::Image panelImage;                          // full panel art, drawn first
    juce::Image underlayImage;                       // panel without live values
    juce::Image noCablesImage;                       // bare patch bay
    juce::Image meterLitImage;                       // meter segments, lit
    juce::Image meterDarkImage;                      // meter segments, dark
    juce::Typeface::Ptr panelTypeface;               // every text that painting draws
    juce::Image digitImages[10];                     // digit strips 0 .. 9
    std::map<juce::String, juce::Image> cableImages; // by resource name, decoded on first use

    std::vector<DialRecord> dials;
    std::vector<ChoiceRegion> choiceRegions;
    std::vector<LayoutLabel> layoutLabels;

    int activeMixSlider = -1;
    float mixWheelRemainder[2] = { 0.0f, 0.0f };
    float mixDragStartValue = 0.0f;
    int activeValueDisplay = -1;
    int pendingInputJack = -1;
    int lastWheelDial = -1;
    float dialWheelRemainder = 0.0f;
    double lastWheelTimeMs = 0.0;
    float displayDragStartValue = 0.0f;
    float displayClickStep = 0.0f;
    juce::TextEditor valueEditor { juce::String(), 0 }; // typed entry; a child from its first use
    juce::String activeDialParameterId;
    juce::String valueEditorParameterId;
    float valueEditorScale = 1.0f;
    juce::String noticeText;
    double noticeExpiryMs = 0.0; // on the hi-res millisecond counter; 0 = no notice
    std::vector<ValueDisplay> valueDisplays;
    int activeDial = -1;
    int activeFilterHandle = -1;
    int cableDragSource = -1;
    int liftedCableSource = -1;
    int liftedCableDestination = -1;
    float dragStartValue = 0.0f;
    float filterResStart = 0.0f;
    float filterSlopeStart = 0.0f;
    juce::Point<float> mouseDownPosition;
    juce::Point<float> mousePosition;
    bool filterSlopeDrag = false;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int lastShownProgram = -1;
    juce::String presetLabel;
    float meterLevels[2] = { 0.0f, 0.0f };  // displayed input and output peaks, linear
    std::vector<float> lastParameterValues; // last polled normalised value of every parameter
    juce::Array<juce::File> userPresetFiles;

    //==============================================================================
    // Test hook: how many timer ticks ended with a repaint.
    int timerRepaintCount = 0;

private:
    void loadArt();
    void buildTables();

    // Layers of paint, in order.
    void drawPanelArt (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareEditor)
};
