// Counts every heap allocation and release the process makes, whoever makes it
// (the program's code, the C++ library, the C library's stdio, SDL), so that a
// test can prove a stretch of code never touches the heap.
//
// Plain builds replace malloc, calloc, realloc, free, the aligned allocators
// and every form of the global operator new and delete, forwarding to the C
// library's own allocator. Under AddressSanitizer those replacements would hide
// the heap from the sanitizer, so the counts come from its malloc and free
// hooks instead, which see the same calls.
#pragma once

#include <cstddef>

namespace heap_counter {

struct Counts {
    std::size_t allocations;  // malloc, calloc, realloc, aligned and new of any form
    std::size_t releases;     // free and delete of a non-null pointer
};

// The totals since the process started.
Counts Now();

// The heap calls made while running body.
template <typename Body>
Counts During(Body&& body) {
    const Counts before = Now();
    body();
    const Counts after = Now();
    return {after.allocations - before.allocations, after.releases - before.releases};
}

}  // namespace heap_counter
