#pragma once
// The small application-framework layer that CDib stands on: a file object,
// trace output, user messages and extension-module registration. Only the OS
// calls beneath it differ per platform (platform/platform.h).
#include <cstdint>
#include <string>

#include "Dibdll.h"

namespace dibfw {

// ---------------------------------------------------------------------------
// File object. Opening reports failure by its result; a failed read, write,
// length, flush or rename raises DibFileError. The destructor closes a file
// still open.
//
// A file opened to replace another is written under a temporary name in the
// target's folder. commit() flushes it to the disk and only then puts it in
// place of the target; closing it without commit(), or any failure, removes it
// and leaves the target as it was. Targets that cannot be replaced by renaming
// (a device, a folder that refuses new files) are written in place.
class File {
public:
    enum class Mode { Read, Replace };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Read: the file must exist. Replace: the target may be missing; a target
    // the caller may not write, a folder, or a missing folder gives false.
    // A full disk raises DibFileError, as a write to it would.
    bool open(const char* path, Mode mode);
    // Bytes read, fewer than asked only at the end of the file.
    DWORD read(void* buffer, DWORD count);
    void write(const void* buffer, DWORD count);
    std::uint64_t length();
    // Replace: flush, close and put the new file in place. Otherwise as close().
    void commit();
    // Replace before commit(): the new file is removed, the target untouched.
    void close();
    bool is_open() const { return m_handle != kClosed; }
    // Replacing through a temporary file (false when written in place).
    bool replacing() const { return !m_temp.empty(); }

private:
    static constexpr std::intptr_t kClosed = -1;
    bool open_replace(const char* path);
    bool open_in_place(const char* path);
    // Closes and removes the temporary file; never raises.
    void abandon() noexcept;
    std::intptr_t m_handle = kClosed;
    std::string m_target;  // the file commit() replaces
    std::string m_temp;    // the new file while it is written; empty when in place
};

// The temporary file's name: ".~dib", eight hex digits, ".tmp".
std::string temporary_name(std::uint64_t seed);

[[noreturn]] void throw_file_error(const char* what, int osError);
// Out of memory where the caller expects an exception (a copy of an object):
// the std::bad_alloc of the caller's C++ ABI.
[[noreturn]] void throw_out_of_memory();

// ---------------------------------------------------------------------------
// Debug trace, printf-style; goes to the platform's trace output.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// User messages go through the handler of DibSetMessageHandler.
void show_message(const char* text, const char* caption);

// ---------------------------------------------------------------------------
// Extension modules: a library registers itself once at attach, links itself
// into the framework's chain of libraries, and ends its registration at detach.
struct ExtensionModule {
    bool initialized;
    HINSTANCE instance;
};

// False when the framework refuses the module; the library must not load then.
bool init_extension_module(ExtensionModule& module, HINSTANCE instance);
// Unlinks and deletes every link object of the module.
void term_extension_module(ExtensionModule& module);

// A library link object: one node of the framework's chain of libraries.
class LibraryLink {
public:
    explicit LibraryLink(ExtensionModule& module);
    ~LibraryLink();
    LibraryLink(const LibraryLink&) = delete;
    LibraryLink& operator=(const LibraryLink&) = delete;

    ExtensionModule& module() const { return m_module; }

private:
    friend void term_extension_module(ExtensionModule&);
    ExtensionModule& m_module;
    LibraryLink* m_next;
};

}  // namespace dibfw
