#pragma once

#include <juce_graphics/juce_graphics.h>

#include <X11/keysym.h> // key names only: the rest of X11 clashes with JUCE's names

#include <functional>

// A real pointer and keyboard on the X server (the XTEST extension), at screen pixels, on a
// connection of its own. After each event `settle` gives the program time to receive it: it runs
// the message loop, or waits while another thread runs it.
class ScreenInput
{
public:
    using KeySymbol = unsigned long; // X11's KeySym

    explicit ScreenInput (std::function<void()> settleAfterEvent);
    ~ScreenInput();
    ScreenInput (const ScreenInput&) = delete;
    ScreenInput& operator= (const ScreenInput&) = delete;

    bool available() const;
    void moveTo (juce::Point<int> p);
    void button (bool down);
    /** A key pressed and let go, with a modifier key held around it if one is given; it goes where
        the X server sends keys. */
    void key (KeySymbol symbol, KeySymbol modifier = 0);
    /** A program with windows must survive the X errors that window teardown can raise: call this
        before JUCE opens its own connection. */
    static void tolerateXErrors();

    /** The screen's pixels in an area, as the X server shows them. */
    juce::Image capture (juce::Rectangle<int> area) const;

private:
    void sent();

    struct _XDisplay* display;
    std::function<void()> settle;
};
