// Win32 beneath the framework layer: kernel32 files, OutputDebugStringA, MessageBoxA.
#include <atomic>
#include <string>

#include "framework/faults.h"
#include "platform/platform.h"

namespace dibfw {

namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Injected faults report a full disk, the commonest way a save fails, and
// reads a device error.
constexpr DWORD kInjectedError = ERROR_DISK_FULL;
constexpr DWORD kInjectedReadError = ERROR_READ_FAULT;

BOOL fail_with(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Closes h whatever happens.
BOOL close_handle(HANDLE h) {
    if (fault_due(DibFaultSite::FileClose)) {
        CloseHandle(h);
        return fail_with(kInjectedError);
    }
    return CloseHandle(h);
}

bool disk_full(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// path up to and including its last separator. Steps over double-byte
// characters, whose second byte may be a backslash.
std::string folder_prefix(const std::string& path) {
    const char* start = path.c_str();
    const char* cut = start;
    for (const char* p = start; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/' || *p == ':') cut = p + 1;
    return path.substr(0, static_cast<std::size_t>(cut - start));
}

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

std::uint64_t next_seed() {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^ static_cast<std::uint64_t>(now.QuadPart) ^
           (static_cast<std::uint64_t>(counter.fetch_add(1)) << 20);
}

// What a replacement keeps of the old file's attributes.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

bool File::open(const char* path, Mode mode) {
    if (is_open() || path == nullptr) return false;
    if (fault_due(DibFaultSite::FileOpen)) return false;
    if (mode == Mode::Replace) return open_replace(path);
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    m_handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool File::open_replace(const char* path) {
    std::string target = path;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    // Opened as it was to be overwritten: a read-only file, a file in use, a
    // folder or a missing folder refuse here as they did then.
    HANDLE probe = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    } else {
        // A device cannot be replaced, and is not ours to keep: write to it.
        if (GetFileType(probe) != FILE_TYPE_DISK) {
            m_handle = reinterpret_cast<std::intptr_t>(probe);
            return true;
        }
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = GetFileInformationByHandle(probe, &info) != 0;
        // The system refuses to write a read-only file; so do we, wherever the
        // system would let this process through.
        if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
            CloseHandle(probe);
            return false;
        }
        if (info.dwFileAttributes & kKeptAttributes) attributes = info.dwFileAttributes & kKeptAttributes;
        const std::string real = final_path(probe);
        if (!real.empty()) target = real;
        CloseHandle(probe);
    }
    const std::string prefix = folder_prefix(target);
    HANDLE h = INVALID_HANDLE_VALUE;
    std::string temp;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = prefix + temporary_name(next_seed());
        h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        if (disk_full(error)) throw_file_error("file create failed", static_cast<int>(error));
        // The folder takes no new file (no right to add one, a name too long):
        // write in place, as before.
        return open_in_place(path);
    }
    m_handle = reinterpret_cast<std::intptr_t>(h);
    m_target = std::move(target);
    m_temp = std::move(temp);
    return true;
}

bool File::open_in_place(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    m_handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

DWORD File::read(void* buffer, DWORD count) {
    DWORD total = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (total < count) {
        DWORD got = 0;
        const BOOL ok = fault_due(DibFaultSite::FileRead)
                            ? fail_with(kInjectedReadError)
                            : ReadFile(as_handle(m_handle), out + total, count - total, &got, nullptr);
        if (!ok)
            throw_file_error("file read failed", static_cast<int>(GetLastError()));
        if (got == 0) break;  // end of file
        total += got;
    }
    return total;
}

void File::write(const void* buffer, DWORD count) {
    DWORD total = 0;
    auto* in = static_cast<const unsigned char*>(buffer);
    while (total < count) {
        DWORD put = 0;
        const BOOL ok = fault_due(DibFaultSite::FileWrite)
                            ? fail_with(kInjectedError)
                            : WriteFile(as_handle(m_handle), in + total, count - total, &put, nullptr);
        if (!ok) throw_file_error("file write failed", static_cast<int>(GetLastError()));
        if (put == 0) throw_file_error("file write failed", ERROR_DISK_FULL);
        total += put;
    }
}

std::uint64_t File::length() {
    LARGE_INTEGER size;
    const BOOL ok = fault_due(DibFaultSite::FileLength) ? fail_with(kInjectedReadError)
                                                        : GetFileSizeEx(as_handle(m_handle), &size);
    if (!ok)
        throw_file_error("file length failed", static_cast<int>(GetLastError()));
    return static_cast<std::uint64_t>(size.QuadPart);
}

void File::commit() {
    if (!replacing()) {
        close();
        return;
    }
    HANDLE h = as_handle(m_handle);
    if (!(fault_due(DibFaultSite::FileFlush) ? fail_with(kInjectedError) : FlushFileBuffers(h))) {
        const DWORD error = GetLastError();
        abandon();
        throw_file_error("file flush failed", static_cast<int>(error));
    }
    m_handle = kClosed;
    if (!close_handle(h)) {
        const DWORD error = GetLastError();
        abandon();
        throw_file_error("file close failed", static_cast<int>(error));
    }
    const BOOL moved = fault_due(DibFaultSite::FileRename)
                           ? fail_with(kInjectedError)
                           : MoveFileExA(m_temp.c_str(), m_target.c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        const DWORD error = GetLastError();
        abandon();
        throw_file_error("file rename failed", static_cast<int>(error));
    }
    m_temp.clear();
    m_target.clear();
}

void File::close() {
    if (replacing()) {
        abandon();
        return;
    }
    if (!is_open()) return;
    HANDLE h = as_handle(m_handle);
    m_handle = kClosed;
    if (!close_handle(h)) throw_file_error("file close failed", static_cast<int>(GetLastError()));
}

void File::abandon() noexcept {
    if (is_open()) CloseHandle(as_handle(m_handle));
    m_handle = kClosed;
    if (!m_temp.empty()) DeleteFileA(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
}

void platform_trace_output(const char* text) { OutputDebugStringA(text); }

void platform_default_message(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace dibfw
