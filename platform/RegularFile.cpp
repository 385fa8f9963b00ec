/*
 * Asks the system what kind of thing a path names; a failed query, as for a missing path, counts
 * as false.
 */
#include "platform/RegularFile.h"

#if JUCE_WINDOWS
#include "platform/WindowsApi.h"
#else
#include <sys/stat.h>
#endif

bool platform::isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    const DWORD attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES
           && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
#else
    struct stat info = {};
    // stat follows links, so a link to a folder is refused and a dangling one fails.
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}
