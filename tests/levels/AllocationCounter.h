#pragma once
// Counts heap allocations, so the tests can tell a reading allocates nothing.
// Counted per thread: only the GUI thread's allocations are of interest.
// Include from exactly one file of a test program: it replaces operator new.
#include <cstdlib>
#include <new>

static thread_local long allocations = 0;
void* operator new(std::size_t n)
{
    ++allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
