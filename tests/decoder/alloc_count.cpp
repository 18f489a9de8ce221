// Counts every allocation of the program through the global operator new,
// to show that decoding allocates nothing and that the plug-in's delete never
// stands in for the program's.
#include <atomic>
#include <cstdlib>
#include <new>

#include "plugin_fixture.h"

namespace {
std::atomic<long> g_news{0};
std::atomic<long> g_deletes{0};
}  // namespace

namespace decoder_test {
long global_allocations() { return g_news.load(); }
long global_deletes() { return g_deletes.load(); }
}  // namespace decoder_test

void* operator new(std::size_t n) {
    ++g_news;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept {
    ++g_deletes;
    std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
