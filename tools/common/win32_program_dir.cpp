// Where the running program lives, on Windows.
#include <windows.h>

#include <string>

#include "program_dir.h"

namespace toolio {

std::string program_dir() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ".";
    const std::string exe(path, n);
    const std::size_t sep = exe.find_last_of("\\/");
    return sep == std::string::npos ? "." : exe.substr(0, sep);
}

}  // namespace toolio
