// The global allocation functions of a module of the platform compiler's ABI:
// the C runtime DLL's heap. A file of its own, so that a module with
// allocation functions of its own (the plug-in) does not link these.
#include <stdlib.h>

#include <new>

#include "cxx_support.h"

void* operator new(size_t bytes) {
    if (void* p = malloc(bytes ? bytes : 1)) return p;
    bmpk_rt::throw_bad_alloc();
}
void* operator new[](size_t bytes) { return ::operator new(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return malloc(bytes ? bytes : 1); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return malloc(bytes ? bytes : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

