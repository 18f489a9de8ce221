// The reference host's system calls on Linux.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host_platform.h"

namespace refhost::platform {

namespace {
// Names for shm_open carry a leading slash, and the same object shows up under /dev/shm, the path
// /proc reports for its mappings and descriptors.
std::string shm_name() { return std::string("/") + kRendezvousName; }
std::string shm_path() { return std::string("/dev/shm/") + kRendezvousName; }
}  // namespace

RegionMade region_create(Region& r, std::size_t size) {
    const std::string name = shm_name();
    // O_EXCL turns an existing name into EEXIST, which is reported as InUse; mode 0600 keeps other
    // users out.
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return errno == EEXIST ? RegionMade::InUse : RegionMade::Failed;
    // A new object has size zero. If sizing fails, the name is unlinked so no half-made region
    // stays behind.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        shm_unlink(name.c_str());
        return RegionMade::Failed;
    }
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Because the descriptor is closed here, r.handle stays -1 on Linux and region_destroy works
    // from the view alone.
    close(fd);  // the mapping keeps the region alive
    if (view == MAP_FAILED) {
        shm_unlink(name.c_str());
        return RegionMade::Failed;
    }
    r.view = view;
    r.size = size;
    return RegionMade::Created;
}

void region_destroy(Region& r) {
    // Does nothing for a region that was never made; the unlink frees the name so the next create
    // can succeed.
    if (!r.view) return;
    munmap(r.view, r.size);
    shm_unlink(shm_name().c_str());
    r = Region{};
}

bool region_exists() {
    const int fd = shm_open(shm_name().c_str(), O_RDONLY, 0);
    // Errors other than ENOENT, such as EACCES on another user's region, count as the region
    // existing.
    if (fd < 0) return errno != ENOENT;
    close(fd);
    return true;
}

void region_remove_stale() { shm_unlink(shm_name().c_str()); }

// Looks only at this process. It counts lines of /proc/self/maps naming the path, less the host's
// own view, plus descriptors linking to it. With the host's view, one more view and one open
// descriptor: 2 - 1 + 1 = 2.
int region_foreign_users(Region& r) {
    const std::string path = shm_path();
    int views = 0;
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, maps))
            if (std::strstr(line, path.c_str())) ++views;
        std::fclose(maps);
    }
    int handles = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(dir)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            // readlink adds no terminator, so one byte is kept free for it.
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            if (path == target) ++handles;
        }
        closedir(dir);
    }
    return views - (r.view ? 1 : 0) + handles;
}

bool file_open(const char* path, FileMap& f) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Directories and other non-regular files are refused.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    f = FileMap{};
    f.file = fd;
    f.size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool file_map(FileMap& f) {
    // mmap rejects a zero length, so an empty file cannot be mapped.
    if (f.size == 0) return false;  // nothing to map
    void* p = mmap(nullptr, static_cast<std::size_t>(f.size), PROT_READ, MAP_PRIVATE, static_cast<int>(f.file), 0);
    if (p == MAP_FAILED) return false;
    f.base = static_cast<const std::uint8_t*>(p);
    return true;
}

void file_unmap(FileMap& f) {
    // munmap takes the length that was mapped, which is the size fstat gave.
    if (f.base) munmap(const_cast<std::uint8_t*>(f.base), static_cast<std::size_t>(f.size));
    f.base = nullptr;
}

void file_close(FileMap& f) {
    if (f.file >= 0) close(static_cast<int>(f.file));
    f.file = -1;
}

void set_view_length(MappedView& view, std::uint64_t length) { view.length = length; }

std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

void* pages_reserve(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void pages_protect_none(void* at, std::size_t bytes) { mprotect(at, bytes, PROT_NONE); }

// Transparent huge pages: a fresh 64 MiB surface takes 32 faults instead of 16384.
void pages_prefer_large(void* at, std::size_t bytes) { madvise(at, bytes, MADV_HUGEPAGE); }

void pages_release(void* at, std::size_t bytes) {
    if (at) munmap(at, bytes);
}

// RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
// plug-in's symbols hidden from later loads.
void* module_load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void module_unload(void* module) { dlclose(module); }

}  // namespace refhost::platform

namespace refhost {
const char* plugin_file_name() { return "bmpdecoder.so"; }
}  // namespace refhost
