/*
 * Keeps two process-wide totals, heap allocations and releases, and feeds them in one of two ways
 * chosen at compile time. With AddressSanitizer, hooks registered during static initialisation
 * bump the totals. Otherwise the C allocation functions defined here count the call and forward it
 * to glibc, and the C++ operators go through those functions, so a new or delete is counted once,
 * at the C level. Now reads the totals, and a caller takes the difference of two readings.
 */
#include "tests/alloc/heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace heap_counter {
namespace {

// Atomic in case a library allocates on a thread of its own.
std::atomic<std::size_t> allocations{0};
// Both counters are constant-initialised, so calls made before dynamic initialisation count and
// are not reset later.
std::atomic<std::size_t> releases{0};

// Relaxed order is enough because the totals guard no other data. This runs inside malloc, so it
// must not allocate itself, or it would recurse.
void CountAllocation() { allocations.fetch_add(1, std::memory_order_relaxed); }
// Freeing null releases nothing, so it is left out of the total.
void CountRelease(const volatile void* p) {
    if (p != nullptr) releases.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Counts Now() {
    // Two separate loads: another thread may allocate or free between them, so the pair is not one
    // snapshot.
    return {allocations.load(std::memory_order_relaxed), releases.load(std::memory_order_relaxed)};
}

}  // namespace heap_counter

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_COUNTER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse its call in a joint
// condition.
#define HEAP_COUNTER_SANITIZER 1
#endif
#endif

#ifdef HEAP_COUNTER_SANITIZER

// The sanitizer's allocator calls these for every malloc, calloc, realloc,
// aligned allocation, new, free and delete; declared here because GCC ships
// the runtime but not its allocator_interface.h.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

void OnMalloc(const volatile void*, std::size_t) { heap_counter::CountAllocation(); }
void OnFree(const volatile void* p) { heap_counter::CountRelease(p); }

// Installed before main, so set-up's allocations are counted like any other.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

#else  // plain build: replace the allocator

extern "C" {
// The C library's allocator under its internal names; glibc lets a program
// replace malloc and friends and reach the originals through these.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    // Counted before forwarding, so a request that fails counts too.
    heap_counter::CountAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    heap_counter::CountAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
    // One allocation and no release, even when the block moves, so the totals need not balance.
    heap_counter::CountAllocation();
    return __libc_realloc(p, size);
}

void free(void* p) {
    heap_counter::CountRelease(p);
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size) {
    heap_counter::CountAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    // A refused alignment returns before memalign, uncounted and with *result untouched. With
    // 8-byte pointers, 4 fails the first test; 24 passes it but fails the second, since 24 & 23 is
    // 16.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *result = p;
    return 0;
}
}  // extern "C"

namespace {

void* NewOrThrow(std::size_t size) {
    // malloc(0) may return null, which would look like exhaustion here, so zero bytes become one.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* AlignedNewOrThrow(std::size_t size, std::align_val_t alignment) {
    if (void* p = memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return NewOrThrow(size); }
void* operator new[](std::size_t size) { return NewOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AlignedNewOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AlignedNewOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

// Every form can end in free because plain and aligned new both take their blocks from glibc's
// allocator; size and alignment are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif
