#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// True only for a file that holds bytes to read: not a folder, a named pipe, a device or a socket,
// any of which a read could block on or never finish. A link counts as what it names.
bool isRegularFile (const juce::File& file);
} // namespace platform
