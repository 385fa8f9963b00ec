#include "helpers/RenameFault.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>

namespace
{
std::atomic<int> nextError { 0 };

using RenameAt = int (*) (int, const char*, int, const char*);
} // namespace

void renameFault::failNext (int error) { nextError = error; }

bool renameFault::pending() { return nextError.load() != 0; }

// The program's own definition comes before the C library's, for the plug-in's code it links too.
extern "C" int renameat (int oldFolder, const char* oldName, int newFolder, const char* newName) noexcept
{
    if (const int error = nextError.exchange (0); error != 0)
    {
        errno = error;
        return -1;
    }
    static const auto real = reinterpret_cast<RenameAt> (dlsym (RTLD_NEXT, "renameat"));
    if (real == nullptr)
    {
        errno = ENOSYS;
        return -1;
    }
    return real (oldFolder, oldName, newFolder, newName);
}
