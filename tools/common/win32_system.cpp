// The system's words on Windows.
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "files.h"

namespace toolio {

std::string system_error_text(int code) {
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    // FormatMessageA returns 0 when it finds no text, which leaves s empty so the numeric fallback
    // is used. The system's messages end in a full stop and CR LF, which the loop trims.
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "system error " + std::to_string(code) : s;
}

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace toolio
