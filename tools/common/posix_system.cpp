// The system's words on Linux.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "files.h"

namespace toolio {

std::string system_error_text(int code) { return std::strerror(code); }

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace toolio
