// Attach on Windows: the region is a named file mapping, reached from the
// module's entry point under the loader lock.
#include <windows.h>

#include "binding.h"

namespace {

BOOL attach(HINSTANCE module) {
    DisableThreadLibraryCalls(module);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kRendezvousName);
    if (!mapping) return FALSE;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    // A region too short for the record binds nothing.
    bool bound = false;
    if (view) {
        MEMORY_BASIC_INFORMATION mbi{};
        if (VirtualQuery(view, &mbi, sizeof mbi) == sizeof mbi && mbi.RegionSize >= sizeof(RendezvousRecord))
            bound = bmpdec::bind_host(*static_cast<RendezvousRecord*>(view)) == bmpdec::BindFault::None;
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    // Without a host the codec would call through invalid pointers: refuse to load.
    return bound ? TRUE : FALSE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    return attach(module);
}
