// Win32 beneath the framework layer: kernel32 files, OutputDebugStringA, MessageBoxA.
#include <atomic>
#include <string>

#include "platform/platform.h"

namespace dibfw {

namespace sys {

namespace {

HANDLE as_handle(FileHandle h) { return reinterpret_cast<HANDLE>(h); }
FileHandle as_file(HANDLE h) { return reinterpret_cast<FileHandle>(h); }

// The file that writing through h reaches, links followed, as a plain path;
// empty when the system cannot say or the name has no narrow spelling.
std::string final_path(HANDLE h) {
    char buffer[MAX_PATH + 8];
    const DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof buffer) return {};
    std::string name(buffer, n);
    if (name.rfind("\\\\?\\UNC\\", 0) == 0)
        name = "\\\\" + name.substr(8);
    else if (name.rfind("\\\\?\\", 0) == 0)
        name = name.substr(4);
    // '?' stands for a character the code page lacks; no real name has one.
    if (name.find('?') != std::string::npos) return {};
    return name;
}

// What a replacement keeps of the old file's attributes.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

int last_error() { return static_cast<int>(GetLastError()); }
void set_last_error(int code) { SetLastError(static_cast<DWORD>(code)); }
// Injected faults report a full disk, the commonest way a save fails, and
// reads a device error.
int disk_full_code() { return ERROR_DISK_FULL; }
int device_error_code() { return ERROR_READ_FAULT; }
bool is_disk_full(int code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }
bool is_name_taken(int code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }

ReplaceTarget examine_target(const char* path) {
    ReplaceTarget t;
    t.path = path;
    // Opened as it was to be overwritten: a read-only file, a file in use, a
    // folder or a missing folder refuse here as they did then.
    HANDLE probe = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) t.way = ReplaceTarget::Way::Replace;
        return t;
    }
    // A device cannot be replaced, and is not ours to keep: write to it.
    if (GetFileType(probe) != FILE_TYPE_DISK) {
        t.way = ReplaceTarget::Way::InPlace;
        t.open = as_file(probe);
        return t;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(probe, &info) != 0;
    // The system refuses to write a read-only file; so do we, wherever the
    // system would let this process through.
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        CloseHandle(probe);
        return t;
    }
    t.way = ReplaceTarget::Way::Replace;
    t.exists = true;
    t.mode = info.dwFileAttributes & kKeptAttributes;
    const std::string real = final_path(probe);
    if (!real.empty()) t.path = real;
    CloseHandle(probe);
    return t;
}

FileHandle open_read(const char* path) {
    return as_file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle open_in_place(const char* path) {
    return as_file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The kept attributes are given at creation.
FileHandle create_exclusive(const std::string& path, const ReplaceTarget& old) {
    const DWORD attributes = old.mode ? old.mode : FILE_ATTRIBUTE_NORMAL;
    return as_file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
}

bool keep_attributes(FileHandle, const ReplaceTarget&) { return true; }

// Steps over double-byte characters, whose second byte may be a backslash.
std::string folder_of(const std::string& path) {
    const char* start = path.c_str();
    const char* cut = start;
    for (const char* p = start; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/' || *p == ':') cut = p + 1;
    return path.substr(0, static_cast<std::size_t>(cut - start));
}

std::uint64_t name_seed() {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^ static_cast<std::uint64_t>(now.QuadPart) ^
           (static_cast<std::uint64_t>(counter.fetch_add(1)) << 20);
}

long long read(FileHandle file, void* buffer, DWORD count) {
    DWORD got = 0;
    return ReadFile(as_handle(file), buffer, count, &got, nullptr) ? static_cast<long long>(got) : -1;
}

long long write(FileHandle file, const void* buffer, DWORD count) {
    DWORD put = 0;
    return WriteFile(as_handle(file), buffer, count, &put, nullptr) ? static_cast<long long>(put) : -1;
}

bool size(FileHandle file, std::uint64_t& bytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(as_handle(file), &size)) return false;
    bytes = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

bool flush(FileHandle file) { return FlushFileBuffers(as_handle(file)) != 0; }

bool close(FileHandle file) { return CloseHandle(as_handle(file)) != 0; }

bool replace(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void remove(const std::string& path) { DeleteFileA(path.c_str()); }

}  // namespace sys

void platform_trace_output(const char* text) { OutputDebugStringA(text); }

void platform_default_message(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace dibfw
