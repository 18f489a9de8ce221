#pragma once
// The seam between the library and the operating system. Everything above it
// is the same on every platform; beside this header, one file per platform
// and concern implements it, and CMake picks the files:
//   <p>_entry.cpp      module notifications calling process_attach/detach
//   <p>_framework.cpp  the file calls the file object stands on, trace sink,
//                      message box
//   posix_user.cpp, posix_gdi.cpp  the user-interface and GDI calls CDib makes,
//                      served by the software device context (Windows has its own)
//   posix_trace.cpp    the stand-in for the system's debug output (libdibtrace)
//   linux_large_blocks.cpp  large blocks on huge pages; no_large_blocks.cpp elsewhere
#include <cstddef>
#include <cstdint>
#include <string>

#include "DibTypes.h"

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

// The file calls beneath dibfw::File. They only do what the system does: the
// order of a save, its retries, fault sites and error texts are the file
// object's (framework/file.cpp), the same on every platform.
namespace dibfw::sys {

// An open file of the system (a descriptor or a handle); kNoFile for none.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// The system's code for the last failure of a call below on this thread.
int last_error();
void set_last_error(int code);
// The codes of a full disk and of a device error (a failed read).
int disk_full_code();
int device_error_code();
bool is_disk_full(int code);
// A name that another file holds already.
bool is_name_taken(int code);

// What a save must know of its target before writing a byte.
struct ReplaceTarget {
    enum class Way {
        Refuse,   // the caller may not write it, a folder, a missing folder
        InPlace,  // a device, or a file that renaming may not replace: write it in place
        Replace,  // a new file beside it, renamed over it when complete
    };
    Way way = Way::Refuse;
    std::string path;           // Replace: the file the rename replaces (links followed)
    FileHandle open = kNoFile;  // InPlace: already open for writing, or kNoFile
    bool exists = false;        // Replace: an old file is there
    // Its owner and attributes as the system keeps them, for the new file.
    std::uint32_t mode = 0, owner = 0, group = 0;
};
ReplaceTarget examine_target(const char* path);

// An existing file for reading (not a folder).
FileHandle open_read(const char* path);
// A file for writing, created or emptied.
FileHandle open_in_place(const char* path);
// A new file only: fails with a name-taken code when the name is there.
FileHandle create_exclusive(const std::string& path, const ReplaceTarget& old);
// Gives a new file the old one's owner and attributes where they are not
// given at creation; false when the file cannot take them.
bool keep_attributes(FileHandle file, const ReplaceTarget& old);
// The folder part of a path, up to and including its last separator.
std::string folder_of(const std::string& path);
// A seed for temporary names that differs between calls and processes.
std::uint64_t name_seed();

// Bytes moved, 0 at the end of a file, -1 on failure.
long long read(FileHandle file, void* buffer, DWORD count);
long long write(FileHandle file, const void* buffer, DWORD count);
bool size(FileHandle file, std::uint64_t& bytes);
// The file's data on the disk.
bool flush(FileHandle file);
// Closes the file whatever happens; false when the system reports a failure.
bool close(FileHandle file);
// Puts `from` in place of `to`, made durable where the system can.
bool replace(const std::string& from, const std::string& to);
void remove(const std::string& path);

}  // namespace dibfw::sys
