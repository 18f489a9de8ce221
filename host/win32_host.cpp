// The reference host's system calls on Windows.
#include <windows.h>

#include <cstring>

#include "host_platform.h"

namespace refhost::platform {

namespace {
HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t from_handle(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }
}  // namespace

RegionMade region_create(Region& r, std::size_t size) {
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size),
                                  kRendezvousName);
    if (!h) return RegionMade::Failed;
    // Under the attach lock an existing mapping can only belong to a program
    // that is still running and does not take the lock: leave it alone.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return RegionMade::InUse;
    }
    void* view = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        CloseHandle(h);
        return RegionMade::Failed;
    }
    r.view = view;
    r.size = size;
    r.handle = from_handle(h);
    return RegionMade::Created;
}

void region_destroy(Region& r) {
    if (!r.view) return;
    UnmapViewOfFile(r.view);
    CloseHandle(as_handle(r.handle));
    r = Region{};
}

bool region_exists() {
    HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, kRendezvousName);
    if (!h) return false;
    CloseHandle(h);
    return true;
}

// The system ends a mapping with its last handle, also when a process dies.
void region_remove_stale() {}

// The system keeps a named mapping while any handle or view of it exists:
// let go of the host's own and see whether the name still opens. The region
// is then made again with the bytes it held.
int region_foreign_users(Region& r) {
    if (!r.view) return -1;
    unsigned char saved[64];
    std::memcpy(saved, r.view, sizeof saved);
    const std::size_t size = r.size;
    region_destroy(r);
    HANDLE other = OpenFileMappingA(FILE_MAP_READ, FALSE, kRendezvousName);
    const int users = other ? 1 : 0;
    if (other) CloseHandle(other);
    if (region_create(r, size) == RegionMade::Created) std::memcpy(r.view, saved, sizeof saved);
    return users;
}

bool file_open(const char* path, FileMap& f) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        return false;
    }
    f = FileMap{};
    f.file = from_handle(h);
    f.size = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

bool file_map(FileMap& f) {
    if (f.size == 0 || f.size > 0x7FFFFFFF) return false;
    HANDLE m = CreateFileMappingA(as_handle(f.file), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m) return false;
    void* p = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
    if (!p) {
        CloseHandle(m);
        return false;
    }
    f.mapping = from_handle(m);
    f.base = static_cast<const std::uint8_t*>(p);
    return true;
}

void file_unmap(FileMap& f) {
    if (f.base) UnmapViewOfFile(f.base);
    if (f.mapping != -1) CloseHandle(as_handle(f.mapping));
    f.base = nullptr;
    f.mapping = -1;
}

void file_close(FileMap& f) {
    if (f.file != -1) CloseHandle(as_handle(f.file));
    f.file = -1;
}

// A Windows view carries no length; the plug-in asks the system.
void set_view_length(MappedView&, std::uint64_t) {}

std::size_t page_size() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return si.dwPageSize;
}

void* pages_reserve(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void pages_protect_none(void* at, std::size_t bytes) {
    DWORD old = 0;
    VirtualProtect(at, bytes, PAGE_NOACCESS, &old);
}

// Large pages need a privilege that ordinary programs lack.
void pages_prefer_large(void*, std::size_t) {}

void pages_release(void* at, std::size_t) {
    if (at) VirtualFree(at, 0, MEM_RELEASE);
}

void* module_load(const char* path) { return LoadLibraryA(path); }

void module_unload(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace refhost::platform

namespace refhost {
const char* plugin_file_name() { return "bmpdecoder.dll"; }
}  // namespace refhost
