#include "module_start.h"

#include <windows.h>

// The linker sorts the .CRT$XC* pieces by the name after the dollar sign, so
// everything the compiler puts at .CRT$XCU lies between these two markers.
using Constructor = void(__cdecl*)();
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) static const Constructor g_firstConstructor = nullptr;
__declspec(allocate(".CRT$XCZ")) static const Constructor g_lastConstructor = nullptr;

namespace {

struct ExitEntry {
    void(__cdecl* function)();
    ExitEntry* next;
};
// Only attach and detach touch the list, and the loader runs them one at a time.
ExitEntry* g_exitList = nullptr;

}  // namespace

namespace bmpk_rt {

void run_constructors() {
    for (const Constructor* c = &g_firstConstructor + 1; c < &g_lastConstructor; ++c)
        if (*c) (*c)();
}

void run_exit_list() {
    while (ExitEntry* entry = g_exitList) {
        g_exitList = entry->next;
        entry->function();
        HeapFree(GetProcessHeap(), 0, entry);
    }
}

}  // namespace bmpk_rt

// The module's own atexit: static destructors belong to the module, not to
// the process's runtime, which may be gone or another one.
extern "C" int __cdecl atexit(void(__cdecl* function)()) {
    auto* entry = static_cast<ExitEntry*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ExitEntry)));
    if (!entry) return -1;
    entry->function = function;
    entry->next = g_exitList;
    g_exitList = entry;
    return 0;
}
