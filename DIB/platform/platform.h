#pragma once
// The seam between the library and the operating system. Everything above it
// is the same on every platform; beside this header, one file per platform
// and concern implements it, and CMake picks the files:
//   <p>_entry.cpp      module notifications calling process_attach/detach
//   <p>_framework.cpp  the file object's OS calls, trace sink, message box
//   posix_user.cpp, posix_gdi.cpp  the user-interface and GDI calls CDib makes,
//                      served by the software device context (Windows has its own)
//   posix_trace.cpp    the stand-in for the system's debug output (libdibtrace)
//   linux_large_blocks.cpp  large blocks on huge pages; no_large_blocks.cpp elsewhere
#include <cstddef>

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

// Whole pages for large blocks, where the system offers something better for
// them than the heap: on Linux, 2 MiB-aligned mappings on transparent huge
// pages, which a fresh block faults in 512 times less often. Null when this
// build has no such path or the system refuses (the caller then takes the
// heap). Pages start zero.
void* large_block_alloc(std::size_t bytes);
// Returns what large_block_alloc gave for the same byte count.
void large_block_free(void* base, std::size_t bytes);

}  // namespace dibfw
