#pragma once
// The contract between the decoder plug-in and its host: the rendezvous
// record, the host's interfaces and records, and the codec object. Byte
// offsets and slot numbers here are binding for both sides; the checks below
// pin them for the 32-bit and the 64-bit build.
//
// Interfaces declare only ordinary virtual functions (no virtual destructor,
// no overloads, nothing returned by value but scalars and pointers) so that a
// host built with another compiler sees the same slots.
#include <cstddef>
#include <cstdint>

#include "abi_platform.h"

class _IHost;
class _ICodec;

constexpr bool kAbi32 = sizeof(void*) == 4;
constexpr std::size_t abi_offset(std::size_t at32, std::size_t at64) { return kAbi32 ? at32 : at64; }

constexpr char kRendezvousName[] = "_pbydd_kjhkex_fgokzn_26";
// Hosts hold this machine-wide lock (a named mutex on Windows, an advisory
// lock on a file beside the region elsewhere) from creating the region until
// they have read the codec and removed the region again, so that no two hosts
// ever share the one name. The plug-in never takes it.
constexpr char kAttachLockName[] = "_pbydd_kjhkex_fgokzn_26.lock";

// At the start of the rendezvous region.
struct RendezvousRecord {
    std::uint8_t host[20];  // the host's own bytes; never touched by the plug-in
    _IHost* root;           // written by the host before loading
    _ICodec* codec;         // written by the plug-in during attach
};
static_assert(offsetof(RendezvousRecord, root) == abi_offset(20, 24), "RendezvousRecord.root");
static_assert(offsetof(RendezvousRecord, codec) == abi_offset(24, 32), "RendezvousRecord.codec");
static_assert(sizeof(RendezvousRecord) == abi_offset(28, 40), "RendezvousRecord size");

// A 16-byte identifier in the usual in-memory layout.
struct HostGuid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
static_assert(sizeof(HostGuid) == 16, "HostGuid size");

constexpr bool operator==(const HostGuid& a, const HostGuid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i]) return false;
    return true;
}

// The four services, in the order the plug-in asks for them.
constexpr HostGuid kServiceMemory{0x2E57E0D5, 0xBB76, 0x418B, {0x92, 0x22, 0x5F, 0x50, 0xDC, 0xFD, 0xD9, 0x5F}};
constexpr HostGuid kServiceSecond{0x2988C9AA, 0x13B3, 0x471F, {0x89, 0x8F, 0x9C, 0xC8, 0x1F, 0x5E, 0xC2, 0xE1}};
constexpr HostGuid kServiceThird{0xE9F8CFDE, 0xB053, 0x46B7, {0x9F, 0x83, 0x34, 0xFF, 0x3C, 0x98, 0x6E, 0xA9}};
constexpr HostGuid kServiceMedia{0x914FBFA8, 0x053F, 0x438B, {0x92, 0x3D, 0xAE, 0x5C, 0xA1, 0x41, 0x47, 0x3C}};
constexpr HostGuid kServiceOrder[4] = {kServiceMemory, kServiceSecond, kServiceThird, kServiceMedia};

// Filled by the host's Lock.
struct SurfaceLock {
    std::uint8_t* bits;     // first pixel of row 0
    std::int32_t width;     // pixels
    std::int32_t height;    // rows
    std::int32_t reserved;  // the host's
    std::int32_t pitch;     // bytes from one row to the next
};
static_assert(offsetof(SurfaceLock, bits) == 0, "SurfaceLock.bits");
static_assert(offsetof(SurfaceLock, width) == abi_offset(4, 8), "SurfaceLock.width");
static_assert(offsetof(SurfaceLock, height) == abi_offset(8, 12), "SurfaceLock.height");
static_assert(offsetof(SurfaceLock, pitch) == abi_offset(16, 20), "SurfaceLock.pitch");

constexpr std::uint32_t KIND_IMAGE = 0x10000;
constexpr std::uint32_t SURFACE_ARGB32 = 0x10;
constexpr std::uint32_t SURFACE_8BIT = 0x10000;

struct HostImageFormat {
    std::uint8_t host[100];  // the host's
    std::uint32_t surfaceFormat;
};
static_assert(offsetof(HostImageFormat, surfaceFormat) == 100, "HostImageFormat.surfaceFormat");

struct HostImage {
    std::uint32_t kind;
    HostImageFormat* format;
};
static_assert(offsetof(HostImage, kind) == 0, "HostImage.kind");
static_assert(offsetof(HostImage, format) == abi_offset(4, 8), "HostImage.format");

struct ImageInfo {
    std::uint32_t kind;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t bitCount;
};
static_assert(offsetof(ImageInfo, width) == 4 && offsetof(ImageInfo, height) == 8 &&
                  offsetof(ImageInfo, bitCount) == 12 && sizeof(ImageInfo) == 16,
              "ImageInfo layout");

struct DecodeRequest {
    std::int32_t destX;
    std::int32_t destY;
    std::int32_t width;   // 0: the picture's width
    std::int32_t height;  // 0: the picture's height
    std::int32_t srcX;
    std::int32_t srcY;    // counted from the picture's top row
};
static_assert(offsetof(DecodeRequest, destY) == 4 && offsetof(DecodeRequest, width) == 8 &&
                  offsetof(DecodeRequest, height) == 12 && offsetof(DecodeRequest, srcX) == 16 &&
                  offsetof(DecodeRequest, srcY) == 20 && sizeof(DecodeRequest) == 24,
              "DecodeRequest layout");

// ---- Host interfaces ---------------------------------------------------------
// Slots the plug-in never calls carry Reserved names; the host defines them.

class _IHost {
public:
    virtual int BMPK_CALL Reserved0() = 0;
    virtual int BMPK_CALL Reserved1() = 0;
    virtual int BMPK_CALL QueryService(HostGuid id, void** service) = 0;  // slot 2

protected:
    ~_IHost() = default;
};
constexpr std::size_t kHostQueryServiceSlot = 2;

class _IHostMemory {
public:
    virtual int BMPK_CALL Reserved0() = 0;
    virtual void* BMPK_CALL Alloc(std::uint32_t bytes) = 0;  // slot 1, the host's own use
    virtual int BMPK_CALL Free(void* block) = 0;             // slot 2

protected:
    ~_IHostMemory() = default;
};

class _IHostFile {
public:
    virtual int BMPK_CALL Reserved0() = 0;
    virtual int BMPK_CALL Open(std::uint32_t* handle, const char* name, int mode) = 0;  // slot 1
    virtual int BMPK_CALL Reserved2() = 0;
    virtual int BMPK_CALL Map(std::uint32_t handle, MappedView** view, std::uint32_t offset,
                              std::uint32_t length) = 0;                              // slot 3
    virtual int BMPK_CALL Unmap(std::uint32_t handle, MappedView* view) = 0;           // slot 4
    virtual int BMPK_CALL Reserved5() = 0;
    virtual int BMPK_CALL Reserved6() = 0;
    virtual int BMPK_CALL Close(std::uint32_t handle) = 0;                             // slot 7

protected:
    ~_IHostFile() = default;
};

class _IHostSurface {
public:
    virtual int BMPK_CALL Reserved0() = 0;
    virtual int BMPK_CALL Reserved1() = 0;
    virtual int BMPK_CALL Reserved2() = 0;
    virtual int BMPK_CALL Lock(HostImage* image, SurfaceLock** lock, int a, int b) = 0;  // slot 3
    virtual int BMPK_CALL Unlock(SurfaceLock* lock) = 0;                                // slot 4

protected:
    ~_IHostSurface() = default;
};
// The two constants the plug-in passes to Lock; what they mean is the host's business.
constexpr int kLockArgA = 0;
constexpr int kLockArgB = 2;

// The media service: an object of the host's whose file and surface
// interfaces live at fixed byte offsets inside it. The head below is the
// object's first virtual-table pointer and nine words of the host's own; a
// host puts _IHostFile right after it, five more words, then _IHostSurface.
class _IHostMedia {
public:
    static constexpr std::size_t kFileOffset = 10 * sizeof(void*);
    static constexpr std::size_t kSurfaceOffset = 16 * sizeof(void*);
    static constexpr std::size_t kGapWords = (kSurfaceOffset - kFileOffset - sizeof(void*)) / sizeof(void*);

    virtual int BMPK_CALL Reserved0() = 0;

    _IHostFile* File() { return reinterpret_cast<_IHostFile*>(reinterpret_cast<char*>(this) + kFileOffset); }
    _IHostSurface* Surface() {
        return reinterpret_cast<_IHostSurface*>(reinterpret_cast<char*>(this) + kSurfaceOffset);
    }

protected:
    ~_IHostMedia() = default;
    void* m_hostWords[9] = {};
};
static_assert(_IHostMedia::kFileOffset == abi_offset(40, 80), "_IHostMedia file sub-object");
static_assert(_IHostMedia::kSurfaceOffset == abi_offset(64, 128), "_IHostMedia surface sub-object");
static_assert(sizeof(_IHostMedia) == _IHostMedia::kFileOffset, "_IHostMedia head ends where _IHostFile starts");
static_assert(sizeof(_IHostFile) == sizeof(void*) && sizeof(_IHostSurface) == sizeof(void*), "one vptr each");

// ---- The codec object ----------------------------------------------------------

class _ICodec {
public:
    // Slot 0 stands for the deleting destructor: ends the object and, with bit
    // 0 of flags set, frees its storage; returns the object's address.
    virtual void* BMPK_CALL DeletingDestructor(unsigned flags) = 0;
    virtual int BMPK_CALL Reserved1(std::uint32_t ignored) = 0;
    virtual int BMPK_CALL Reserved2() = 0;
    virtual int BMPK_CALL Reserved3() = 0;
    virtual int BMPK_CALL GetImageInfo(int version, const char* name, ImageInfo* info) = 0;
    virtual int BMPK_CALL DecodeImage(int version, HostImage* target, const char* name,
                                      const DecodeRequest* request) = 0;
    virtual int BMPK_CALL SupportsFormat(unsigned flags) = 0;

protected:
    ~_ICodec() = default;
};
static_assert(sizeof(_ICodec) == sizeof(void*), "_ICodec is its vptr alone");

// SupportsFormat answers 1 when the flags have either of these bits (0x40, 0x100000).
constexpr unsigned kSupportedFormatFlags = 0x100040u;

// Slot numbers, for tests that call through the table by hand.
enum class CodecSlot : unsigned {
    DeletingDestructor = 0,
    Reserved1 = 1,
    Reserved2 = 2,
    Reserved3 = 3,
    GetImageInfo = 4,
    DecodeImage = 5,
    SupportsFormat = 6,
};
