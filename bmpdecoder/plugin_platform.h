#pragma once
// The plug-in's seam to the operating system. Beside it, one file per
// platform and concern, picked by CMake:
//   <p>_module.cpp     the module's entry: maps the rendezvous region, calls bind_host
//   <p>_view.cpp       view_extent
//   linux_memory.cpp, win32_memory.cpp  the memory queries
#include <cstddef>
#include <cstdint>

#include "host_abi.h"

namespace bmpdec {

// What the system says of this process's memory: cheap enough to ask during
// attach, and safe under the loader lock.
bool memory_readable(const void* at, std::size_t bytes);
bool memory_executable(const void* at);
// Linux without /proc: whether the system can read the bytes (up to a page).
bool readable_by_the_system(const void* at, std::size_t bytes);

// Bytes of the file readable from view->data on, which holds the file's
// byte at fileOffset: never past the view, and never past the file's end
// where the system can tell it.
std::size_t view_extent(const MappedView* view, std::uint64_t fileOffset);

}  // namespace bmpdec
