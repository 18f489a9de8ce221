#pragma once
// The seam between the library and the operating system. Everything above it
// is the same on every platform; beside this header, one file per platform
// and concern implements it, and CMake picks the files:
//   <p>_entry.cpp      module notifications calling process_attach/detach
//   <p>_framework.cpp  the file object's OS calls, trace sink, message box
//   posix_user.cpp, posix_gdi.cpp  the user-interface and GDI calls CDib makes,
//                      served by the software device context (Windows has its own)
//   posix_trace.cpp    the stand-in for the system's debug output (libdibtrace)
#include "framework/framework.h"

namespace dib {

// Start-up and shut-down, called by the module notifications.
// Process attach: false when the library must not load.
bool process_attach(HINSTANCE instance);
// Process detach: always true.
bool process_detach();

}  // namespace dib

namespace dibfw {

// Where trace text and the default user message go.
void platform_trace_output(const char* text);
void platform_default_message(const char* text, const char* caption);

}  // namespace dibfw
