#include "desktop/ScreenInput.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

// The tests run on a thread of their own; the main thread runs the message loop until they end.
int main (int argc, char** argv)
{
    ScreenInput::tolerateXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);

    int result = 1;
    std::thread tests (
        [&result]
        {
            result = RUN_ALL_TESTS();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    tests.join();
    return result;
}
