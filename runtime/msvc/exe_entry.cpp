// The entry of a console program of the platform compiler's ABI: arguments
// from the C runtime DLL, static constructors, main, the exit list, exit.
#include <stdlib.h>
#include <windows.h>

#include "module_start.h"

namespace {
struct StartupInfo {
    int newMode;
};
}  // namespace

extern "C" int __cdecl __getmainargs(int* argc, char*** argv, char*** env, int expandWildcards, StartupInfo* info);
int main(int argc, char** argv);

extern "C" void __cdecl mainCRTStartup() {
    int argc = 0;
    char** argv = nullptr;
    char** env = nullptr;
    StartupInfo info{0};
    if (__getmainargs(&argc, &argv, &env, 0, &info) < 0) ExitProcess(255);
    bmpk_rt::run_constructors();
    const int rc = main(argc, argv);
    bmpk_rt::run_exit_list();
    exit(rc);
}
