#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <type_traits>

// The desktop tests run on a thread of their own while the main thread runs JUCE's message loop,
// as a host's does: windows, dialogs and timers live on, and every touch of a component goes
// through onMessageThread.

// Runs a function on the message thread and returns its result once it has run.
template <typename Function>
auto onMessageThread (Function&& function) -> decltype (function())
{
    using Result = decltype (function());
    std::promise<Result> done;
    juce::MessageManager::callAsync (
        [&]
        {
            if constexpr (std::is_void_v<Result>)
            {
                function();
                done.set_value();
            }
            else
            {
                done.set_value (function());
            }
        });
    return done.get_future().get();
}

// Asks the message thread every 20 ms until the condition holds or the time is up; a loaded
// machine can take a while to deliver a window's events.
inline bool eventually (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (onMessageThread (condition))
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return onMessageThread (condition);
}
