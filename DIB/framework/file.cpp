// The file object: what a save does and in which order, written once over
// the platform's file calls (platform/platform.h). The fault sites, retries
// and error texts live here; the platform files only call the system.
#include "faults.h"
#include "framework.h"
#include "platform/platform.h"

namespace dibfw {

namespace {

using sys::FileHandle;

// Attempts at a free temporary name before the folder counts as taking none.
constexpr int kNameAttempts = 100;

// An injected fault: the system's code for it, and a failed call.
bool fail_with(int code) {
    sys::set_last_error(code);
    return false;
}

// Closes the file whatever happens; false, with the system's code, on failure.
bool close_checked(FileHandle file) {
    if (fault_due(DibFaultSite::FileClose)) {
        sys::close(file);
        return fail_with(sys::disk_full_code());
    }
    return sys::close(file);
}

}  // namespace

bool File::open(const char* path, Mode mode) {
    if (is_open() || path == nullptr) return false;
    if (fault_due(DibFaultSite::FileOpen)) return false;
    if (mode == Mode::Replace) return open_replace(path);
    m_handle = sys::open_read(path);
    return is_open();
}

bool File::open_replace(const char* path) {
    const sys::ReplaceTarget old = sys::examine_target(path);
    switch (old.way) {
    case sys::ReplaceTarget::Way::Refuse: return false;
    case sys::ReplaceTarget::Way::InPlace:
        if (old.open == sys::kNoFile) return open_in_place(path);
        m_handle = old.open;
        return true;
    case sys::ReplaceTarget::Way::Replace: break;
    }
    const std::string folder = sys::folder_of(old.path);
    FileHandle file = sys::kNoFile;
    std::string temp;
    int error = 0;
    for (int attempt = 0; attempt < kNameAttempts && file == sys::kNoFile; ++attempt) {
        temp = folder + temporary_name(sys::name_seed());
        file = sys::create_exclusive(temp, old);
        if (file == sys::kNoFile) {
            error = sys::last_error();
            if (!sys::is_name_taken(error)) break;
        }
    }
    if (file == sys::kNoFile) {
        if (sys::is_disk_full(error)) throw_file_error("file create failed", error);
        // The folder takes no new file (no right to add one, a name too long):
        // write in place, as before.
        return open_in_place(path);
    }
    if (!sys::keep_attributes(file, old)) {
        sys::close(file);
        sys::remove(temp);
        return open_in_place(path);
    }
    m_handle = file;
    m_target = old.path;
    m_temp = std::move(temp);
    return true;
}

bool File::open_in_place(const char* path) {
    m_handle = sys::open_in_place(path);
    return is_open();
}

DWORD File::read(void* buffer, DWORD count) {
    DWORD total = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (total < count) {
        const long long got = fault_due(DibFaultSite::FileRead) ? (fail_with(sys::device_error_code()), -1)
                                                                : sys::read(m_handle, out + total, count - total);
        if (got < 0) throw_file_error("file read failed", sys::last_error());
        if (got == 0) break;  // end of file
        total += static_cast<DWORD>(got);
    }
    return total;
}

void File::write(const void* buffer, DWORD count) {
    DWORD total = 0;
    auto* in = static_cast<const unsigned char*>(buffer);
    while (total < count) {
        const long long put = fault_due(DibFaultSite::FileWrite) ? (fail_with(sys::disk_full_code()), -1)
                                                                 : sys::write(m_handle, in + total, count - total);
        if (put < 0) throw_file_error("file write failed", sys::last_error());
        if (put == 0) throw_file_error("file write failed", sys::disk_full_code());
        total += static_cast<DWORD>(put);
    }
}

std::uint64_t File::length() {
    std::uint64_t bytes = 0;
    const bool known =
        fault_due(DibFaultSite::FileLength) ? fail_with(sys::device_error_code()) : sys::size(m_handle, bytes);
    if (!known) throw_file_error("file length failed", sys::last_error());
    return bytes;
}

// The new file reaches the disk, is closed, and only then takes the target's
// place; a failure at any step removes it and leaves the target as it was.
void File::commit() {
    if (!replacing()) {
        close();
        return;
    }
    const FileHandle file = m_handle;
    if (!(fault_due(DibFaultSite::FileFlush) ? fail_with(sys::disk_full_code()) : sys::flush(file))) {
        const int error = sys::last_error();
        abandon();
        throw_file_error("file flush failed", error);
    }
    m_handle = kClosed;
    if (!close_checked(file)) {
        const int error = sys::last_error();
        abandon();
        throw_file_error("file close failed", error);
    }
    if (!(fault_due(DibFaultSite::FileRename) ? fail_with(sys::disk_full_code()) : sys::replace(m_temp, m_target))) {
        const int error = sys::last_error();
        abandon();
        throw_file_error("file rename failed", error);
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
    const FileHandle file = m_handle;
    m_handle = kClosed;
    if (!close_checked(file)) throw_file_error("file close failed", sys::last_error());
}

void File::abandon() noexcept {
    if (is_open()) sys::close(m_handle);
    m_handle = kClosed;
    if (!m_temp.empty()) sys::remove(m_temp);
    m_temp.clear();
    m_target.clear();
}

}  // namespace dibfw
