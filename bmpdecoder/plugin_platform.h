#pragma once
// The plug-in's seam to the operating system. Beside it, one file per
// platform and concern, picked by CMake:
//   <p>_module.cpp     the module's entry: maps the rendezvous region, calls bind_host
//   <p>_view.cpp       view_reach, view_file_extent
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

// How far a host's view reaches from view->data on, and whether that is
// exactly the file's end (Linux, whose views carry their length) or may run
// on past it with zeros to the end of a page (Windows).
struct ViewReach {
    std::size_t bytes;
    bool exact;
};
ViewReach view_reach(const MappedView* view);

// Bytes of the file from view->data on, where view->data holds the file's
// byte at fileOffset: the system's answer where it can tell, never more
// than reach; reach itself where it cannot.
std::size_t view_file_extent(const MappedView* view, std::uint64_t fileOffset, std::size_t reach);

}  // namespace bmpdec
