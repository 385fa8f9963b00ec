#pragma once

// The Windows API for the platform calls, without the min and max macros that would clash with
// the standard library's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
