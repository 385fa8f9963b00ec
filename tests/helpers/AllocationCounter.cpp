/*
 * Replaces the global new and delete with malloc and free, so that each form of new can add to a
 * per-thread count. A ScopedAllocationCount switches counting on for its own thread and reports
 * the growth since its construction, so the total is never reset. Deallocations are not counted.
 */
#include "helpers/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local size_t allocationCount = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocationCount;
    // malloc may return null for zero bytes, which would look like a failure here, so one byte is
    // requested.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }

void* operator new[] (std::size_t size) { return allocate (size); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept { std::free (p); }

void operator delete[] (void* p) noexcept { std::free (p); }

void operator delete (void* p, std::size_t) noexcept { std::free (p); }

void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

ScopedAllocationCount::ScopedAllocationCount() : startCount (allocationCount) { counting = true; }

ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }

size_t ScopedAllocationCount::allocations() const noexcept { return allocationCount - startCount; }
