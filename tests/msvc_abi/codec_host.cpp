// A host of the decoder plug-in as the platform compiler builds one: the
// contract declared here from the host documentation alone (no header of the
// plug-in), the Windows headers and the C runtime, nothing else.
//
//   codec_host PLUGIN DIR...
//   codec_host time PLUGIN      whole-picture decodes timed (scripts/abi-timing.sh)
//
// Binds PLUGIN through the rendezvous region, then drives its codec over
// every .bmp under the folders: GetImageInfo on each file, DecodeImage into
// 32-bit and 8-bit surfaces with rectangles on every edge and corner, the
// refusals, SupportsFormat and the reserved slots. Every surface is compared
// byte for byte, rows, gaps and slack included, with the host's own decode of
// the file. Every call through a codec slot goes through a small thunk that
// sees the stack pointer and the callee-saved registers before and after.
// Files and surfaces sit against no-access pages, so any read or write
// outside them faults.
//
// Exit status 0 when every check held, 1 otherwise.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <type_traits>

#include "bmp_files.h"

// ---------------------------------------------------------------------------
// The contract, as a host writer declares it. On 32-bit Windows members are
// __thiscall with the callee popping its arguments: the compiler's default,
// so nothing is written for it.

constexpr bool kAbi32 = sizeof(void*) == 4;
constexpr size_t abi_offset(size_t at32, size_t at64) { return kAbi32 ? at32 : at64; }

constexpr char kRegionName[] = "_pbydd_kjhkex_fgokzn_26";
constexpr char kAttachLockName[] = "_pbydd_kjhkex_fgokzn_26.lock";

class _IHost;
class _ICodec;

struct RendezvousRecord {
    uint8_t host[20];
    _IHost* root;
    _ICodec* codec;
};
static_assert(offsetof(RendezvousRecord, root) == abi_offset(20, 24), "RendezvousRecord.root");
static_assert(offsetof(RendezvousRecord, codec) == abi_offset(24, 32), "RendezvousRecord.codec");

struct HostGuid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
static_assert(sizeof(HostGuid) == 16, "HostGuid");

constexpr HostGuid kServices[4] = {
    {0x2E57E0D5, 0xBB76, 0x418B, {0x92, 0x22, 0x5F, 0x50, 0xDC, 0xFD, 0xD9, 0x5F}},  // memory
    {0x2988C9AA, 0x13B3, 0x471F, {0x89, 0x8F, 0x9C, 0xC8, 0x1F, 0x5E, 0xC2, 0xE1}},
    {0xE9F8CFDE, 0xB053, 0x46B7, {0x9F, 0x83, 0x34, 0xFF, 0x3C, 0x98, 0x6E, 0xA9}},
    {0x914FBFA8, 0x053F, 0x438B, {0x92, 0x3D, 0xAE, 0x5C, 0xA1, 0x41, 0x47, 0x3C}},  // media
};

struct MappedView {
    const uint8_t* data;
};

struct SurfaceLock {
    uint8_t* bits;
    int32_t width;
    int32_t height;
    int32_t reserved;
    int32_t pitch;
};
static_assert(offsetof(SurfaceLock, width) == abi_offset(4, 8), "SurfaceLock.width");
static_assert(offsetof(SurfaceLock, height) == abi_offset(8, 12), "SurfaceLock.height");
static_assert(offsetof(SurfaceLock, pitch) == abi_offset(16, 20), "SurfaceLock.pitch");

constexpr uint32_t KIND_IMAGE = 0x10000;
constexpr uint32_t SURFACE_ARGB32 = 0x10;
constexpr uint32_t SURFACE_8BIT = 0x10000;

struct HostImageFormat {
    uint8_t host[100];
    uint32_t surfaceFormat;
};
static_assert(offsetof(HostImageFormat, surfaceFormat) == 100, "HostImageFormat.surfaceFormat");

struct HostImage {
    uint32_t kind;
    HostImageFormat* format;
};
static_assert(offsetof(HostImage, format) == abi_offset(4, 8), "HostImage.format");

struct ImageInfo {
    uint32_t kind;
    int32_t width;
    int32_t height;
    uint32_t bitCount;
};
static_assert(sizeof(ImageInfo) == 16 && offsetof(ImageInfo, bitCount) == 12, "ImageInfo");

struct DecodeRequest {
    int32_t destX, destY, width, height, srcX, srcY;
};
static_assert(sizeof(DecodeRequest) == 24 && offsetof(DecodeRequest, srcY) == 20, "DecodeRequest");

class _IHost {
public:
    virtual int HostReserved0() = 0;
    virtual int HostReserved1() = 0;
    virtual int QueryService(HostGuid id, void** service) = 0;  // slot 2
};

class _IHostMemory {
public:
    virtual int MemoryReserved0() = 0;
    virtual void* Alloc(uint32_t bytes) = 0;  // slot 1
    virtual int Free(void* block) = 0;        // slot 2
};

class _IHostFile {
public:
    virtual int FileReserved0() = 0;
    virtual int Open(uint32_t* handle, const char* name, int mode) = 0;  // slot 1
    virtual int FileReserved2() = 0;
    virtual int Map(uint32_t handle, MappedView** view, uint32_t offset, uint32_t length) = 0;  // slot 3
    virtual int Unmap(uint32_t handle, MappedView* view) = 0;                                   // slot 4
    virtual int FileReserved5() = 0;
    virtual int FileReserved6() = 0;
    virtual int Close(uint32_t handle) = 0;  // slot 7
};

class _IHostSurface {
public:
    virtual int SurfaceReserved0() = 0;
    virtual int SurfaceReserved1() = 0;
    virtual int SurfaceReserved2() = 0;
    virtual int Lock(HostImage* image, SurfaceLock** lock, int a, int b) = 0;  // slot 3
    virtual int Unlock(SurfaceLock* lock) = 0;                                 // slot 4
};

// The media object's head: its table pointer and nine words of the host's.
class _IHostMedia {
public:
    virtual int MediaReserved0() = 0;

protected:
    void* m_mediaWords[9] = {};
};

class _ICodec {
public:
    virtual void* DeletingDestructor(unsigned flags) = 0;  // slot 0
    virtual int Reserved1(uint32_t ignored) = 0;
    virtual int Reserved2() = 0;
    virtual int Reserved3() = 0;
    virtual int GetImageInfo(int version, const char* name, ImageInfo* info) = 0;              // slot 4
    virtual int DecodeImage(int version, HostImage* target, const char* name,
                            const DecodeRequest* req) = 0;                                      // slot 5
    virtual int SupportsFormat(unsigned flags) = 0;                                             // slot 6
};

enum CodecSlot : unsigned {
    kReserved1 = 1,
    kReserved2 = 2,
    kReserved3 = 3,
    kGetImageInfo = 4,
    kDecodeImage = 5,
    kSupportsFormat = 6,
};

// ---------------------------------------------------------------------------
// The media object's shape. This compiler lays out the bases that have a
// table pointer first and those without one after them, whatever the order
// of declaration. So the words between the file and the surface interfaces
// must sit in a base that has a table pointer of its own; as a plain base
// they would move behind the surface interface, which would land right after
// the file interface.

class MediaGap {
public:
    virtual int GapReserved0() { return 0; }

protected:
    void* m_gapWords[4] = {};
};

constexpr size_t kFileAt = abi_offset(40, 80);
constexpr size_t kSurfaceAt = abi_offset(64, 128);

// Declared order is layout order only because every base is polymorphic.
static_assert(std::is_polymorphic<_IHostMedia>::value && std::is_polymorphic<_IHostFile>::value &&
                  std::is_polymorphic<MediaGap>::value && std::is_polymorphic<_IHostSurface>::value,
              "every base of the media object has a table pointer");
static_assert(sizeof(_IHostMedia) == kFileAt, "_IHostFile follows the head");
static_assert(kFileAt + sizeof(_IHostFile) + sizeof(MediaGap) == kSurfaceAt, "_IHostSurface follows the gap");

// The same with the gap as plain words: what not to do. Only its layout is looked at.
struct PlainGap {
    void* words[5];
};
class MisplacedMedia : public _IHostMedia, public _IHostFile, public PlainGap, public _IHostSurface {};

template <class Base, class Derived>
size_t base_offset() {
    alignas(16) static char probe[sizeof(Derived)];
    Derived* d = reinterpret_cast<Derived*>(probe);
    return static_cast<size_t>(reinterpret_cast<char*>(static_cast<Base*>(d)) - probe);
}

// ---------------------------------------------------------------------------
// Checks.

namespace {

int g_failures = 0;

void fail(const char* what, const char* detail) {
    ++g_failures;
    if (g_failures <= 60) printf("FAIL %s: %s\n", what, detail);
}

#define CHECK(cond, what)               \
    do {                                \
        if (!(cond)) fail(what, #cond); \
    } while (0)

// Bytes against no-access pages: a front guard, slack filled with 0xA5, the
// data ending at the back guard. The plug-in measures a view by asking the
// system how far its readable pages reach, so a file served this way is seen
// exactly as long as it is.
constexpr size_t kPage = 4096;
constexpr uint8_t kSlack = 0xA5;

struct Guarded {
    uint8_t* base = nullptr;
    uint8_t* data = nullptr;
    size_t size = 0;

    bool make(size_t bytes) {
        const size_t pages = (bytes + kPage - 1) / kPage;
        base = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, (pages + 2) * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!base) return false;
        DWORD old = 0;
        VirtualProtect(base, kPage, PAGE_NOACCESS, &old);
        VirtualProtect(base + (pages + 1) * kPage, kPage, PAGE_NOACCESS, &old);
        size = bytes;
        data = base + (pages + 1) * kPage - bytes;
        memset(base + kPage, kSlack, static_cast<size_t>(data - (base + kPage)));
        return true;
    }
    bool slack_untouched() const {
        for (const uint8_t* p = base + kPage; p < data; ++p)
            if (*p != kSlack) return false;
        return true;
    }
    void release() {
        if (base) VirtualFree(base, 0, MEM_RELEASE);
        base = data = nullptr;
        size = 0;
    }
};

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct FileBytes {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    bool read(const char* path) {
        HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER length;
        bool ok = GetFileSizeEx(f, &length) && length.QuadPart < (1LL << 30);
        if (ok) {
            size = static_cast<size_t>(length.QuadPart);
            bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
            DWORD got = 0;
            ok = bytes && ReadFile(f, bytes, static_cast<DWORD>(size), &got, nullptr) && got == size;
        }
        CloseHandle(f);
        return ok;
    }
    ~FileBytes() { free(bytes); }
};

// ---------------------------------------------------------------------------
// The host's objects.

enum class Op { Open, Map, Unmap, Close, Lock, Unlock, Free };

struct Surface {
    HostImage image;  // first: Lock gets this address back
    HostImageFormat format;
    SurfaceLock lock;
    Guarded pixels;
    int32_t width, height, pitch;

    Surface(int32_t w, int32_t h, uint32_t surfaceFormat, int32_t p) : width(w), height(h), pitch(p) {
        memset(&format, 0, sizeof format);
        format.surfaceFormat = surfaceFormat;
        image.kind = KIND_IMAGE;
        image.format = &format;
        const size_t bpp = (surfaceFormat & SURFACE_ARGB32) ? 4 : 1;
        pixels.make(static_cast<size_t>(p) * (h - 1) + w * bpp);
        // Colour that the alpha-only decode must keep, and bytes between rows that nobody may write.
        for (size_t i = 0; i < pixels.size; ++i) pixels.data[i] = static_cast<uint8_t>(i * 131 + 17 + (i >> 9));
        lock = {pixels.data, w, h, 0, p};
    }
    ~Surface() { pixels.release(); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

class Root final : public _IHost {
public:
    int HostReserved0() override { return 0; }
    int HostReserved1() override { return 0; }
    int QueryService(HostGuid id, void** service) override;

    HostGuid asked[8] = {};
    int queries = 0;
};

class Memory final : public _IHostMemory {
public:
    int MemoryReserved0() override { return 0; }
    void* Alloc(uint32_t bytes) override { return HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1); }
    int Free(void* block) override;
};

class Media final : public _IHostMedia, public _IHostFile, public MediaGap, public _IHostSurface {
public:
    int MediaReserved0() override { return 0; }

    int FileReserved0() override { return 0; }
    int Open(uint32_t* handle, const char* name, int mode) override;
    int FileReserved2() override { return 0; }
    int Map(uint32_t handle, MappedView** view, uint32_t offset, uint32_t length) override;
    int Unmap(uint32_t handle, MappedView* view) override;
    int FileReserved5() override { return 0; }
    int FileReserved6() override { return 0; }
    int Close(uint32_t handle) override;

    int SurfaceReserved0() override { return 0; }
    int SurfaceReserved1() override { return 0; }
    int SurfaceReserved2() override { return 0; }
    int Lock(HostImage* image, SurfaceLock** lock, int a, int b) override;
    int Unlock(SurfaceLock* lock) override;

    // What the plug-in did since the last reset.
    Op events[32];
    int eventCount = 0;
    int outstanding = 0;  // open files, views and locks
    int lockFault = 0;    // Lock answers this when not 0
    Surface* surface = nullptr;
    void reset() { eventCount = 0; }
    void note(Op op) {
        if (eventCount < 32) events[eventCount] = op;
        ++eventCount;
    }
    // The events as letters: Open, Map, Unmap (U), Close, Lock, unlocK, Free.
    const char* trace() {
        static char text[33];
        int n = 0;
        for (; n < eventCount && n < 32; ++n) text[n] = "OMUCLKF"[static_cast<int>(events[n])];
        text[n] = '\0';
        return text;
    }

private:
    struct OpenFile {
        bool used = false;
        bool shared = false;  // the timing mode's file, kept between decodes
        Guarded bytes;
        MappedView views[4];
        bool viewUsed[4] = {};
    };
    OpenFile m_files[8];
};

Root g_root;
Memory g_memory;
Media g_media;
int g_frees = 0;

int Root::QueryService(HostGuid id, void** service) {
    if (queries < 8) asked[queries] = id;
    ++queries;
    void* answer = nullptr;
    if (memcmp(&id, &kServices[0], sizeof id) == 0) answer = static_cast<_IHostMemory*>(&g_memory);
    if (memcmp(&id, &kServices[1], sizeof id) == 0 || memcmp(&id, &kServices[2], sizeof id) == 0)
        answer = static_cast<_IHost*>(this);
    if (memcmp(&id, &kServices[3], sizeof id) == 0) answer = static_cast<_IHostMedia*>(&g_media);
    if (service) *service = answer;
    return answer ? 0 : 1;
}

int Memory::Free(void* block) {
    ++g_frees;
    g_media.note(Op::Free);
    if (block) HeapFree(GetProcessHeap(), 0, block);
    return 0;
}

// The timing mode serves one file from memory, so that a decode is timed
// without reading the file from the disk each time.
const char* g_timedName = nullptr;
Guarded g_timedBytes;

int Media::Open(uint32_t* handle, const char* name, int mode) {
    note(Op::Open);
    CHECK(mode == 0, "Open is asked with mode 0");
    if (handle && name && g_timedName && strcmp(name, g_timedName) == 0) {
        for (uint32_t i = 0; i < 8; ++i) {
            if (m_files[i].used) continue;
            m_files[i].bytes = g_timedBytes;
            m_files[i].used = m_files[i].shared = true;
            *handle = i + 1;
            ++outstanding;
            return 0;
        }
        return 4;
    }
    FileBytes file;
    if (!handle || !name || !file.read(name)) return 2;
    for (uint32_t i = 0; i < 8; ++i) {
        if (m_files[i].used) continue;
        OpenFile& f = m_files[i];
        if (!f.bytes.make(file.size)) return 8;
        if (file.size) memcpy(f.bytes.data, file.bytes, file.size);
        f.used = true;
        *handle = i + 1;  // 0 is never a handle
        ++outstanding;
        return 0;
    }
    return 4;
}

int Media::Map(uint32_t handle, MappedView** view, uint32_t offset, uint32_t length) {
    note(Op::Map);
    if (!view) return 1;
    *view = nullptr;
    if (handle < 1 || handle > 8 || !m_files[handle - 1].used) return 6;
    OpenFile& f = m_files[handle - 1];
    // The range is cut at the end of the file; offset 0 with length 0 is the whole file.
    (void)length;
    if (offset > f.bytes.size) return 5;
    for (int i = 0; i < 4; ++i) {
        if (f.viewUsed[i]) continue;
        f.viewUsed[i] = true;
        f.views[i].data = f.bytes.data + offset;
        *view = &f.views[i];
        ++outstanding;
        return 0;
    }
    return 4;
}

int Media::Unmap(uint32_t handle, MappedView* view) {
    note(Op::Unmap);
    if (handle < 1 || handle > 8 || !m_files[handle - 1].used) {
        fail("Unmap", "a handle that is not open");
        return 6;
    }
    OpenFile& f = m_files[handle - 1];
    for (int i = 0; i < 4; ++i)
        if (f.viewUsed[i] && view == &f.views[i]) {
            f.viewUsed[i] = false;
            --outstanding;
            return 0;
        }
    fail("Unmap", "a view of another file or none");
    return 1;
}

int Media::Close(uint32_t handle) {
    note(Op::Close);
    if (handle < 1 || handle > 8 || !m_files[handle - 1].used) {
        fail("Close", "a handle that is not open");
        return 6;
    }
    OpenFile& f = m_files[handle - 1];
    for (int i = 0; i < 4; ++i) CHECK(!f.viewUsed[i], "a file is closed after its views are unmapped");
    if (f.shared)
        f.bytes = Guarded{};
    else
        f.bytes.release();
    f.used = f.shared = false;
    --outstanding;
    return 0;
}

int Media::Lock(HostImage* image, SurfaceLock** lock, int a, int b) {
    note(Op::Lock);
    CHECK(a == 0 && b == 2, "Lock is asked with 0 and 2");
    CHECK(surface && image == &surface->image, "Lock gets the HostImage given to DecodeImage");
    if (lockFault) return lockFault;
    if (!surface || !lock) return 1;
    *lock = &surface->lock;
    ++outstanding;
    return 0;
}

int Media::Unlock(SurfaceLock* lock) {
    note(Op::Unlock);
    CHECK(surface && lock == &surface->lock, "Unlock gets the lock Lock gave");
    --outstanding;
    return 0;
}

// ---------------------------------------------------------------------------
// Calls through the codec's slots.

struct CallCheck {
    int32_t stackDelta;     // where the stack pointer came back, against where it was before the arguments
    int32_t registersKept;  // 1: every callee-saved register as it was
};

long g_slotCalls = 0;

// codec_host_call(object, slot function, arguments, count, check) calls the
// slot as the compiler would call the member and records what the callee
// left behind.
extern "C" int __cdecl codec_host_call(void* object, const void* function, const uintptr_t* args, int count,
                                       CallCheck* check);
#if defined(_M_IX86)
// 32-bit: pushes the arguments, puts the object in ECX, calls. A thiscall
// callee pops its arguments, so the stack pointer must come back to where it
// was before the first push; EBX, ESI and EDI must survive.
asm(R"(
    .text
    .globl _codec_host_call
_codec_host_call:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  16(%ebp), %esi
    movl  20(%ebp), %edi
    movl  %esp, %ebx
    movl  %edi, %eax
1:  testl %eax, %eax
    jz    2f
    decl  %eax
    pushl (%esi,%eax,4)
    jmp   1b
2:  movl  8(%ebp), %ecx
    calll *12(%ebp)
    movl  24(%ebp), %ecx
    movl  %esp, %edx
    subl  %ebx, %edx
    movl  %edx, (%ecx)
    xorl  %edx, %edx
    cmpl  16(%ebp), %esi
    jne   3f
    cmpl  20(%ebp), %edi
    jne   3f
    incl  %edx
3:  movl  %edx, 4(%ecx)
    leal  -12(%ebp), %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    retl
)");
#else
// x64: the object in RCX, three arguments in RDX, R8, R9 and the fourth
// above the 32 bytes of home space. The caller owns the stack, so the stack
// pointer must come back unchanged; RBX, RSI, RDI, R12-R15 and XMM6-XMM15
// are callee-saved here (RSI, RDI and the XMM registers are not on other
// x86-64 systems), so each gets a marker before the call that must survive.
asm(R"(
    .text
    .globl codec_host_call
codec_host_call:
    pushq   %rbp
    movq    %rsp, %rbp
    pushq   %rbx
    pushq   %rsi
    pushq   %rdi
    pushq   %r12
    pushq   %r13
    pushq   %r14
    pushq   %r15
    subq    $232, %rsp
    movdqu %xmm6, -224(%rbp)
    movdqu %xmm7, -208(%rbp)
    movdqu %xmm8, -192(%rbp)
    movdqu %xmm9, -176(%rbp)
    movdqu %xmm10, -160(%rbp)
    movdqu %xmm11, -144(%rbp)
    movdqu %xmm12, -128(%rbp)
    movdqu %xmm13, -112(%rbp)
    movdqu %xmm14, -96(%rbp)
    movdqu %xmm15, -80(%rbp)
    movq    %rdx, %r10
    movq    24(%r8), %rax
    movq    %rax, 32(%rsp)
    movq    (%r8), %rdx
    movq    16(%r8), %r9
    movq    8(%r8), %r8
    movabsq $0x5AFE00000000B001, %rbx
    movabsq $0x5AFE00000000B002, %rsi
    movabsq $0x5AFE00000000B003, %rdi
    movabsq $0x5AFE00000000B004, %r12
    movabsq $0x5AFE00000000B005, %r13
    movabsq $0x5AFE00000000B006, %r14
    movabsq $0x5AFE00000000B007, %r15
    movabsq $0x5AFE00000000C006, %r11
    movq    %r11, %xmm6
    movabsq $0x5AFE00000000C007, %r11
    movq    %r11, %xmm7
    movabsq $0x5AFE00000000C008, %r11
    movq    %r11, %xmm8
    movabsq $0x5AFE00000000C009, %r11
    movq    %r11, %xmm9
    movabsq $0x5AFE00000000C00A, %r11
    movq    %r11, %xmm10
    movabsq $0x5AFE00000000C00B, %r11
    movq    %r11, %xmm11
    movabsq $0x5AFE00000000C00C, %r11
    movq    %r11, %xmm12
    movabsq $0x5AFE00000000C00D, %r11
    movq    %r11, %xmm13
    movabsq $0x5AFE00000000C00E, %r11
    movq    %r11, %xmm14
    movabsq $0x5AFE00000000C00F, %r11
    movq    %r11, %xmm15
    callq   *%r10
    leaq    -288(%rbp), %rdx
    movq    %rsp, %rcx
    subq    %rdx, %rcx
    movq    48(%rbp), %rdx
    movl    %ecx, (%rdx)
    xorl    %ecx, %ecx
    movabsq $0x5AFE00000000B001, %r11
    cmpq    %r11, %rbx
    jne     3f
    movabsq $0x5AFE00000000B002, %r11
    cmpq    %r11, %rsi
    jne     3f
    movabsq $0x5AFE00000000B003, %r11
    cmpq    %r11, %rdi
    jne     3f
    movabsq $0x5AFE00000000B004, %r11
    cmpq    %r11, %r12
    jne     3f
    movabsq $0x5AFE00000000B005, %r11
    cmpq    %r11, %r13
    jne     3f
    movabsq $0x5AFE00000000B006, %r11
    cmpq    %r11, %r14
    jne     3f
    movabsq $0x5AFE00000000B007, %r11
    cmpq    %r11, %r15
    jne     3f
    movq    %xmm6, %r11
    movabsq $0x5AFE00000000C006, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm6, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm7, %r11
    movabsq $0x5AFE00000000C007, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm7, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm8, %r11
    movabsq $0x5AFE00000000C008, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm8, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm9, %r11
    movabsq $0x5AFE00000000C009, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm9, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm10, %r11
    movabsq $0x5AFE00000000C00A, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm10, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm11, %r11
    movabsq $0x5AFE00000000C00B, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm11, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm12, %r11
    movabsq $0x5AFE00000000C00C, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm12, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm13, %r11
    movabsq $0x5AFE00000000C00D, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm13, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm14, %r11
    movabsq $0x5AFE00000000C00E, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm14, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    movq    %xmm15, %r11
    movabsq $0x5AFE00000000C00F, %r10
    cmpq    %r10, %r11
    jne     3f
    pshufd  $0x4e, %xmm15, %xmm0
    movq    %xmm0, %r11
    testq   %r11, %r11
    jne     3f
    incl    %ecx
3:  movl    %ecx, 4(%rdx)
    movdqu -224(%rbp), %xmm6
    movdqu -208(%rbp), %xmm7
    movdqu -192(%rbp), %xmm8
    movdqu -176(%rbp), %xmm9
    movdqu -160(%rbp), %xmm10
    movdqu -144(%rbp), %xmm11
    movdqu -128(%rbp), %xmm12
    movdqu -112(%rbp), %xmm13
    movdqu -96(%rbp), %xmm14
    movdqu -80(%rbp), %xmm15
    leaq    -56(%rbp), %rsp
    popq    %r15
    popq    %r14
    popq    %r13
    popq    %r12
    popq    %rdi
    popq    %rsi
    popq    %rbx
    popq    %rbp
    retq
)");
#endif

int call_slot(_ICodec* codec, unsigned slot, const uintptr_t* args, int count) {
    const void* const* table = *reinterpret_cast<const void* const* const*>(codec);
    uintptr_t a[4] = {0, 0, 0, 0};
    for (int i = 0; i < count && i < 4; ++i) a[i] = args[i];
    CallCheck check = {-1, 0};
    const int rc = codec_host_call(codec, table[slot], a, count, &check);
    ++g_slotCalls;
    if (check.stackDelta != 0) {
        char text[80];
        snprintf(text, sizeof text, "slot %u: the stack pointer came back %d bytes off", slot,
                 static_cast<int>(check.stackDelta));
        fail("stack balance", text);
    }
    if (check.registersKept != 1) {
        char text[80];
        snprintf(text, sizeof text, "slot %u changed a callee-saved register", slot);
        fail("registers", text);
    }
    return rc;
}

template <class T>
uintptr_t arg(T value) {
    if constexpr (std::is_pointer<T>::value)
        return reinterpret_cast<uintptr_t>(value);
    else
        return static_cast<uintptr_t>(static_cast<uint32_t>(value));
}

int get_image_info(_ICodec* c, int version, const char* name, ImageInfo* info) {
    const uintptr_t a[] = {arg(version), arg(name), arg(info)};
    return call_slot(c, kGetImageInfo, a, 3);
}
int decode_image(_ICodec* c, int version, HostImage* target, const char* name, const DecodeRequest* req) {
    const uintptr_t a[] = {arg(version), arg(target), arg(name), arg(req)};
    return call_slot(c, kDecodeImage, a, 4);
}
int supports_format(_ICodec* c, unsigned flags) {
    const uintptr_t a[] = {arg(flags)};
    return call_slot(c, kSupportsFormat, a, 1);
}

// ---------------------------------------------------------------------------
// The host's own decode: where the rows and the colour table lie, and what
// each converter writes, by the plug-in's documented rules, in plain loops.

struct Counts {
    long files = 0, decodable = 0, infos = 0, decodes = 0, refusals = 0, pixels = 0, bytesCompared = 0;
} g_counts;

uint8_t gray(const uint8_t* entry) { return static_cast<uint8_t>((entry[2] + entry[1] + 2 * entry[0]) >> 2); }

// The file's header as the host documentation describes it: a 12-byte core
// header (16-bit width and height, 3-byte colour entries) or an info header
// of 40 bytes or more, read by its first 40.
struct FileHeader {
    bool ok = false;  // the file holds the two headers
    bool core = false;
    int64_t width = 0, height = 0;
    unsigned bitCount = 0;
    uint32_t compression = 0;
    uint64_t tableAt = 0, entrySize = 4, entries = 0;
};

FileHeader read_header(const uint8_t* file, size_t size) {
    FileHeader h;
    if (size < 26) return h;
    const uint32_t biSize = get32(file + 14);
    if (biSize == 12) {
        h.ok = true;
        h.core = true;
        h.width = get16(file + 18);
        h.height = get16(file + 20);
        h.bitCount = get16(file + 24);
        h.tableAt = 26;
        h.entrySize = 3;
        h.entries = h.bitCount <= 8 ? 1u << h.bitCount : 0;
        return h;
    }
    if (size < 54) return h;
    h.ok = true;
    h.width = static_cast<int32_t>(get32(file + 18));
    h.height = static_cast<int32_t>(get32(file + 22));
    h.bitCount = get16(file + 28);
    h.compression = get32(file + 30);
    const uint64_t clrUsed = get32(file + 46);
    const uint64_t header = biSize < 40 ? 40 : biSize;
    // Three masks follow a plain 40-byte header of a bit-field picture.
    h.tableAt = 14 + header + (header == 40 && h.compression == 3 ? 12 : 0);
    h.entries = clrUsed ? clrUsed : (h.bitCount <= 8 ? 1u << h.bitCount : 0);
    return h;
}

// Applies the decode to `out` (the surface as it was) and returns the result it must give.
int expected_decode(const uint8_t* file, size_t size, int32_t sw, int32_t sh, int32_t pitch, uint32_t format,
                    const DecodeRequest& req, uint8_t* out) {
    const FileHeader head = read_header(file, size);
    if (!head.ok || !(format & 0x10010)) return -1;
    const uint64_t offBits = get32(file + 10);
    const int64_t W = head.width, H = head.height;
    const unsigned bc = head.bitCount;
    if (head.compression != 0 && head.compression != 3) return -1;
    int64_t w = req.width ? req.width : W, h = req.height ? req.height : H;
    int64_t dx = req.destX, dy = req.destY, sx = req.srcX, sy = req.srcY;
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || dx + w > sw || dy + h > sh || sx + w > W || sy + h > H) return -1;
    if (format != SURFACE_ARGB32 && format != SURFACE_8BIT) return -1;
    if (!(bc == 8 || (bc == 24 && format == SURFACE_ARGB32))) return -1;
    const uint64_t bpp = bc / 8;
    const uint64_t stride = (static_cast<uint64_t>(W) * bpp + 3) & ~uint64_t{3};
    // The highest byte read: the end of the rectangle in its top picture row.
    const auto fits = [&](uint64_t rows) {
        return rows + static_cast<uint64_t>(H - 1 - sy) * stride + static_cast<uint64_t>(sx + w) * bpp <= size;
    };
    // Rows at bfOffBits past the table when they fit there; inside the table
    // (which ends there) always; before it, where a 40-byte header's table
    // would end (a core header's own table).
    const uint64_t table = head.tableAt;
    const uint64_t tableEnd = table + head.entrySize * head.entries;
    const uint64_t fallback = head.core ? tableEnd : 54 + (head.compression ? 12 : 0) + 4 * head.entries;
    uint64_t rows = fallback;
    uint64_t tableHeld = ~uint64_t{0};
    if (offBits >= tableEnd) {
        if (fits(offBits)) rows = offBits;
    } else if (offBits >= table) {
        rows = offBits;
        tableHeld = (offBits - table) / head.entrySize * head.entrySize;
    }
    if (!fits(rows)) return -1;
    const int64_t step = format == SURFACE_ARGB32 ? 4 * (pitch >> 2) : pitch;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* src = file + rows + static_cast<uint64_t>(H - 1 - (sy + y)) * stride + sx * bpp;
        uint8_t* dst = out + (dy + y) * step + dx * (format == SURFACE_ARGB32 ? 4 : 1);
        for (int64_t x = 0; x < w; ++x) {
            if (bc == 24) {
                dst[4 * x] = src[3 * x];
                dst[4 * x + 1] = src[3 * x + 1];
                dst[4 * x + 2] = src[3 * x + 2];
                dst[4 * x + 3] = 0xFF;
                continue;
            }
            // An index the file does not hold, or past bfOffBits inside the table, reads as black.
            const uint64_t inTable = head.entrySize * uint64_t{src[x]};
            const uint64_t at = table + inTable;
            const uint8_t g = inTable < tableHeld && at + head.entrySize <= size ? gray(file + at) : 0;
            if (format == SURFACE_ARGB32)
                dst[4 * x + 3] = g;
            else
                dst[x] = g;
        }
    }
    g_counts.pixels += static_cast<long>(w * h);
    return 0;
}

// One decode into a fresh surface, compared with the host's own.
void decode_case(_ICodec* codec, const char* name, const FileBytes& file, int32_t sw, int32_t sh, uint32_t format,
                 int32_t pitch, const DecodeRequest& req, const char* what) {
    Surface s(sw, sh, format, pitch);
    if (!s.pixels.base) {
        fail(what, "no memory for the surface");
        return;
    }
    uint8_t* expect = static_cast<uint8_t*>(malloc(s.pixels.size));
    memcpy(expect, s.pixels.data, s.pixels.size);
    const int want = expected_decode(file.bytes, file.size, sw, sh, pitch, format, req, expect);

    g_media.surface = &s;
    g_media.reset();
    const int got = decode_image(codec, 1, &s.image, name, &req);
    g_media.surface = nullptr;
    ++g_counts.decodes;
    if (got != 0) ++g_counts.refusals;

    char text[400];
    if (got != want) {
        snprintf(text, sizeof text, "%s: %s %s (%d,%d %dx%d from %d,%d): result %d, expected %d", name, what,
                 format == SURFACE_ARGB32 ? "argb" : "gray", req.destX, req.destY, req.width, req.height, req.srcX,
                 req.srcY, got, want);
        fail("DecodeImage", text);
    }
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < s.pixels.size; ++i)
        if (s.pixels.data[i] != expect[i] && wrong++ == 0) first = i;
    g_counts.bytesCompared += static_cast<long>(s.pixels.size);
    if (wrong) {
        snprintf(text, sizeof text, "%s: %s %s: %lu bytes differ, the first at %lu", name, what,
                 format == SURFACE_ARGB32 ? "argb" : "gray", static_cast<unsigned long>(wrong),
                 static_cast<unsigned long>(first));
        fail("DecodeImage pixels", text);
    }
    CHECK(s.pixels.slack_untouched(), "nothing is written before the surface");
    CHECK(g_media.outstanding == 0, "every file, view and lock is released");
    CHECK(g_frees == 0, "the codec frees nothing");
    // Open, map, lock; released in the order unlock, unmap, close.
    const char* trace = g_media.trace();
    CHECK(strcmp(trace, "") == 0 || strcmp(trace, "OMUC") == 0 || strcmp(trace, "OMLKUC") == 0,
          "the file and the surface are taken and released in order");
    CHECK(got != 0 || strcmp(trace, "OMLKUC") == 0, "a decode opens, maps, locks, unlocks, unmaps, closes");
    free(expect);
}

// The rectangles: the whole picture, a strip along each edge, each corner,
// at the surface's origin and moved in, clipped at a negative destination,
// and the overhangs that are refused.
void decode_file(_ICodec* codec, const char* name, const FileBytes& file, bool fullSet) {
    const FileHeader head = read_header(file.bytes, file.size);
    const int64_t W = head.width, H = head.height;
    const int64_t absH = H < 0 ? -H : H;
    const bool sane = W > 0 && absH > 0 && W <= (1 << 14) && absH <= (1 << 17) && W * absH <= (1 << 22);
    const int32_t pw = sane ? static_cast<int32_t>(W) : 8, ph = sane ? static_cast<int32_t>(absH) : 8;
    const int32_t a = pw / 3 > 0 ? pw / 3 : 1, b = ph / 3 > 0 ? ph / 3 : 1;
    const int32_t sw = pw + 3, sh = ph + 2;  // room to move a rectangle in

    struct Case {
        const char* what;
        DecodeRequest req;
    };
    const Case cases[] = {
        {"whole", {0, 0, 0, 0, 0, 0}},
        {"whole moved in", {3, 2, pw, ph, 0, 0}},
        {"left edge", {0, b, a, b, 0, b}},
        {"right edge", {pw - a + 3, b + 2, a, b, pw - a, b}},
        {"top edge", {a, 0, a, b, a, 0}},
        {"bottom edge", {a + 3, ph - b + 2, a, b, a, ph - b}},
        {"top left", {0, 0, a, b, 0, 0}},
        {"top right", {pw - a, 0, a, b, pw - a, 0}},
        {"bottom left", {3, ph - b + 2, a, b, 0, ph - b}},
        {"bottom right", {pw - a + 3, ph - b + 2, a, b, pw - a, ph - b}},
        {"last pixel", {sw - 1, sh - 1, 1, 1, pw - 1, 0}},
        {"clipped at a negative destination", {-2, -1, 0, 0, 0, 0}},
        {"past the right edge", {0, 0, a + 1, b, pw - a, 0}},
        {"past the bottom edge", {0, 0, a, b + 1, 0, ph - b}},
        {"negative source", {0, 0, a, b, -1, 0}},
        {"past the surface", {sw - a + 1, 0, a, b, 0, 0}},
    };
    // Room between the rows; every other 32-bit surface has a pitch that is
    // no whole number of pixels, whose rows start at the pitch rounded down.
    const uint32_t formats[] = {SURFACE_ARGB32, SURFACE_8BIT};
    for (uint32_t format : formats)
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            const int32_t pitch = format == SURFACE_ARGB32 ? sw * 4 + (i % 2 ? 6 : 8) : sw + 5;
            decode_case(codec, name, file, sw, sh, format, pitch, cases[i].req, cases[i].what);
            if (!fullSet) break;
        }
}

void info_file(_ICodec* codec, const char* name, const FileBytes& file) {
    ImageInfo info = {0xDEADBEEF, 1, 2, 3};
    g_media.reset();
    const int rc = get_image_info(codec, 1, name, &info);
    ++g_counts.infos;
    char text[300];
    const FileHeader head = read_header(file.bytes, file.size);
    if (head.ok) {
        const bool same = rc == 0 && info.kind == KIND_IMAGE && info.width == static_cast<int32_t>(head.width) &&
                          info.height == static_cast<int32_t>(head.height) && info.bitCount == head.bitCount;
        if (!same) {
            snprintf(text, sizeof text, "%s: result %d, kind %#x %dx%d %u bits", name, rc, info.kind, info.width,
                     info.height, info.bitCount);
            fail("GetImageInfo", text);
        }
    } else {
        snprintf(text, sizeof text, "%s: result %d for a file of %lu bytes", name, rc,
                 static_cast<unsigned long>(file.size));
        if (rc != -1 || info.kind != 0xDEADBEEF) fail("GetImageInfo of a short file", text);
    }
    CHECK(g_media.outstanding == 0, "GetImageInfo releases what it opened");
    // The same call as the compiler makes it, through the declared interface.
    ImageInfo again = {0xDEADBEEF, 1, 2, 3};
    const int rc2 = codec->GetImageInfo(1, name, &again);
    CHECK(rc2 == rc && (rc != 0 || memcmp(&again, &info, sizeof info) == 0),
          "GetImageInfo gives the same through the interface");
}

// ---------------------------------------------------------------------------
// Calls that refuse, the flags, the reserved slots.

void check_contract(_ICodec* codec, const char* sample) {
    struct FlagCase {
        unsigned flags;
        int want;
    };
    const FlagCase flags[] = {{0x40, 1}, {0x100000, 1}, {0x100040, 1}, {0xFFFFFFFFu, 1},
                              {0x10000, 0}, {0x10, 0},     {0, 0},        {0xFFEFFFBFu, 0}};
    for (const FlagCase& f : flags) {
        CHECK(supports_format(codec, f.flags) == f.want, "SupportsFormat through the slot");
        CHECK(codec->SupportsFormat(f.flags) == f.want, "SupportsFormat through the interface");
    }
    const uintptr_t one[] = {0x12345678};
    CHECK(call_slot(codec, kReserved1, one, 1) == 0, "slot 1 answers 0");
    CHECK(call_slot(codec, kReserved2, nullptr, 0) == 0, "slot 2 answers 0");
    CHECK(call_slot(codec, kReserved3, nullptr, 0) == 0, "slot 3 answers 0");

    ImageInfo info = {7, 7, 7, 7};
    g_media.reset();
    CHECK(get_image_info(codec, 0, sample, &info) == -1, "GetImageInfo version 0");
    CHECK(get_image_info(codec, 2, sample, &info) == -1, "GetImageInfo version 2");
    CHECK(get_image_info(codec, 1, sample, nullptr) == -1, "GetImageInfo without a record");
    CHECK(get_image_info(codec, 1, nullptr, &info) == -1, "GetImageInfo without a name");
    CHECK(get_image_info(codec, 1, "picture.bmp.txt", &info) == -1, "GetImageInfo of another extension");
    CHECK(g_media.eventCount == 0, "refused before the file is opened");
    CHECK(get_image_info(codec, 1, "no such file.bmp", &info) == -1, "GetImageInfo of a missing file");
    CHECK(info.kind == 7 && info.width == 7, "a refused GetImageInfo leaves the record");

    Surface s(64, 64, SURFACE_ARGB32, 256);
    DecodeRequest whole = {0, 0, 0, 0, 0, 0};
    g_media.surface = &s;
    g_media.reset();
    CHECK(decode_image(codec, 2, &s.image, sample, &whole) == -1, "DecodeImage version 2");
    CHECK(decode_image(codec, 1, nullptr, sample, &whole) == -1, "DecodeImage without a target");
    CHECK(decode_image(codec, 1, &s.image, sample, nullptr) == -1, "DecodeImage without a request");
    CHECK(decode_image(codec, 1, &s.image, "sample.BMPX", &whole) == -1, "DecodeImage of another extension");
    s.image.kind = 0x20000;
    CHECK(decode_image(codec, 1, &s.image, sample, &whole) == -1, "DecodeImage of a target that is no image");
    s.image.kind = KIND_IMAGE;
    s.format.surfaceFormat = 0x20;
    CHECK(decode_image(codec, 1, &s.image, sample, &whole) == -1, "DecodeImage into an unknown format");
    CHECK(g_media.eventCount == 0, "refused before the file is opened");

    // Both format bits: passes the first test, refused by the converters after the lock.
    s.format.surfaceFormat = 0x10010;
    CHECK(decode_image(codec, 1, &s.image, sample, &whole) == -1, "DecodeImage into format 0x10010");
    int locks = 0, unlocks = 0;
    for (int i = 0; i < g_media.eventCount && i < 32; ++i) {
        locks += g_media.events[i] == Op::Lock;
        unlocks += g_media.events[i] == Op::Unlock;
    }
    CHECK(locks == 1 && unlocks == 1, "format 0x10010 is locked and unlocked");

    // The host's own code from Lock comes back unchanged, without an Unlock.
    s.format.surfaceFormat = SURFACE_ARGB32;
    g_media.lockFault = 7;
    g_media.reset();
    CHECK(decode_image(codec, 1, &s.image, sample, &whole) == 7, "Lock's code is the result");
    g_media.lockFault = 0;
    bool unlocked = false;
    for (int i = 0; i < g_media.eventCount && i < 32; ++i) unlocked |= g_media.events[i] == Op::Unlock;
    CHECK(!unlocked, "a failed Lock is not unlocked");
    CHECK(g_media.outstanding == 0, "a failed Lock leaves nothing open");
    g_media.surface = nullptr;
}

// ---------------------------------------------------------------------------
// Binding: the attach lock, the region with the root, the load.

_ICodec* bind(const char* plugin, HMODULE* module) {
    HANDLE lock = CreateMutexA(nullptr, FALSE, kAttachLockName);
    if (!lock) return nullptr;
    const DWORD waited = WaitForSingleObject(lock, 30000);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        fail("attach", "the attach lock was not given within 30 s");
        CloseHandle(lock);
        return nullptr;
    }
    _ICodec* codec = nullptr;
    HANDLE region = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(RendezvousRecord),
                                       kRegionName);
    if (region && GetLastError() != ERROR_ALREADY_EXISTS) {
        auto* record = static_cast<RendezvousRecord*>(MapViewOfFile(region, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (record) {
            for (int i = 0; i < 20; ++i) record->host[i] = static_cast<uint8_t>(0xC0 + i);
            record->root = &g_root;
            record->codec = nullptr;
            *module = LoadLibraryA(plugin);
            codec = record->codec;
            bool hostBytes = true;
            for (int i = 0; i < 20; ++i) hostBytes &= record->host[i] == 0xC0 + i;
            CHECK(hostBytes, "the plug-in leaves the host's bytes of the record");
            CHECK(record->root == &g_root, "the plug-in leaves the root");
            UnmapViewOfFile(record);
        }
    } else {
        fail("attach", "the rendezvous region exists already or cannot be made");
    }
    if (region) CloseHandle(region);
    ReleaseMutex(lock);
    CloseHandle(lock);
    return codec;
}

void check_layout() {
    // The contract's offsets, in the object the plug-in gets.
    const size_t fileAt = base_offset<_IHostFile, Media>();
    const size_t surfaceAt = base_offset<_IHostSurface, Media>();
    CHECK((base_offset<_IHostMedia, Media>() == 0), "the media service is the object's start");
    CHECK(fileAt == kFileAt, "_IHostFile at the contract's offset");
    CHECK(surfaceAt == kSurfaceAt, "_IHostSurface at the contract's offset");
    // The pitfall: with the gap as a plain base the surface follows the file interface at once.
    const size_t misplaced = base_offset<_IHostSurface, MisplacedMedia>();
    CHECK(misplaced == kFileAt + sizeof(void*), "a plain gap base moves behind the interfaces");
    printf("media object: _IHostFile at %lu, _IHostSurface at %lu (with a plain gap base: %lu)\n",
           static_cast<unsigned long>(fileAt), static_cast<unsigned long>(surfaceAt),
           static_cast<unsigned long>(misplaced));
}

// ---------------------------------------------------------------------------
// Timing: whole-picture decodes of a 2048 x 1536 picture, 24 bits into the
// 32-bit surface and 8 bits into the 8-bit one, the median of 15 after one
// warm-up; scripts/abi-timing.sh sets the two plug-in builds side by side.

double now_ms() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

int by_time(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// A bottom-up picture of pseudo-random pixels (and a gray table for 8 bits), in memory.
void make_timed_file(int32_t w, int32_t h, uint16_t bitCount) {
    const uint32_t table = bitCount == 8 ? 1024 : 0;
    const uint32_t stride = (static_cast<uint32_t>(w) * bitCount / 8 + 3) & ~3u;
    const size_t size = 54 + table + static_cast<size_t>(stride) * h;
    g_timedBytes.release();
    g_timedBytes.make(size);
    uint8_t* f = g_timedBytes.data;
    memset(f, 0, 54 + table);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, 54 + table);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bitCount);
    for (uint32_t i = 0; i < table / 4; ++i) f[54 + 4 * i] = f[55 + 4 * i] = f[56 + 4 * i] = static_cast<uint8_t>(i);
    uint32_t x = 12345;
    for (size_t i = 54 + table; i < size; ++i) f[i] = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
}

double time_decode(_ICodec* codec, uint16_t bitCount, uint32_t format) {
    const int32_t w = 2048, h = 1536;
    make_timed_file(w, h, bitCount);
    g_timedName = "timed.bmp";
    Surface s(w, h, format, format == SURFACE_ARGB32 ? w * 4 : w);
    const DecodeRequest whole = {0, 0, 0, 0, 0, 0};
    double t[16];
    for (int i = 0; i < 16; ++i) {
        g_media.surface = &s;
        g_media.reset();
        const double start = now_ms();
        const int rc = decode_image(codec, 1, &s.image, g_timedName, &whole);
        t[i] = now_ms() - start;
        CHECK(rc == 0, "the timed picture decodes");
    }
    g_media.surface = nullptr;
    g_timedName = nullptr;
    qsort(t + 1, 15, sizeof(double), by_time);
    return t[8];
}

int time_plugin(const char* plugin) {
    HMODULE module = nullptr;
    _ICodec* codec = bind(plugin, &module);
    if (!module || !codec) {
        printf("FAIL attach: %s did not load or published no codec\n", plugin);
        return 1;
    }
    printf("decode 24->argb 2048x1536 %.3f\n", time_decode(codec, 24, SURFACE_ARGB32));
    printf("decode 8->gray 2048x1536 %.3f\n", time_decode(codec, 8, SURFACE_8BIT));
    FreeLibrary(module);
    return g_failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "time") == 0) return time_plugin(argv[2]);
    if (argc < 3) {
        printf("usage: codec_host PLUGIN DIR... | codec_host time PLUGIN\n");
        return 2;
    }
    check_layout();
    if (GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES) {
        printf("FAIL attach: no plug-in at %s\n", argv[1]);
        return 1;
    }
    HMODULE module = nullptr;
    _ICodec* codec = bind(argv[1], &module);
    if (!module || !codec) {
        printf("FAIL attach: %s did not load or published no codec (error %lu)\n", argv[1],
               static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    CHECK(g_root.queries == 4, "four services are asked for");
    for (int i = 0; i < 4 && i < g_root.queries; ++i)
        CHECK(memcmp(&g_root.asked[i], &kServices[i], sizeof(HostGuid)) == 0, "the services in their order");

    bmp_files::Names files;
    for (int i = 2; i < argc; ++i) bmp_files::collect(argv[i], files);
    CHECK(files.count > 0, "there are files to decode");
    const char* sample = nullptr;
    for (int i = 0; i < files.count; ++i) {
        FileBytes file;
        if (!file.read(files.items[i])) {
            fail("read", files.items[i]);
            continue;
        }
        ++g_counts.files;
        info_file(codec, files.items[i], file);
        // The depths the plug-in decodes get every rectangle; the others one refused whole picture.
        const unsigned bc = read_header(file.bytes, file.size).bitCount;
        const bool decodable = bc == 8 || bc == 24;
        decode_file(codec, files.items[i], file, decodable);
        g_counts.decodable += decodable;
        if (decodable && !sample) sample = files.items[i];
    }
    if (sample) check_contract(codec, sample);

    const int before = g_failures;
    CHECK(FreeLibrary(module), "the plug-in unloads");
    CHECK(g_failures == before, "nothing is called while the plug-in unloads");

    // Loaded again in the same process, it binds afresh and decodes.
    g_root.queries = 0;
    module = nullptr;
    codec = bind(argv[1], &module);
    CHECK(module && codec, "the plug-in loads a second time");
    CHECK(g_root.queries == 4, "the second load asks for the four services again");
    if (module && codec && sample) {
        FileBytes file;
        if (file.read(sample)) decode_file(codec, sample, file, false);
    }
    if (module) CHECK(FreeLibrary(module), "the plug-in unloads a second time");

    printf("%s: %ld files (%ld of 8 or 24 bits), %ld GetImageInfo, %ld DecodeImage (%ld refused), %ld pixels "
           "decoded, %ld surface bytes compared, %ld slot calls%s\n",
           argv[1], g_counts.files, g_counts.decodable, g_counts.infos, g_counts.decodes, g_counts.refusals,
           g_counts.pixels, g_counts.bytesCompared, g_slotCalls,
           " with the stack pointer and the callee-saved registers checked");
    printf("%s\n", g_failures ? "FAILED" : "all checks held");
    return g_failures ? 1 : 0;
}
