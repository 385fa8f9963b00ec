/*
 * Turns pointer and key requests into XTEST events and reads screen pixels back through a plain
 * Xlib connection. The three senders queue their requests and end in sent(), which flushes the
 * queue before it runs the settle callback. They and capture() use the connection without checking
 * it, so available() has to return true first.
 */
#include "desktop/ScreenInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <utility>

namespace
{
// Xlib's default handler ends the process on an error. The handler is set for the whole process,
// so it covers connections other than this class's too.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

void ScreenInput::tolerateXErrors() { XSetErrorHandler (ignoreXError); }

ScreenInput::ScreenInput (std::function<void()> settleAfterEvent) :
    display (XOpenDisplay (nullptr)), settle (std::move (settleAfterEvent))
{
}

ScreenInput::~ScreenInput()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

bool ScreenInput::available() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    // The extension is asked about only once the connection is known to be open.
    return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
}

void ScreenInput::moveTo (juce::Point<int> p)
{
    // Screen -1 means the screen the pointer is already on.
    XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
    sent();
}

void ScreenInput::button (bool down)
{
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
    sent();
}

void ScreenInput::key (KeySymbol symbol, KeySymbol modifier)
{
    const unsigned code = XKeysymToKeycode (display, symbol);
    const unsigned modifierCode = modifier != 0 ? XKeysymToKeycode (display, modifier) : 0u;
    // Key code 0 means no modifier was asked for or the keyboard has none for that symbol.
    if (modifierCode != 0)
        XTestFakeKeyEvent (display, modifierCode, True, CurrentTime);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    if (modifierCode != 0)
        XTestFakeKeyEvent (display, modifierCode, False, CurrentTime);
    sent();
}

juce::Image ScreenInput::capture (juce::Rectangle<int> area) const
{
    // An empty area still asks for 1 x 1, since X refuses an image of zero size.
    juce::Image image (juce::Image::RGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), true);
    auto* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                            static_cast<unsigned> (image.getWidth()), static_cast<unsigned> (image.getHeight()),
                            AllPlanes, ZPixmap);
    // The grab can fail, for instance when the area leaves the screen; the caller then gets the
    // cleared, black image.
    if (shot == nullptr)
        return image;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (XGetPixel (shot, x, y)) | 0xff000000u));
    XDestroyImage (shot);
    return image;
}

void ScreenInput::sent()
{
    XFlush (display);
    settle();
}
