// The entry of a DLL of the platform compiler's ABI: static constructors
// before the module's DllMain sees the attach, its exit list after it has
// seen the detach (or refused the attach).
#include <windows.h>

#include "module_start.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        bmpk_rt::run_constructors();
        const BOOL attached = DllMain(instance, reason, reserved);
        if (!attached) bmpk_rt::run_exit_list();
        return attached;
    }
    case DLL_PROCESS_DETACH: {
        const BOOL result = DllMain(instance, reason, reserved);
        bmpk_rt::run_exit_list();
        return result;
    }
    default:
        return DllMain(instance, reason, reserved);
    }
}
