#pragma once

#include <juce_core/juce_core.h>

// What the plug-in asks of the operating system beyond JUCE.
namespace platform
{
// The user's own (on Windows, roaming) application-data folder; an empty file when the system
// names none, so that callers never fall back to a folder at the file-system root.
juce::File applicationDataFolder();
} // namespace platform
