/*
 * Drives the editor's overlay menu directly: a juce::PopupMenu goes into showMenu, and the
 * resulting panel, buttons, visibility and callbacks are read from the overlay's members. Clicks,
 * key presses, wheel turns and painting are plain calls to the matching handler. MenuFixture joins
 * a sized parent, the overlay and a log of callbacks; the parent needs its size before the menu is
 * shown, because the panel is placed within it. Fixed placements come from a table of cases, while
 * resizing is checked by comparing a resized overlay with a fresh one shown at the new size.
 */
#include "editor/HardwareMenu.h"
#include "helpers/MouseEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using IntRect = juce::Rectangle<int>;

// Item IDs start at 1, since PopupMenu reserves 0 for "nothing chosen", so the button at index i
// stands for ID i + 1. A count of 0 gives the empty menu of the two empty layout cases.
juce::PopupMenu menuWithItems (int count)
{
    juce::PopupMenu menu;
    for (int i = 1; i <= count; ++i)
        menu.addItem (i, "Item " + juce::String (i));
    return menu;
}

// An editor-sized parent with the overlay, and a record of every callback.
struct MenuFixture
{
    // The parent gets its size before any show, as the overlay takes its bounds from it.
    MenuFixture (int width, int height) { parent.setSize (width, height); }

    void show (const juce::PopupMenu& items, juce::Point<int> anchor, bool library)
    {
        // The callback holds a pointer to this fixture, so the fixture has to outlive every click
        // on the overlay.
        overlay.showMenu (
            parent, items, anchor, [this] (int id) { record (id); }, library);
    }

    void record (int id)
    {
        chosen.push_back (id);
        // Visibility is sampled inside the callback; looked at afterwards, it could not tell
        // whether the overlay was hidden before or after the call.
        visibleDuringCallback.push_back (overlay.isVisible());
    }

    juce::Component parent;
    // Declared after the parent, so it is destroyed first, while the parent it was added to still
    // exists.
    HardwareMenu overlay;
    std::vector<int> chosen;
    std::vector<bool> visibleDuringCallback;
};

struct LayoutCase
{
    const char* name;
    int width, height;
    int itemCount;
    juce::Point<int> anchor;
    // True for the library form, 600 wide and centred in the parent. Its first three buttons share
    // a row of three columns; the others fill two columns, left to right. Of 27 items, 24 remain
    // for 12 rows: at 1320 x 888 the rows are 32 apart, so the last starts at 296 + 11 * 32 = 648;
    // at 880 x 592 they are 24 apart.
    bool library;
    IntRect panel;
    // Some buttons by index (negative: from the end).
    std::vector<std::pair<int, IntRect>> buttons;
};

// Readable case names in the test log.
void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

// A list panel is centred on the anchor and starts 12 below it: (660 - 120, 444 + 12) is (540,
// 456). Three rows of 33 with a one-pixel gap, and 6 of margin above and below, make 3 * 34 + 12 =
// 114. Near an edge it is pushed back to stay 6 inside the parent: 1320 - 6 - 240 = 1074 and 888 -
// 6 - 114 = 768. A 200-pixel parent narrows the panel to 200 - 12 = 188.
const LayoutCase layoutCases[] = {
    { "ListAtCentre",
      1320,
      888,
      3,
      { 660, 444 },
      false,
      { 540, 456, 240, 114 },
      { { 0, { 546, 462, 228, 33 } }, { 1, { 546, 496, 228, 33 } }, { 2, { 546, 530, 228, 33 } } } },
    { "ListNearCorner",
      1320,
      888,
      3,
      { 1300, 850 },
      false,
      { 1074, 768, 240, 114 },
      { { 0, { 1080, 774, 228, 33 } }, { 2, { 1080, 842, 228, 33 } } } },
    { "ListNearTopLeft", 1320, 888, 3, { 10, -20 }, false, { 6, 6, 240, 114 }, { { 0, { 12, 12, 228, 33 } } } },
    { "LibraryMediumEditor",
      1320,
      888,
      27,
      { 0, 0 },
      true,
      { 360, 196, 600, 496 },
      { { 0, { 372, 244, 186, 32 } },
        { 1, { 564, 244, 186, 32 } },
        { 2, { 756, 244, 186, 32 } },
        { 3, { 372, 296, 282, 29 } },
        { 4, { 660, 296, 282, 29 } },
        { -1, { 660, 648, 282, 29 } } } },
    { "LibrarySmallestEditor",
      880,
      592,
      27,
      { 0, 0 },
      true,
      { 140, 96, 600, 400 },
      { { 0, { 152, 144, 186, 32 } }, { 3, { 152, 196, 282, 21 } } } },
    // Too long for the editor: the 36 whole rows that fit, 6 pixels inside it; the rest scroll.
    { "LongListShowsTheRowsThatFit",
      1320,
      888,
      40,
      { 660, 444 },
      false,
      { 540, 6, 240, 876 },
      { { 0, { 546, 12, 228, 23 } }, { 35, { 546, 852, 228, 23 } } } },
    { "LongLibraryShowsTheRowsThatFit",
      880,
      592,
      107,
      { 0, 0 },
      true,
      { 140, 12, 600, 568 },
      { { 0, { 152, 60, 186, 32 } }, { 3, { 152, 112, 282, 21 } }, { 40, { 440, 544, 282, 21 } } } },
    { "EmptyList", 1320, 888, 0, { 660, 444 }, false, { 540, 456, 240, 12 }, {} },
    { "EmptyLibrary", 1320, 888, 0, { 0, 0 }, true, { 360, 388, 600, 112 }, {} },
    { "LibraryOfThree", 1320, 888, 3, { 0, 0 }, true, { 360, 388, 600, 112 }, { { 2, { 756, 436, 186, 32 } } } },
    { "NarrowParent", 200, 300, 2, { 100, 100 }, false, { 6, 112, 188, 80 }, { { 1, { 12, 152, 176, 33 } } } },
};

class MenuLayout : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (MenuLayout, PlacesPanelAndButtons)
{
    const auto& c = GetParam();
    MenuFixture f (c.width, c.height);
    f.show (menuWithItems (c.itemCount), c.anchor, c.library);

    EXPECT_TRUE (f.overlay.isVisible());
    EXPECT_EQ (f.overlay.getParentComponent(), &f.parent);
    EXPECT_EQ (f.overlay.getBounds(), IntRect (0, 0, c.width, c.height));
    EXPECT_EQ (f.overlay.libraryLayout, c.library);
    EXPECT_EQ (f.overlay.panelBounds, c.panel);
    // Fatal on a mismatch, because the loop below indexes the buttons by the expected count.
    ASSERT_EQ (f.overlay.buttons.size(), static_cast<size_t> (c.itemCount));

    for (const auto& [index, expected] : c.buttons)
    {
        // Index -1 with 27 items becomes 26, the last button.
        const auto i = static_cast<size_t> (index >= 0 ? index : c.itemCount + index);
        EXPECT_EQ (f.overlay.buttons[i]->getBounds(), expected) << "button " << i;
    }

    // What is shown lies inside the panel, which lies inside the editor.
    EXPECT_TRUE (f.parent.getLocalBounds().contains (c.panel));
    // Rows scrolled out of view are hidden and may have bounds outside the panel, so they are
    // exempt.
    for (auto* button : f.overlay.buttons)
        EXPECT_TRUE (! button->isVisible() || c.panel.contains (button->getBounds())) << button->getName();
}

TEST (HardwareMenu, WheelScrollsALongListThroughEveryItem)
{
    MenuFixture f (1320, 888);
    f.show (menuWithItems (40), { 660, 444 }, false);
    auto& overlay = f.overlay;
    // Collects the indices of the visible buttons in ascending order, so front and back are the
    // first and last row on screen.
    const auto shown = [&overlay]
    {
        std::vector<int> visible;
        for (size_t i = 0; i < overlay.buttons.size(); ++i)
            if (overlay.buttons[i]->isVisible())
                visible.push_back (static_cast<int> (i));
        return visible;
    };
    // Takes the helper's notch and replaces just its deltaY, which lets one lambda turn both ways.
    // The pointer position (660, 400) lies over the panel.
    const auto turn = [&overlay] (float deltaY)
    {
        auto wheel = wheelNotchDown();
        wheel.deltaY = deltaY;
        overlay.mouseWheelMove (mouseEventOn (overlay, { 660.0f, 400.0f }), wheel);
    };
    ASSERT_EQ (shown().size(), 36u);
    EXPECT_EQ (shown().front(), 0);

    // Three rows a notch, the fraction carried; never past either end.
    turn (wheelNotchDown().deltaY);
    // Rows here are 24 apart, so after three rows the button at index 3 stands where index 0 was,
    // at y 12.
    EXPECT_EQ (overlay.firstShownRow, 3);
    EXPECT_EQ (overlay.buttons[3]->getBounds(), IntRect (546, 12, 228, 23));
    for (int notch = 0; notch < 10; ++notch)
        turn (wheelNotchDown().deltaY);
    // Of 40 rows 36 fit, so the highest first row is 40 - 36 = 4, and the ten extra notches stop
    // there. Index 39 then has the last place, at 12 + 35 * 24 = 852.
    EXPECT_EQ (overlay.firstShownRow, 4);
    EXPECT_EQ (shown().front(), 4);
    EXPECT_EQ (shown().back(), 39);
    EXPECT_EQ (overlay.buttons[39]->getBounds(), IntRect (546, 852, 228, 23));

    // A positive deltaY turns back towards the start; this turn asks for more than four rows and
    // is held at row 0.
    turn (1.0f);
    EXPECT_EQ (overlay.firstShownRow, 0);

    // A click on a row that scrolled into view chooses its item.
    overlay.scrollRows (4);
    // Index 39 must report ID 40: scrolling moves the buttons without changing which item a button
    // stands for.
    overlay.buttons[39]->onClick();
    EXPECT_EQ (f.chosen, std::vector<int> ({ 40 }));

    // A list that fits does not move.
    MenuFixture fits (1320, 888);
    fits.show (menuWithItems (3), { 660, 444 }, false);
    fits.overlay.mouseWheelMove (mouseEventOn (fits.overlay, { 660.0f, 500.0f }), wheelNotchDown());
    EXPECT_EQ (fits.overlay.firstShownRow, 0);
    EXPECT_EQ (fits.overlay.buttons[0]->getBounds(), IntRect (546, 462, 228, 33));
}

// GoogleTest puts this name into the test's own name, so case names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (HardwareMenu, MenuLayout, ::testing::ValuesIn (layoutCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// Everything the layout decides: the overlay, the panel and each button's place and visibility.
struct MenuLayoutRecord
{
    IntRect overlay, panel;
    // Bounds and visibility of every button in order, hidden ones included, so two records are
    // equal only if the rows out of view were placed alike too.
    std::vector<std::pair<IntRect, bool>> buttons;
    int firstShownRow;

    bool operator== (const MenuLayoutRecord& other) const
    {
        return overlay == other.overlay && panel == other.panel && buttons == other.buttons
               && firstShownRow == other.firstShownRow;
    }
};

// GoogleTest calls this when a comparison fails. The button list is left out, so two records that
// print alike differ in their buttons.
void PrintTo (const MenuLayoutRecord& r, std::ostream* os)
{
    *os << "overlay " << r.overlay.toString() << ", panel " << r.panel.toString() << ", first row "
        << r.firstShownRow;
}

MenuLayoutRecord layoutOf (const HardwareMenu& overlay)
{
    MenuLayoutRecord r { overlay.getBounds(), overlay.panelBounds, {}, overlay.firstShownRow };
    for (auto* button : overlay.buttons)
        r.buttons.emplace_back (button->getBounds(), button->isVisible());
    return r;
}

// A new size while the overlay is shown: it covers the whole editor again, laid out as a menu
// shown at that size would be (the list's anchor scaled with the editor), and a scrolled list
// keeps its place within range.
TEST (HardwareMenu, FollowsANewSizeOfTheEditor)
{
    // One change of size from one editor size to another. The menu is opened at anchor and
    // scrolled by scrolledRows; firstRowAfter is the row expected on top once the new size has
    // been taken in.
    struct ResizeCase
    {
        const char* name;
        int items;
        bool library;
        juce::Point<int> from, to;
        juce::Point<int> anchor, anchorAtNewSize;
        int scrolledRows;
        int firstRowAfter;
    };
    // Of 107 library items, 104 fill 52 rows of two. At 880 x 592 there is room for 19 rows, so
    // the last possible first row is 52 - 19 = 33. At 1320 x 888 there is room for 31, which
    // brings 33 down to 21, while at 2200 x 1480 everything fits and the first row returns to 0.
    // The list's anchor scales with the editor: 1300 * 880 / 1320 = 866.67 is cut to 866.
    const ResizeCase cases[] = {
        { "library shrunk", 27, true, { 1320, 888 }, { 880, 592 }, {}, {}, 0, 0 },
        { "library grown", 27, true, { 880, 592 }, { 1760, 1184 }, {}, {}, 0, 0 },
        { "long library shrunk", 107, true, { 1320, 888 }, { 880, 592 }, {}, {}, 21, 21 },
        { "long library at its end, grown", 107, true, { 880, 592 }, { 1320, 888 }, {}, {}, 33, 21 },
        { "long library grown until it fits", 107, true, { 880, 592 }, { 2200, 1480 }, {}, {}, 33, 0 },
        { "list near a corner, shrunk", 3, false, { 1320, 888 }, { 880, 592 }, { 1300, 850 }, { 866, 566 }, 0, 0 },
        { "long list grown", 40, false, { 880, 592 }, { 2200, 1480 }, { 440, 300 }, { 1100, 750 }, 9, 0 },
    };
    for (const auto& c : cases)
    {
        MenuFixture f (c.from.x, c.from.y);
        f.show (menuWithItems (c.items), c.anchor, c.library);
        f.overlay.scrollRows (c.scrolledRows);
        // The size changes last, with the menu open and already scrolled, so the overlay has to
        // follow on its own without another show.
        f.parent.setSize (c.to.x, c.to.y);

        MenuFixture fresh (c.to.x, c.to.y);
        fresh.show (menuWithItems (c.items), c.anchorAtNewSize, c.library);
        // The reference is scrolled to the expected row as well, since the record compares the
        // first row and the button places that follow from it.
        fresh.overlay.scrollRows (c.firstRowAfter);
        EXPECT_EQ (layoutOf (f.overlay), layoutOf (fresh.overlay)) << c.name;
        EXPECT_EQ (f.overlay.getBounds(), f.parent.getLocalBounds()) << c.name;
        EXPECT_EQ (f.overlay.firstShownRow, c.firstRowAfter) << c.name;
        EXPECT_TRUE (f.overlay.isVisible()) << c.name;
    }

    // Closed, it stays as it was; the next show lays it out afresh.
    MenuFixture f (1320, 888);
    f.show (menuWithItems (27), {}, true);
    // Hidden before the parent changes size: a hidden overlay keeps its old bounds.
    f.overlay.setVisible (false);
    f.parent.setSize (880, 592);
    EXPECT_EQ (f.overlay.getBounds(), IntRect (0, 0, 1320, 888));
    EXPECT_FALSE (f.overlay.isVisible());
}

TEST (HardwareMenu, StartsAsAnEmptyHiddenComponent)
{
    HardwareMenu overlay;
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), nullptr);
    EXPECT_TRUE (overlay.getName().isEmpty());
    EXPECT_TRUE (overlay.buttons.empty());
    EXPECT_EQ (overlay.panelBounds, IntRect());
    EXPECT_FALSE (overlay.libraryLayout);
}

TEST (HardwareMenu, HeadersAndSeparatorsTakeNoRow)
{
    juce::PopupMenu plain;
    plain.addItem (7, "Seven");
    plain.addItem (8, "Eight");

    juce::PopupMenu mixed;
    mixed.addSectionHeader ("Heading");
    mixed.addItem (7, "Seven");
    mixed.addSeparator();
    mixed.addSectionHeader ("Another");
    mixed.addItem (8, "Eight");

    // The same two items at the same anchor, so any difference in layout could only come from the
    // headers and the separator.
    MenuFixture a (1320, 888), b (1320, 888);
    a.show (plain, { 400, 300 }, false);
    b.show (mixed, { 400, 300 }, false);

    EXPECT_EQ (b.overlay.panelBounds, a.overlay.panelBounds);
    ASSERT_EQ (b.overlay.buttons.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (b.overlay.buttons[i]->getBounds(), a.overlay.buttons[i]->getBounds());
        EXPECT_EQ (b.overlay.buttons[i]->getButtonText(), a.overlay.buttons[i]->getButtonText());
    }
    // Two children for two items: headings and separators get no component of their own, not even
    // a hidden one.
    EXPECT_EQ (b.overlay.getNumChildComponents(), 2);
}

TEST (HardwareMenu, SubMenusAreNotSearched)
{
    juce::PopupMenu sub;
    sub.addItem (20, "Inner");
    juce::PopupMenu menu;
    menu.addItem (1, "Outer");
    menu.addSubMenu ("More", sub);

    MenuFixture f (1320, 888);
    f.show (menu, { 400, 300 }, false);
    // The sub-menu's own entry has no ID of its own, and its items are not visited.
    ASSERT_EQ (f.overlay.buttons.size(), 1u);
    EXPECT_EQ (f.overlay.buttons[0]->getButtonText(), "Outer");
}

TEST (HardwareMenu, TickedItemReadsWithPrefixAndKeepsItsName)
{
    // The last two arguments of addItem are whether the item is enabled and whether it is ticked.
    juce::PopupMenu menu;
    menu.addItem (1, "Plain", true, false);
    menu.addItem (2, "Current", true, true);
    menu.addItem (3, "Disabled", false, false);

    MenuFixture f (1320, 888);
    f.show (menu, { 400, 300 }, false);
    ASSERT_EQ (f.overlay.buttons.size(), 3u);
    EXPECT_EQ (f.overlay.buttons[0]->getButtonText(), "Plain");
    // The tick mark is outside ASCII, so its bytes go through fromUTF8; a String made from a plain
    // char pointer expects ASCII.
    EXPECT_EQ (f.overlay.buttons[1]->getButtonText(), juce::String::fromUTF8 ("\xe2\x9c\x93 ") + "Current");
    EXPECT_EQ (f.overlay.buttons[1]->getName(), "Current");
    EXPECT_EQ (f.overlay.buttons[2]->getName(), "Disabled");
    for (auto* button : f.overlay.buttons)
    {
        // Compared by address: the buttons must use the overlay's own look object, not the default
        // one.
        EXPECT_EQ (&button->getLookAndFeel(), &f.overlay.look);
        // Buttons that took the keyboard focus would draw key presses away from the overlay, whose
        // keyPressed handles Escape.
        EXPECT_FALSE (button->getWantsKeyboardFocus());
        EXPECT_FALSE (button->getMouseClickGrabsKeyboardFocus());
        EXPECT_TRUE (button->isVisible());
    }
}

TEST (HardwareMenu, ClickHidesBeforeTheCallbackRuns)
{
    MenuFixture f (1320, 888);
    juce::PopupMenu menu;
    menu.addItem (5, "Five");
    menu.addItem (1001, "File");
    f.show (menu, { 100, 100 }, false);

    ASSERT_EQ (f.overlay.buttons.size(), 2u);
    // Calls the button's click handler directly, so the callback has already run when the next
    // line reads the log.
    f.overlay.buttons[1]->onClick();
    EXPECT_EQ (f.chosen, std::vector<int> ({ 1001 }));
    EXPECT_EQ (f.visibleDuringCallback, std::vector<bool> ({ false }));
    EXPECT_FALSE (f.overlay.isVisible());

    // Closing only hides: the overlay stays a child and keeps its buttons until the next show.
    EXPECT_EQ (f.overlay.getParentComponent(), &f.parent);
    EXPECT_EQ (f.overlay.buttons.size(), 2u);
}

TEST (HardwareMenu, PressOffTheButtonsClosesWithoutCallback)
{
    // The panel starts at (540, 456) and its buttons at x 546, so x 543 is margin. The first row
    // covers y 462 to 494 and the second starts at 496, which leaves 495 as the gap.
    const juce::Point<int> pressPoints[] = {
        { 10, 10 },   // dimmed area
        { 543, 460 }, // panel margin left of the first button
        { 600, 495 }, // the one-pixel gap between two rows
    };

    for (const auto point : pressPoints)
    {
        MenuFixture f (1320, 888);
        f.show (menuWithItems (3), { 660, 444 }, false);
        ASSERT_TRUE (f.overlay.isVisible());

        // The press lands on the overlay itself, not on a button.
        ASSERT_EQ (f.overlay.getComponentAt (point), &f.overlay) << point.toString();
        f.overlay.mouseDown (mouseEventOn (f.overlay, point.toFloat()));
        EXPECT_FALSE (f.overlay.isVisible()) << point.toString();
        EXPECT_TRUE (f.chosen.empty());
    }

    MenuFixture f (1320, 888);
    f.show (menuWithItems (3), { 660, 444 }, false);
    // The counterpart to the points above: (600, 470) is inside the first row, so the button gets
    // the press instead of the overlay.
    EXPECT_EQ (f.overlay.getComponentAt (juce::Point<int> (600, 470)), f.overlay.buttons[0]);
}

TEST (HardwareMenu, OnlyPlainEscapeCloses)
{
    struct KeyCase
    {
        juce::KeyPress key;
        bool closes;
    };
    // Escape counts only without a modifier. The other keys must be refused and leave the menu
    // open.
    const KeyCase cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey), false },
        { juce::KeyPress ('a'), false },
    };

    for (const auto& c : cases)
    {
        MenuFixture f (1320, 888);
        f.show (menuWithItems (2), { 660, 444 }, true);
        // The return value matters as much as the closing: a key reported as unused is passed on
        // by JUCE to the parent components.
        EXPECT_EQ (f.overlay.keyPressed (c.key), c.closes) << c.key.getTextDescription();
        EXPECT_EQ (f.overlay.isVisible(), ! c.closes) << c.key.getTextDescription();
        EXPECT_TRUE (f.chosen.empty());
    }
}

TEST (HardwareMenu, SecondShowReplacesTheFirst)
{
    juce::Component parent;
    parent.setSize (1320, 888);
    HardwareMenu overlay;
    std::vector<int> first, second;

    // The two menus have separate logs, so a callback left over from the first show would be
    // noticed.
    overlay.showMenu (
        parent, menuWithItems (4), { 660, 444 }, [&] (int id) { first.push_back (id); }, false);
    juce::PopupMenu next;
    next.addItem (42, "Only");
    overlay.showMenu (
        parent, next, { 200, 200 }, [&] (int id) { second.push_back (id); }, false);

    // Showing again must neither add the overlay to the parent twice nor leave the four old
    // buttons behind.
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    EXPECT_EQ (overlay.getNumChildComponents(), 1);
    ASSERT_EQ (overlay.buttons.size(), 1u);
    EXPECT_EQ (overlay.buttons[0]->getButtonText(), "Only");

    overlay.buttons[0]->onClick();
    EXPECT_TRUE (first.empty());
    EXPECT_EQ (second, std::vector<int> ({ 42 }));
}

TEST (HardwareMenu, ShowAfterCloseMakesItVisibleAgain)
{
    MenuFixture f (1320, 888);
    f.show (menuWithItems (2), { 660, 444 }, false);
    EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The parent shrinks while the menu is closed, so the next show has to read the new size
    // rather than reuse the old bounds.
    f.parent.setSize (880, 592);
    f.show (menuWithItems (27), {}, true);
    EXPECT_TRUE (f.overlay.isVisible());
    EXPECT_EQ (f.overlay.getBounds(), IntRect (0, 0, 880, 592));
    EXPECT_EQ (f.overlay.panelBounds, IntRect (140, 96, 600, 400));
    EXPECT_TRUE (f.overlay.getWantsKeyboardFocus());
}

TEST (HardwareMenu, PaintsDimmingAndPanel)
{
    MenuFixture f (400, 300);
    f.show (menuWithItems (1), { 200, 100 }, false);
    // 240 wide centred on x 200 starts at 80; 100 + 12 is 112; one row of 34 and 12 of margin make
    // 46.
    ASSERT_EQ (f.overlay.panelBounds, IntRect (80, 112, 240, 46));

    juce::Image image (juce::Image::ARGB, 400, 300, true);
    {
        // The block ends the Graphics object before any pixel is read, so the drawing is complete
        // by then.
        juce::Graphics g (image);
        f.overlay.paint (g);
    }
    // The image starts out transparent, so outside the panel the alpha is that of the dimming
    // alone.
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0x2e);
    EXPECT_EQ (image.getPixelAt (83, 150).getARGB(), 0xff202426u); // panel margin, beside the button
}

TEST (HardwareMenu, CleanLookColoursByState)
{
    struct StateCase
    {
        bool highlighted, down;
        juce::uint32 colour;
    };
    // Pressed wins over highlighted: the last two cases expect the same colour.
    const StateCase cases[] = {
        { false, false, 0xff252b2eu },
        { true, false, 0xff343c3fu },
        { false, true, 0xff40494bu },
        { true, true, 0xff40494bu },
    };

    HardwareMenu::CleanLook look;
    juce::TextButton button ("x");
    button.setBounds (0, 0, 60, 20);
    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 60, 20, true);
        {
            juce::Graphics g (image);
            // Red is passed as the button's background colour and appears in no expected value:
            // the look uses its own colours.
            look.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
        }
        EXPECT_EQ (image.getPixelAt (30, 10).getARGB(), c.colour);
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255) << "rounded corner";
    }
}
