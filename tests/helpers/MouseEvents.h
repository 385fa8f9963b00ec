#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A mouse event on a component at a point of its own, as JUCE would deliver it there.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks,
                             false);
}

// One notch of a mouse wheel as JUCE reports it on Linux, towards the end of a list.
inline juce::MouseWheelDetails wheelNotchDown()
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -50.0f / 256.0f;
    return wheel;
}
