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
    bmpdec::BindFault fault = bmpdec::BindFault::ShortRegion;
    if (view) {
        MEMORY_BASIC_INFORMATION mbi{};
        if (VirtualQuery(view, &mbi, sizeof mbi) == sizeof mbi && mbi.RegionSize >= sizeof(RendezvousRecord))
            fault = bmpdec::bind_host(*static_cast<RendezvousRecord*>(view));
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    // Without a host the codec would call through invalid pointers: refuse to load.
    return fault == bmpdec::BindFault::None ? TRUE : FALSE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    return attach(module);
}
