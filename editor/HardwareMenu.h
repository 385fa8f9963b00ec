#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The one overlay through which the editor shows every menu: flat buttons on a dark panel over
// the dimmed editor, laid out either as a list at the pointer or as the centred preset library.
// A juce::PopupMenu only supplies the items; JUCE's own menu windows are never opened.
// Sizes are editor pixels, independent of the panel's design scale. A panel taller than the
// editor shows the whole rows that fit and scrolls through the others with the wheel.
class HardwareMenu : public juce::Component
{
public:
    // Flat button look with fixed colours; everything else is LookAndFeel_V4's.
    class CleanLook : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
    };

    HardwareMenu() = default;
    ~HardwareMenu() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** A new size of the editor: while shown, the overlay covers it again, laid out for that size. */
    void parentSizeChanged() override;

    // Shows the items of `menu` (top level, IDs above 0) over the whole of `parent`. The list layout
    // hangs below `anchor` (parent pixels); the library layout centres itself and ignores it.
    // A second call while shown replaces the items; the earlier callback is then never called.
    void showMenu (juce::Component& parent, const juce::PopupMenu& menu, juce::Point<int> anchor,
                   std::function<void (int)> callback, bool library);

    // Body of every item button's click: closes first, so the callback sees a closed menu.
    void menuButtonClicked (const std::function<void (int)>& callback, int itemID);

    // Moves the rows in view by a number of rows (positive: towards the end), within the list.
    void scrollRows (int rows);

    /** Escape with none of Shift, Ctrl and Alt: the key that closes a menu and cancels a drag. */
    static bool isPlainEscape (const juce::KeyPress& key) noexcept;

    // Text prefix of a ticked item.
    static const juce::String tickPrefix;

    CleanLook look;                         // set on every item button; outlives them
    std::vector<juce::TextButton*> buttons; // owned; deleted at the next show and in the destructor
    juce::Rectangle<int> panelBounds;       // panel in the parent's (and the overlay's) pixels
    bool libraryLayout = false;             // current show uses the preset-library layout

    // The rows that can scroll: every item of a list, the two columns of the library.
    int rowHeight = 0;
    int rowCount = 0;
    int shownRowCount = 0;       // rows that fit in the panel; rowCount unless it scrolls
    int firstShownRow = 0;       // row at the top of the scrolling part
    float wheelRemainder = 0.0f; // fraction of a row that the wheel has turned

    juce::Point<int> anchorPoint;      // the list's anchor, in the parent's pixels when shown
    juce::Point<int> anchorParentSize; // the parent's size then

private:
    void deleteButtons();
    /** Bounds, rows and buttons for the parent's current size; the scroll stays within range. */
    void layOut();
    void placeButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareMenu)
};
