#include "platform/ApplicationData.h"

#if JUCE_WINDOWS
#include "platform/WindowsApi.h"

#include <shlobj.h> // after windows.h, which it needs
#endif

juce::File platform::applicationDataFolder()
{
#if JUCE_WINDOWS
    // Asked without creating it: a folder the shell cannot name counts as none.
    WCHAR path[MAX_PATH + 1] = {};
    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE) == FALSE)
        return {};
    return juce::File (juce::String (path));
#else
    // JUCE builds this folder from the home folder; without a home (HOME empty, or the root)
    // it would name a folder at the file-system root instead.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File() || home.isRoot())
        return {};
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
}
