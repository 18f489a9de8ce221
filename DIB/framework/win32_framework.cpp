// Win32 beneath the framework layer: kernel32 files, OutputDebugStringA, MessageBoxA.
#include "framework.h"

namespace dibfw {

namespace {
HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

bool File::open(const char* path, Mode mode) noexcept {
    if (is_open() || path == nullptr) return false;
    const bool reading = mode == Mode::Read;
    // Reading shares read access and needs an existing file; writing shares nothing, and
    // CREATE_ALWAYS creates the file or empties one already there.
    HANDLE h = CreateFileA(path, reading ? GENERIC_READ : GENERIC_WRITE, reading ? FILE_SHARE_READ : 0, nullptr,
                           reading ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    m_handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

DWORD File::read(void* buffer, DWORD count) {
    DWORD total = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (total < count) {
        DWORD got = 0;
        // ReadFile may return fewer bytes than asked, so the loop asks again for the rest; a
        // successful read of zero bytes marks the end, so the total falls short only at the end of
        // the file.
        if (!ReadFile(as_handle(m_handle), out + total, count - total, &got, nullptr))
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
        // A write that succeeds but puts no bytes also raises, so the loop cannot spin without
        // progress.
        if (!WriteFile(as_handle(m_handle), in + total, count - total, &put, nullptr) || put == 0)
            throw_file_error("file write failed", static_cast<int>(GetLastError()));
        total += put;
    }
}

std::uint64_t File::length() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(as_handle(m_handle), &size))
        throw_file_error("file length failed", static_cast<int>(GetLastError()));
    return static_cast<std::uint64_t>(size.QuadPart);
}

void File::close() {
    if (!is_open()) return;
    HANDLE h = as_handle(m_handle);
    // Cleared before CloseHandle, so a failed close, which raises, leaves the object closed, and a
    // later close(), such as the destructor's, does nothing.
    m_handle = kClosed;
    if (!CloseHandle(h)) throw_file_error("file close failed", static_cast<int>(GetLastError()));
}

void platform_trace_output(const char* text) { OutputDebugStringA(text); }

void platform_default_message(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace dibfw
