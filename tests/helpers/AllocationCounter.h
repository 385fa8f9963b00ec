#pragma once

#include <cstddef>

// Counts heap allocations made on the current thread while a ScopedAllocationCount lives.
// The test binary replaces the global operator new to do so.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    size_t allocations() const noexcept;

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

private:
    size_t startCount;
};
