/*
 * Turns the items of a juce::PopupMenu into child buttons on an overlay that covers the parent
 * component. showMenu rebuilds the buttons and resets the scroll, then layOut works out row
 * height, rows in view and panel bounds, and placeButtons positions the buttons from those stored
 * values. Scrolling changes only the first row in view and places the buttons again, while a new
 * parent size runs the whole layout. A click hides the overlay and then reports the item's ID;
 * Escape or a press beside the buttons hides it without a report. Hiding keeps the buttons, which
 * live until the next show or the destructor.
 */
#include "editor/HardwareMenu.h"

#include "editor/PanelFont.h"

#include <algorithm>

namespace
{
// Colours of the overlay (ARGB).
constexpr juce::uint32 dimmingColour = 0x2e000000;
constexpr juce::uint32 panelColour = 0xff202426;
constexpr juce::uint32 titleColour = 0xffeef0e9;
constexpr juce::uint32 buttonDownColour = 0xff40494b;
constexpr juce::uint32 buttonHighlightColour = 0xff343c3f;
constexpr juce::uint32 buttonColour = 0xff252b2e;
constexpr juce::uint32 buttonTextColour = 0xffe6e9e5;

// Layout constants, editor pixels.
constexpr int edgeMargin = 6; // panel keeps this far inside the editor
// Once rows would have to be lower than this to fit, the panel scrolls instead.
constexpr int minimumRowHeight = 24;
constexpr int maximumRowHeight = 34;
constexpr int listPanelWidth = 240;
constexpr int libraryPanelWidth = 600;
constexpr int anchorGap = 12;            // list panel hangs this far below the pointer
constexpr int libraryHeaderHeight = 112; // title row, first button row and the gap under it
constexpr int libraryFirstRowTop = 48;
constexpr int libraryFirstRowHeight = 32;
// Rows start at 100 of the 112 header pixels, so 12 remain below the last row.
constexpr int libraryColumnsTop = 100;
constexpr int listPadding = 12;           // list panel height beyond its rows
constexpr int libraryFixedItems = 3;      // the library's first row, under its title
constexpr float rowsPerWheelUnit = 16.0f; // three rows for a wheel's notch (0.2)
// The bar starts 5 pixels from the panel's right edge and list buttons end 6 from it, so the two
// don't overlap.
constexpr int scrollBarInset = 5, scrollBarWidth = 3;

constexpr float panelCorner = 6.0f;
constexpr float buttonCorner = 3.0f;
constexpr float titleHeight = 18.0f;
constexpr float buttonTextHeight = 14.0f;

// Moves a panel edge inside [margin, limit - size - margin], the lower bound winning.
int keepInside (int position, int size, int limit)
{
    if (position < edgeMargin)
        return edgeMargin;
    // With position 500, size 240 and limit 600 the result is 354, which leaves the 6 pixel
    // margin.
    return std::min (position, limit - size - edgeMargin);
}
} // namespace

const juce::String HardwareMenu::tickPrefix = juce::String::fromUTF8 ("\xe2\x9c\x93 ");

//==============================================================================
void HardwareMenu::CleanLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A pressed button is normally under the pointer as well, so the pressed state is tested
    // first.
    const auto colour = shouldDrawButtonAsDown          ? buttonDownColour
                        : shouldDrawButtonAsHighlighted ? buttonHighlightColour
                                                        : buttonColour;
    g.setColour (juce::Colour (colour));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), buttonCorner);
}

void HardwareMenu::CleanLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colour (buttonTextColour));
    g.setFont (makeDefaultFont (buttonTextHeight, juce::Font::plain));
    g.drawText (button.getButtonText(),
                juce::Rectangle<int> (12, 0, std::max (0, button.getWidth() - 24), std::max (0, button.getHeight())),
                juce::Justification::centredLeft, true);
}

//==============================================================================
HardwareMenu::~HardwareMenu()
{
    // Buttons must never see `look` destroyed under them.
    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);
    deleteButtons();
}

// Deleting a JUCE component also removes it from its parent, so no child pointers stay behind. The
// vector must be cleared, or the next call would delete the same buttons again.
void HardwareMenu::deleteButtons()
{
    for (auto* button : buttons)
        delete button;
    buttons.clear();
}

void HardwareMenu::showMenu (juce::Component& parent, const juce::PopupMenu& menu, juce::Point<int> anchor,
                             std::function<void (int)> callback, bool library)
{
    libraryLayout = library;
    deleteButtons();
    parent.addAndMakeVisible (this);
    anchorPoint = anchor;
    // Kept with the anchor so that layOut can scale the pointer's place after a resize.
    anchorParentSize = { parent.getWidth(), parent.getHeight() };

    // The false argument keeps the iterator out of submenus.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID <= 0)
            continue;

        auto* button = new juce::TextButton (item.isTicked ? tickPrefix + item.text : item.text);
        // The name leaves out the tick prefix, so it stays the same whether or not the item is
        // ticked.
        button->setName (item.text);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->setLookAndFeel (&look);
        button->onClick = [this, callback, itemID = item.itemID] { menuButtonClicked (callback, itemID); };
        // Added hidden, because placeButtons decides which buttons are in view.
        addChildComponent (button);
        buttons.push_back (button);
    }
    firstShownRow = 0;
    wheelRemainder = 0.0f;
    layOut();

    toFront (true);
    // Escape arrives through keyboard focus, which the buttons were told above not to take.
    setWantsKeyboardFocus (true);
    if (isShowing()) // focus can only go to a component on screen
        grabKeyboardFocus();
}

void HardwareMenu::parentSizeChanged()
{
    // The overlay covers the editor at every size, its panel laid out for that size.
    if (isVisible())
        layOut();
}

void HardwareMenu::layOut()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const int parentWidth = parent->getWidth();
    const int parentHeight = parent->getHeight();
    setBounds (0, 0, parentWidth, parentHeight);

    const int itemCount = static_cast<int> (buttons.size());
    // 30 items in a height of 600 give 588 / 30 = 19, raised to 24. A list then fits 576 / 24 = 24
    // rows and scrolls over the other 6.
    rowHeight = juce::jlimit (minimumRowHeight, maximumRowHeight, (parentHeight - 12) / std::max (itemCount, 1));

    const int width = std::min (parentWidth - 12, libraryLayout ? libraryPanelWidth : listPanelWidth);
    // Items after the first three go two to a row, rounded up: 8 items leave 5, and (8 - 2) / 2 =
    // 3 rows. The test keeps the count from going negative for an empty menu.
    rowCount = libraryLayout ? (itemCount > libraryFixedItems ? (itemCount - 2) / 2 : 0) : itemCount;
    const int fixedHeight = libraryLayout ? libraryHeaderHeight : listPadding;
    const int fittingRows = std::max (1, (parentHeight - 2 * edgeMargin - fixedHeight) / rowHeight);
    shownRowCount = std::min (rowCount, fittingRows);
    // A taller editor shows more rows, so an earlier scroll position may now lie past the end and
    // is pulled back. The upper limit can't be negative, as shownRowCount never exceeds rowCount.
    firstShownRow = juce::jlimit (0, rowCount - shownRowCount, firstShownRow);
    const int height = fixedHeight + shownRowCount * rowHeight;

    // The pointer's place on the panel, which scales with the editor.
    const auto anchor = juce::Point<int> (
        anchorParentSize.x > 0 ? anchorPoint.x * parentWidth / anchorParentSize.x : anchorPoint.x,
        anchorParentSize.y > 0 ? anchorPoint.y * parentHeight / anchorParentSize.y : anchorPoint.y);
    // Centred under the pointer: an anchor at 400 of a width of 800 becomes 600 at 1200, so a 240
    // wide panel starts at 480.
    int x = keepInside (anchor.x - width / 2, width, parentWidth);
    int y = keepInside (anchor.y + anchorGap, height, parentHeight);
    if (libraryLayout)
    {
        x = (parentWidth - width) / 2;
        y = (parentHeight - height) / 2;
    }
    panelBounds = { x, y, width, height };

    placeButtons();
    repaint();
}

void HardwareMenu::placeButtons()
{
    const int x = panelBounds.getX(), y = panelBounds.getY(), width = panelBounds.getWidth();
    // 24 is the 12 pixel padding on both sides; a 600 wide panel gives thirds of 192 and halves of
    // 288.
    const int thirdWidth = (width - 24) / 3;
    const int halfWidth = (width - 24) / 2;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto* button = buttons[i];
        const int j = static_cast<int> (i);
        const bool fixed = libraryLayout && j < libraryFixedItems;
        // Relative to the first row in view. Library item 6 with firstShownRow 1 gives (6 - 3) / 2
        // - 1 = 0, the top row, in the right column. For the three fixed items the value has no
        // meaning and isn't used.
        const int row = (libraryLayout ? (j - libraryFixedItems) / 2 : j) - firstShownRow;

        if (! libraryLayout)
            button->setBounds (x + 6, y + 6 + row * rowHeight, width - 12, rowHeight - 1);
        else if (fixed)
            button->setBounds (x + 12 + j * thirdWidth, y + libraryFirstRowTop, thirdWidth - 6, libraryFirstRowHeight);
        else
            button->setBounds (x + 12 + ((j - libraryFixedItems) % 2) * halfWidth,
                               y + libraryColumnsTop + row * rowHeight, halfWidth - 6, rowHeight - 3);
        // Rows scrolled out still get bounds, which lie outside the row area, so they must be
        // hidden.
        button->setVisible (fixed || (row >= 0 && row < shownRowCount));
    }
}

void HardwareMenu::scrollRows (int rows)
{
    const int first = juce::jlimit (0, rowCount - shownRowCount, firstShownRow + rows);
    if (first == firstShownRow)
        return;
    firstShownRow = first;
    placeButtons();
    repaint();
}

void HardwareMenu::menuButtonClicked (const std::function<void (int)>& callback, int itemID)
{
    setVisible (false);
    // Calling an empty std::function would throw.
    if (callback)
        callback (itemID);
}

// There is no test against panelBounds, so a press on the title or the panel's padding closes the
// menu too.
void HardwareMenu::mouseDown (const juce::MouseEvent&)
{
    // Presses on item buttons go to the buttons; anything reaching here missed them.
    setVisible (false);
}

// Also reached with the pointer over a button, since JUCE components pass unhandled wheel moves to
// their parent.
void HardwareMenu::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (rowCount <= shownRowCount)
        return;

    // Turning the wheel up shows earlier rows; a fraction of a row waits for the next turn.
    wheelRemainder -= wheel.deltaY * rowsPerWheelUnit;
    // The cast cuts towards zero, so the remainder keeps its sign. Two turns of 0.1 give -1.6,
    // which moves -1 and keeps -0.6, then -2.2, which moves -2: three rows in all.
    const int rows = static_cast<int> (wheelRemainder);
    wheelRemainder -= static_cast<float> (rows);
    scrollRows (rows);
}

bool HardwareMenu::isPlainEscape (const juce::KeyPress& key) noexcept
{
    const auto modifiers = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown()
           && ! modifiers.isAltDown();
}

bool HardwareMenu::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent components.
    if (! isPlainEscape (key))
        return false;
    setVisible (false);
    return true;
}

void HardwareMenu::paint (juce::Graphics& g)
{
    // The alpha of 46 out of 255 leaves the editor visible beneath.
    g.fillAll (juce::Colour (dimmingColour));

    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (panelBounds.toFloat(), panelCorner);

    if (libraryLayout)
    {
        g.setColour (juce::Colour (titleColour));
        g.setFont (makeDefaultFont (titleHeight, juce::Font::bold));
        g.drawText ("PRESETS",
                    juce::Rectangle<int> (panelBounds.getX() + 16, panelBounds.getY(),
                                          std::max (0, panelBounds.getWidth() - 32), 48),
                    juce::Justification::centredLeft, true);
    }

    // Where the rows in view lie in the whole list, beside them.
    if (rowCount > shownRowCount)
    {
        const int top = panelBounds.getY() + (libraryLayout ? libraryColumnsTop : 6);
        // The bar takes the same share of the track as the view takes of the list. With 24 of 30
        // rows of 24 pixels the track is 576 and the bar 460 high, 115 down when scrolled to row
        // 6.
        const int track = shownRowCount * rowHeight;
        g.setColour (juce::Colour (buttonDownColour));
        g.fillRoundedRectangle (juce::Rectangle<int> (panelBounds.getRight() - scrollBarInset,
                                                      top + track * firstShownRow / rowCount, scrollBarWidth,
                                                      std::max (1, track * shownRowCount / rowCount))
                                    .toFloat(),
                                1.0f);
    }
}
