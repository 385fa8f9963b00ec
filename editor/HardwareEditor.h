#pragma once

#include "editor/DeviceArtCache.h"
#include "editor/FilterResponse.h"
#include "editor/HardwareMenu.h"
#include "editor/PanelRecords.h"
#include "editor/TextLayout.h"
#include "engine/CableMask.h"
#include "processor/MireluneProcessor.h"
#include "processor/StateBlockRules.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    /** Typed entry stays with the place it was opened for: a new size closes it. */
    void resized() override;
    /** Follows the window the editor is in, so that keys reach it there (windowKeys). */
    void parentHierarchyChanged() override;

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
    // Painting, in design pixels

    /** Repaints an area from the underlay art (clipped to whole pixels). */
    void drawUnderlay (juce::Graphics& g, juce::Rectangle<float> area);
    /** Draws a text centred on a scene point in a box of a scene width, in the font size of the
        layout label nearest that point whose text is sizeLabel (0.13 when none is). */
    void drawLayoutText (juce::Graphics& g, const juce::String& sizeLabel, const juce::String& text,
                         juce::Colour colour, float x, float y, float width);
    /** The panel typeface at a height in design pixels, made once per height; heights are kept to
        what a font can hold. */
    juce::Font panelFont (float height);
    /** The values that module panels show live: legends, selector lamps, decay digits. */
    void drawModuleValues (juce::Graphics& g);
    /** The filter pad: nothing over the art while the filter sits at the art's settings. */
    void drawFilterResponse (juce::Graphics& g);
    /** The cables of the current routing (when it differs from the art's) and a carried cable. */
    void drawCables (juce::Graphics& g);
    void drawRoutingCaption (juce::Graphics& g);
    /** The name of the current routing under the patch bay. */
    juce::String routingCaption() const;

    /** The parameter a dial drives: the module level for the "amount" dials, the division or the
        time of a delay by its mode. */
    juce::String dialParameterId (int dialIndex) const;
    /** Centre of the handle of delay mix strip k for an amount (0 .. 100), design x. */
    static float mixHandleCentreX (int delay, float amount) noexcept;
    /** Lit segments of a meter row for a linear peak level (0 .. 23). */
    static int litSegmentsForLevel (float level) noexcept;
    /** The text of the delay time legend (1 or 2): a note division in Sync mode, else milliseconds. */
    juce::String delayTimeLegend (int delay) const;

    /** A live value legend, drawn with drawLayoutText. */
    struct ValueLegend
    {
        juce::String sizeLabel, text;
        juce::Colour colour;
        float x, y, width; // scene units
    };
    /** The value legends in drawing order: for each delay its time, feedback and tone; drive and
        spread; the filter's two corners and two slopes; the reverb's pre-delay, decay, low cut,
        high cut and environment; the doubler's two voices; input, mix and output. */
    std::vector<ValueLegend> valueLegends() const;

    /** The slot of a selector row (panel::selectorRows) that the parameters select; -1 for none. */
    int selectedSlot (int rowIndex) const;
    /** What painting does to a selector slot: leaves the art, covers the slot, or covers and lights it. */
    enum class SlotDrawing
    {
        untouched,
        covered,
        lit
    };
    static SlotDrawing selectorSlotDrawing (int rowIndex, int slot, int selectedSlot) noexcept;
    /** The four digits of the decay window, or empty while the art's 2300 stands. */
    juce::String decayDigits() const;

    //==============================================================================
    // Pointer targets (design-space points)

    /** Delay mix slider 0 or 1 under the point, or -1. */
    static int delayMixSliderAt (juce::Point<float> p) noexcept;
    /** The first dial whose hit circle (1.2 times its radius) holds the point, or -1. */
    int dialAt (juce::Point<float> p) const noexcept;
    /** The first value display whose box holds the point (the reverb's also the box above), or -1. */
    int valueDisplayAt (juce::Point<float> p) const noexcept;
    /** The module column under a design x, 0 .. 5. */
    static int moduleColumnAt (float designX) noexcept;

    /** Shows a list menu at the last press through the overlay; the result comes as an item ID. */
    void showPopupMenu (juce::PopupMenu popup, std::function<void (int)> onResult);

    /** The bottom strip's menu: return mode, duck depth, recovery time. */
    juce::PopupMenu buildReturnDuckMenu() const;
    void returnDuckMenuHandler (int itemId);
    /** A module's menu: its insert mode, level and amount, a delay's feed. */
    juce::PopupMenu buildModuleMenu (int module) const;
    void moduleMenuHandler (int module, int itemId);

    //==============================================================================
    // Typed entry into a value display

    /** Opens the field over a value display with its current value selected. */
    void showValueEditor (int displayIndex);
    /** Return in the field: the typed number ("k" multiplies by 1000) into the parameter, clamped. */
    void applyTypedValue();
    /** Escape or a click elsewhere: the field goes, nothing changes. */
    void hideValueEditor();
    /** The display value that a typed text stands for, whole; nothing for an empty text. */
    static std::optional<float> typedDisplayValue (const juce::String& typed);

    //==============================================================================
    // Patch cables

    /** Design-pixel centre of a node's jack on the output row or the input row; (0, 0) for no node. */
    static juce::Point<float> jackPosition (int node, bool isOutput) noexcept;
    /** The first node (ascending) whose jack on that row lies closer than radius; -1 when none. */
    static int jackAt (juce::Point<float> designPoint, bool isOutput, float radius) noexcept;
    /** Adds the cable from source to destination to mask and writes it, or shows the refusal notice
        when the cable is impossible or makes a loop. Tells whether it was written. */
    bool applyCableRule (CableMask mask, int source, int destination);
    void showCircularRouteNotice();
    /** Shows a text on the panel for 3.5 seconds. */
    void showNotice (const juce::String& text);
    /** The result of the cable-source menu of an input with several cables: that cable is lifted. */
    void cableSourceMenuHandler (int input, int itemId);
    /** "Clear all cables" on a jack: every cable leaving an output, or entering an input. */
    void jackMenuHandler (int node, bool isOutput, int itemId);
    /** CLEAR PATCHING: no cable at all, the preset labelled "Empty Patch". */
    void clearPatching();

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
    /** Saves the state under the chosen name with the extension forced (presetTargetFor). When that
        names another file than the dialog returned, and it exists, asks first; false until saved.
        A folder, or a name of nothing but spaces and dots, saves nothing and says so. */
    bool savePresetFile (const juce::File& chosen);
    /** Writes the state to the target and names the preset after it; a notice says when it failed. */
    bool writePresetAndName (const juce::File& target);
    /** Asks on the panel whether to replace a preset that the dialog did not ask about. */
    void askBeforeReplacing (const juce::File& target);
    /** Loads a preset file; names the preset only when the processor accepted the block. */
    bool loadPresetFile (const juce::File& file);

    /** The dialog's result. Nothing happens when the editor has gone or the dialog was cancelled
        (an empty file). */
    static void presetFileChosen (juce::Component::SafePointer<juce::Component> editor, bool save,
                                  const juce::File& chosen);
    /** The editor the pointer still holds, or null. */
    static HardwareEditor* asHardwareEditor (const juce::Component::SafePointer<juce::Component>& editor);

    /** The folder of the user's preset files; an empty file when the system names no
        application-data folder or something other than a folder stands in its place. */
    static juce::File presetFolder();

    struct PresetDialogSetup
    {
        juce::String title;
        juce::File initialLocation; // the preset folder, or the user's home when there is none
        int flags = 0;              // juce::FileBrowserComponent flags
    };
    /** What a preset dialog opens with: inside the preset folder, created first, with no name
        filled in; in the user's home when there is no preset folder. */
    static PresetDialogSetup preparePresetDialog (bool save);

    /** The file that a save under the chosen name writes: ".mirelune" in place of an extension
        that names a kind of file ("Bright.txt"), or after a dot that belongs to the name
        ("Mix v1.2"); leading and trailing dots go. An empty file when no name is left, or only
        spaces. */
    static juce::File presetTargetFor (const juce::File& chosen);

    /** The file name without its extension, after the last separator ('/', and on Windows '\\'). */
    static juce::String presetNameFromPath (const juce::String& path);

    // A preset file is a state block, so it has the reader's size limit.
    static constexpr juce::int64 maxPresetFileBytes = maxStateBlockBytes;
    /** Reads a whole preset file; false when it cannot be read or is larger than maxPresetFileBytes. */
    static bool readPresetFile (const juce::File& file, juce::MemoryBlock& block);
    /** Gives the target the block's bytes in one step (platform::replaceFileContents: through
        links, the file the system opens; only a regular file is replaced). False, with the target
        untouched, when the block is empty or any step fails. */
    static bool writePresetFile (const juce::File& target, const juce::MemoryBlock& block);

    //==============================================================================
    // Table building

    void addDial (const juce::String& id, float x, float y, float radius);
    void addChoiceRegion (const juce::String& parameterId, float value, float x, float y, float w, float h);

    //==============================================================================
    // State, in construction order. Integers use -1 for none; positions are design pixels.

    // The base keeps the same processor as an AudioProcessor; this one has its own type.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    MireluneProcessor& processor; // never owned
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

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

    // JUCE hands a key to the focused component and then to its parents; with nothing focused, to
    // the window's own component. The editor never takes the focus, so inside a host's window,
    // where it is a child of the wrapper's component, it listens to the keys that reach that one.
    struct WindowKeyListener : juce::KeyListener
    {
        explicit WindowKeyListener (HardwareEditor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return editor.windowKeyPressed (key); }
        HardwareEditor& editor;
    };
    /** A key that reached the window the editor sits in. A plain Escape closes the menu, drops a
        carried cable and ends held controls, and is taken only when it did one of those; every
        other key, and an Escape with nothing to cancel, goes on to the host. */
    bool windowKeyPressed (const juce::KeyPress& key);
    WindowKeyListener windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow; // the component windowKeys listens to

    //==============================================================================
    // Test hooks: how many timer ticks ended with a repaint, how many fonts painting has made.
    int timerRepaintCount = 0;
    size_t panelFontCount() const noexcept { return panelFonts.size(); }

private:
    /** A static legend, laid out once. */
    struct PanelText
    {
        juce::String text;
        juce::Rectangle<float> box;
        float fontHeight;
        juce::Colour colour;
    };

    void loadArt();
    void buildTables();

    // Pointer handling, by target.
    void rightButtonPress (juce::Point<float> p);
    void toggleOrReset (const juce::String& parameterId, bool reset);
    void markModuleModern (const juce::String& parameterId);
    void setDelayMixFromPosition (int slider, juce::Point<float> p);
    void mixSliderPress (int slider, juce::Point<float> p, bool alt, bool shift);
    void mixSliderDrag (bool shift);
    void mixSliderWheel (int slider, const juce::MouseWheelDetails& wheel, bool shift);
    /** Steps of one wheel event: 30 per notch or 90 per unit of a smooth wheel, at most 12 either way. */
    static float wheelSteps (const juce::MouseWheelDetails& wheel) noexcept;
    void regionPress (const ChoiceRegion& region, bool alt);
    void dialPress (int dial, bool alt);
    void dialDrag (bool shift);
    void dialReset (int dial);
    void dialWheel (int dial, const juce::MouseWheelDetails& wheel, bool shift);
    void valueDisplayPress (bool alt);
    void valueDisplayDrag (bool shift);
    static juce::String filterHandleId (int handle);
    void filterHandlePress (juce::Point<float> p, bool alt);
    void filterHandleDrag (bool alt);
    void showReturnDuckMenu();
    void showModuleMenu (int module);
    void showJackMenu (int node, bool isOutput);
    void inputJackPress (int input);
    void replugCarriedCable (int input);
    void cableRelease (juce::Point<float> p);
    void dropCarriedCable() noexcept;
    bool carriesLiftedCable() const noexcept;

    // Layers of paint, in order.
    void drawPanelArt (juce::Graphics& g, float density);
    void drawDials (juce::Graphics& g);
    void drawLegends (juce::Graphics& g);
    void drawDelayMixStrips (juce::Graphics& g);
    void drawPowerLamps (juce::Graphics& g);
    void drawPresetName (juce::Graphics& g);
    void drawBypassLamp (juce::Graphics& g);
    void drawNotice (juce::Graphics& g);
    void drawMeters (juce::Graphics& g);

    /** Draws an image placed at origin, only inside clip, as cheaply as the clip allows. */
    void drawImageInside (juce::Graphics& g, const juce::Image& image, juce::Point<int> origin,
                          juce::Rectangle<int> clip);
    void drawPanelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float fontHeight,
                        juce::Colour colour, bool useEllipsesIfTooBig);
    float layoutLabelSize (const juce::String& sizeLabel, float x, float y) const;
    float normalisedParameterValue (const juce::String& parameterId) const;
    void prepareStaticLegends();
    void drawSelectorSlot (juce::Graphics& g, int rowIndex, int slot, int selected);
    void drawSelectorRow (juce::Graphics& g, int rowIndex);
    void drawDecayDigits (juce::Graphics& g);
    FilterPadSettings currentFilterPadSettings() const;
    const juce::Image& cableImage (int source, int destination);
    void drawLooseCable (juce::Graphics& g);

    // Made once and kept: paint copies the resampled art and reuses fonts and legend boxes.
    juce::Image scaledPanel;              // margins and art at the component's device size
    DeviceArtCache deviceArt;             // the other art, resampled to device pixels
    std::vector<juce::Font> panelFonts;   // one per text height
    std::vector<PanelText> staticLegends; // the printed legends that painting draws

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareEditor)
};
