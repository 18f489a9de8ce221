#pragma once
// The folder of the running program (posix_program_dir.cpp, win32_program_dir.cpp).
#include <string>

namespace toolio {
std::string program_dir();
}  // namespace toolio
