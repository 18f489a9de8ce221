// How far a host's view reaches on Windows, where the view carries only its
// address. The system tells how far the readable pages reach; the pages of a
// file's view run past the file's end to the end of its last page, and those
// bytes read as zeros. So for a view of a file the plug-in also asks the
// file's length: the name of the file behind the view, then the length of
// the file of that name. Both answers land in caller memory on the stack;
// nothing is allocated.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "plugin_platform.h"

namespace bmpdec {

namespace {

// The system's own records for a query by name, declared here as they are
// laid out.
struct CountedName {
    USHORT length;  // bytes, without a terminating zero
    USHORT maximumLength;
    PWSTR buffer;
};
struct ObjectNaming {
    ULONG length;
    HANDLE rootDirectory;
    CountedName* objectName;
    ULONG attributes;
    PVOID securityDescriptor;
    PVOID securityQualityOfService;
};
struct FileNetworkInfo {
    LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    ULONG fileAttributes;
};
constexpr ULONG kCaseInsensitive = 0x40;
using QueryFullAttributes = LONG(WINAPI*)(ObjectNaming*, FileNetworkInfo*);

// Names longer than this fall back to the pages' reach.
constexpr DWORD kNameChars = 2048;

// The length of the file mapped at `at`, or false when `at` lies in no view
// of a data file (memory of the process, a section without a file, an image).
bool mapped_file_length(const void* at, std::uint64_t& length) {
    static const auto query = reinterpret_cast<QueryFullAttributes>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryFullAttributesFile")));
    if (!query) return false;
    // The name in the system's own form (a device path), which the query takes as it is.
    WCHAR name[kNameChars];
    const DWORD chars = K32GetMappedFileNameW(GetCurrentProcess(), const_cast<void*>(at), name, kNameChars);
    if (chars == 0 || chars >= kNameChars - 1) return false;
    CountedName counted{static_cast<USHORT>(chars * sizeof(WCHAR)), static_cast<USHORT>(chars * sizeof(WCHAR)), name};
    ObjectNaming naming{sizeof naming, nullptr, &counted, kCaseInsensitive, nullptr, nullptr};
    FileNetworkInfo info{};
    if (query(&naming, &info) < 0 || info.endOfFile.QuadPart < 0) return false;
    length = static_cast<std::uint64_t>(info.endOfFile.QuadPart);
    return true;
}

}  // namespace

ViewReach view_reach(const MappedView* view) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (VirtualQuery(view->data, &mbi, sizeof mbi) != sizeof mbi) return {0, true};
    if (mbi.State != MEM_COMMIT) return {0, true};
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (!(mbi.Protect & readable) || (mbi.Protect & PAGE_GUARD)) return {0, true};
    const auto* end = static_cast<const std::uint8_t*>(mbi.BaseAddress) + mbi.RegionSize;
    // Only a view of a data file may run past the end of what it shows.
    return {static_cast<std::size_t>(end - view->data), mbi.Type != MEM_MAPPED};
}

std::size_t view_file_extent(const MappedView* view, std::uint64_t fileOffset, std::size_t reach) {
    std::uint64_t fileLength = 0;
    if (!mapped_file_length(view->data, fileLength)) return reach;
    const std::uint64_t inFile = fileLength > fileOffset ? fileLength - fileOffset : 0;
    return inFile < reach ? static_cast<std::size_t>(inFile) : reach;
}

}  // namespace bmpdec
