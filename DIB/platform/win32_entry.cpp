// The DLL entry point. The runtime calls it after the library's static data
// has been initialised on attach, and before it is destroyed on detach.
#include "platform/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return dib::process_attach(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        return dib::process_detach() ? TRUE : FALSE;
    default:
        return TRUE;
    }
}
