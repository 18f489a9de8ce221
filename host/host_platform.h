#pragma once
// What the reference host needs of the system; one file per platform
// (linux_host.cpp and linux_attach_lock.cpp, win32_host.cpp and
// win32_attach_lock.cpp).
#include <cstddef>
#include <cstdint>

#include "host_abi.h"

namespace refhost::platform {

// The named rendezvous region, created by the host.
struct Region {
    void* view = nullptr;
    std::size_t size = 0;
    std::intptr_t handle = -1;
};
enum class RegionMade { Created, InUse, Failed };
// Call with the attach lock held. InUse: a region of that name exists that
// this host may not remove.
RegionMade region_create(Region& r, std::size_t size);
void region_destroy(Region& r);
// Whether a region of the name exists on the machine.
bool region_exists();
// With the attach lock held no host is attaching, so any region of the name
// was left by a host that died: remove it. (Windows removes such a region
// itself with the last handle to it.)
void region_remove_stale();

// The machine-wide lock hosts hold while they attach the plug-in
// (linux_attach_lock.cpp, win32_attach_lock.cpp). Taken and released on
// one thread.
struct AttachLock {
    std::intptr_t handle = -1;
};
enum class LockTaken { Taken, TimedOut, Failed };
LockTaken attach_lock_take(AttachLock& lock, std::uint32_t timeoutMs);
void attach_lock_release(AttachLock& lock);
// How many views of the region other than the host's own are mapped, plus
// how many handles to it other than the host's are open; -1 if unknown.
int region_foreign_users(Region& r);

// A file opened and mapped whole, read only.
struct FileMap {
    std::intptr_t file = -1;
    std::intptr_t mapping = -1;
    const std::uint8_t* base = nullptr;
    std::uint64_t size = 0;
};
bool file_open(const char* path, FileMap& f);  // opens and sizes; no allocation
bool file_map(FileMap& f);                     // maps the whole file
void file_unmap(FileMap& f);
void file_close(FileMap& f);

// Pages from the system, for buffers with no-access guards.
std::size_t page_size();
void* pages_reserve(std::size_t bytes);  // read-write
void pages_protect_none(void* at, std::size_t bytes);
// Asks for large pages where the system offers them (a hint; linux_host.cpp).
void pages_prefer_large(void* at, std::size_t bytes);
void pages_release(void* at, std::size_t bytes);

// Records the view's length where the view has room for it.
void set_view_length(MappedView& view, std::uint64_t length);

// The plug-in module.
void* module_load(const char* path);
void module_unload(void* module);

}  // namespace refhost::platform
