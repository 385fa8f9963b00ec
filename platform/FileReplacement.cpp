#include "platform/FileReplacement.h"

#if JUCE_WINDOWS
#include "platform/WindowsApi.h"

#include <algorithm>
#include <vector>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// Names already taken are skipped; this many in a row means something else is wrong.
constexpr int maxNameAttempts = 64;
} // namespace

juce::String platform::temporaryFileName (juce::Random& names)
{
    return ".mirelune-" + juce::String::toHexString (names.nextInt64()).paddedLeft ('0', 16) + ".tmp";
}

#if JUCE_WINDOWS
namespace
{
using WideString = std::wstring;

WideString wide (const juce::String& text) { return WideString (text.toWideCharPointer()); }

// The path that the system reaches for an existing file, through links and junctions, when that
// is a regular file; empty otherwise (a folder, a device, a link to nothing, a loop).
WideString finalRegularFilePath (const WideString& path)
{
    const HANDLE handle = CreateFileW (path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};

    BY_HANDLE_FILE_INFORMATION info {};
    std::vector<WCHAR> buffer (32768);
    const bool regular = GetFileInformationByHandle (handle, &info) != FALSE
                         && (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    const DWORD length = GetFinalPathNameByHandleW (handle, buffer.data(), static_cast<DWORD> (buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle (handle);
    if (! regular || length == 0 || length >= buffer.size())
        return {};
    return WideString (buffer.data(), length);
}

bool writeAll (HANDLE handle, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const DWORD chunk = static_cast<DWORD> (std::min<size_t> (size, 1u << 30));
        DWORD written = 0;
        if (WriteFile (handle, bytes, chunk, &written, nullptr) == FALSE || written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}
} // namespace

bool platform::replaceFileContents (const juce::File& file, const void* data, size_t size, juce::Random& names)
{
    const auto requested = wide (file.getFullPathName());
    // A link's own attributes: a link to nothing still counts as something to resolve.
    const bool replacing = GetFileAttributesW (requested.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (! replacing && GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;

    const WideString target = replacing ? finalRegularFilePath (requested) : requested;
    const auto separator = target.find_last_of (L"\\/");
    if (target.empty() || separator == WideString::npos)
        return false;
    const WideString folder = target.substr (0, separator + 1);

    // Created exclusively: nothing that stands at the name, not even a link, is opened.
    WideString temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < maxNameAttempts && handle == INVALID_HANDLE_VALUE; ++attempt)
    {
        temporary = folder + wide (temporaryFileName (names));
        handle = CreateFileW (temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS
            && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const bool written = writeAll (handle, static_cast<const char*> (data), size) && FlushFileBuffers (handle) != FALSE;
    CloseHandle (handle);
    if (! written)
    {
        DeleteFileW (temporary.c_str());
        return false;
    }

    if (! replacing)
    {
        // No REPLACE_EXISTING: a file that appeared in the meantime is left alone.
        if (MoveFileExW (temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE)
            return true;
        DeleteFileW (temporary.c_str());
        return false;
    }

    // ReplaceFileW keeps the replaced file's attributes and security. Given a backup name it moves
    // the old file there first, so that a failure part-way leaves it under one of the two names.
    const WideString backup = folder + wide (temporaryFileName (names));
    if (ReplaceFileW (target.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr)
        != FALSE)
    {
        DeleteFileW (backup.c_str());
        return true;
    }
    if (GetFileAttributesW (target.c_str()) == INVALID_FILE_ATTRIBUTES
        && GetFileAttributesW (backup.c_str()) != INVALID_FILE_ATTRIBUTES)
        MoveFileExW (backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    DeleteFileW (temporary.c_str());
    return false;
}

#else
namespace
{
// A descriptor closed when it goes.
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int fd;
};

// Where the file that a path names lives, as the system resolves it: links are followed from the
// folder each one really lies in, not by editing the path's text.
struct ResolvedPath
{
    std::string folder, name;
};

bool splitPath (const std::string& path, ResolvedPath& resolved)
{
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return false;
    resolved.folder = slash == 0 ? std::string ("/") : path.substr (0, slash);
    resolved.name = path.substr (slash + 1);
    return true;
}

std::string realPath (const std::string& path)
{
    char* real = ::realpath (path.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string result (real);
    std::free (real);
    return result;
}

bool resolvePath (const std::string& path, ResolvedPath& resolved)
{
    struct stat info = {};
    if (::lstat (path.c_str(), &info) == 0)
    {
        // Something is there: the whole chain must lead to a file (a loop or a dangling link fails).
        const auto real = realPath (path);
        return ! real.empty() && splitPath (real, resolved);
    }
    if (errno != ENOENT)
        return false;

    // A new file: its name in the folder that the folder's path leads to.
    ResolvedPath given;
    if (! splitPath (path, given))
        return false;
    resolved.folder = realPath (given.folder);
    resolved.name = given.name;
    return ! resolved.folder.empty();
}

bool writeAll (int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t> (written);
    }
    return true;
}

// The replaced file's owner and permission bits on the new one. The owner is kept where the
// process may set it (the group alone, failing that); the permissions always are, or it fails.
bool takeOwnerAndMode (int fd, const struct stat& old)
{
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown (fd, old.st_uid, old.st_gid) != 0
        && ::fchown (fd, static_cast<uid_t> (-1), old.st_gid) != 0)
    {
        // Neither may be set here: the file is the saver's own, as a new preset would be.
    }
    return ::fchmod (fd, old.st_mode & 07777) == 0;
}
} // namespace

bool platform::replaceFileContents (const juce::File& file, const void* data, size_t size, juce::Random& names)
{
    ResolvedPath target;
    if (! resolvePath (file.getFullPathName().toStdString(), target))
        return false;

    const Descriptor folder (::open (target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return false;

    // Only a regular file is ever replaced: not a folder, a pipe, or a link that appeared since.
    struct stat old = {};
    const bool replacing = ::fstatat (folder.fd, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing ? ! S_ISREG (old.st_mode) : errno != ENOENT)
        return false;

    // Exclusive and not through a link: a name that is taken, even by a link to nothing, is skipped.
    // A new file gets what the umask leaves of 0666; a replacement stays private until it has the
    // old file's bits.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < maxNameAttempts && fd < 0; ++attempt)
    {
        temporary = temporaryFileName (names).toStdString();
        fd = ::openat (folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       replacing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool done = writeAll (fd, static_cast<const char*> (data), size) && (! replacing || takeOwnerAndMode (fd, old))
                && ::fsync (fd) == 0;
    done = ::close (fd) == 0 && done;
    done = done && ::renameat (folder.fd, temporary.c_str(), folder.fd, target.name.c_str()) == 0;
    if (! done)
    {
        ::unlinkat (folder.fd, temporary.c_str(), 0);
        return false;
    }

    // The rename itself made durable. The file already holds the new bytes whatever this says.
    ::fsync (folder.fd);
    return true;
}
#endif
