#pragma once
// The reference host: loads the plug-in by path under the attach lock and
// serves memory, files and surfaces to it. What dibtool, benchmarks and
// other programs use; the test double that counts the calls and can be told
// to fail is built on it (test_host.h). Its services may be called from
// several threads at once, as decodes into different surfaces may run at the
// same time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host_abi.h"
#include "host_platform.h"

namespace refhost {

// Bytes whose last one abuts a no-access page, with another before the first
// page: reading or writing past either end faults. The bytes start as zeros.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t bytes);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    std::uint8_t* data() { return m_data; }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Bytes between the front guard and data(), filled with a known value.
    bool slack_untouched() const;

private:
    void* m_base = nullptr;
    std::size_t m_total = 0;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// A host image with pixels in guarded memory: width x height pixels of 4 bytes
// (when the format has bit 0x10) or 1 byte, rows pitch bytes apart; every
// pixel starts as zeros.
class Surface {
public:
    Surface(std::int32_t width, std::int32_t height, std::uint32_t surfaceFormat, std::int32_t pitch = 0,
            std::uint32_t kind = KIND_IMAGE);
    HostImage* image() { return &m_record.image; }
    std::int32_t width() const { return m_record.lock.width; }
    std::int32_t height() const { return m_record.lock.height; }
    std::int32_t pitch() const { return m_record.lock.pitch; }
    std::size_t bytes_per_pixel() const { return m_bpp; }
    std::uint8_t* bits() { return m_pixels->data(); }
    const std::uint8_t* bits() const { return m_pixels->data(); }
    std::size_t byte_size() const { return m_pixels->size(); }
    void fill(std::uint8_t value);
    std::uint64_t hash() const;  // of every byte the surface owns
    bool slack_untouched() const { return m_pixels->slack_untouched(); }
    // The lock record handed out by the host, found from the image.
    struct Record {
        HostImage image;
        HostImageFormat format;
        SurfaceLock lock;
    };
    static Record* record_of(HostImage* image) { return reinterpret_cast<Record*>(image); }

private:
    Record m_record{};
    std::size_t m_bpp;
    std::unique_ptr<GuardedBuffer> m_pixels;
};

// The host's service calls.
enum class Op : int { Query, Alloc, Free, Open, Map, Unmap, Close, Lock, Unlock, Count_ };

class Host;

class HostRoot final : public _IHost {
public:
    explicit HostRoot(Host& h) : m_host(h) {}
    int BMPK_CALL Reserved0() override { return 0; }
    int BMPK_CALL Reserved1() override { return 0; }
    int BMPK_CALL QueryService(HostGuid id, void** service) override;

private:
    Host& m_host;
};

class HostMemory final : public _IHostMemory {
public:
    explicit HostMemory(Host& h) : m_host(h) {}
    int BMPK_CALL Reserved0() override { return 0; }
    void* BMPK_CALL Alloc(std::uint32_t bytes) override;
    int BMPK_CALL Free(void* block) override;

private:
    Host& m_host;
};

struct MediaGap {
    void* words[_IHostMedia::kGapWords] = {};
};

class HostMedia final : public _IHostMedia, public _IHostFile, private MediaGap, public _IHostSurface {
public:
    explicit HostMedia(Host& h);
    ~HostMedia();
    int BMPK_CALL Reserved0() override { return 0; }  // shared by the three tables
    // _IHostFile
    int BMPK_CALL Open(std::uint32_t* handle, const char* name, int mode) override;
    int BMPK_CALL Reserved2() override { return 0; }
    int BMPK_CALL Map(std::uint32_t handle, MappedView** view, std::uint32_t offset, std::uint32_t length) override;
    int BMPK_CALL Unmap(std::uint32_t handle, MappedView* view) override;
    int BMPK_CALL Reserved5() override { return 0; }
    int BMPK_CALL Reserved6() override { return 0; }
    int BMPK_CALL Close(std::uint32_t handle) override;
    // _IHostSurface
    int BMPK_CALL Reserved1() override { return 0; }
    int BMPK_CALL Lock(HostImage* image, SurfaceLock** lock, int a, int b) override;
    int BMPK_CALL Unlock(SurfaceLock* lock) override;

    // Where the sub-objects really are in this object.
    std::ptrdiff_t file_offset() const;
    std::ptrdiff_t surface_offset() const;

private:
    friend class Host;
    struct MemoryFile {
        std::string name;
        std::unique_ptr<GuardedBuffer> bytes;
    };
    struct Slot {
        bool used = false;
        bool mapped = false;
        const MemoryFile* memory = nullptr;
        platform::FileMap file;
        MappedView view{};
    };
    Host& m_host;
    std::array<Slot, 16> m_slots{};
    std::vector<MemoryFile> m_memoryFiles;
};

// How an attach ended.
enum class AttachStatus { Attached, Busy, LockFailed, RegionInUse, NoRegion, NotLoaded, NoCodec };
const char* describe(AttachStatus status);

// How long a host waits for another program's attach to end.
constexpr std::uint32_t kDefaultAttachTimeoutMs = 5000;

class Host {
public:
    Host();
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The way to load the plug-in when other programs may be doing the same:
    // under the machine-wide attach lock, create the region, load the
    // plug-in, take the codec and remove the region; then let go. Waits at
    // most the attach timeout for another program's attach (Busy after it).
    AttachStatus attach(const std::string& path);
    void set_attach_timeout(std::uint32_t ms) { m_timeoutMs = ms; }

    // The steps one by one, for tests that look at the region. create_region
    // takes the attach lock and holds it until destroy_region; load takes it
    // for the load alone when it is not held. False: last_status() says why.
    bool create_region();
    void destroy_region();
    RendezvousRecord* record() { return static_cast<RendezvousRecord*>(m_region.view); }
    int region_foreign_users() { return platform::region_foreign_users(m_region); }
    bool load(const std::string& path);  // true when it loaded and published a codec
    AttachStatus last_status() const { return m_last; }
    bool holds_attach_lock() const { return m_lockHeld; }

    bool loaded() const { return m_module != nullptr; }
    void unload();
    // The codec the plug-in published when it was loaded, until unload.
    _ICodec* codec() { return m_codec; }

    // Services.
    _IHost* root() { return &m_root; }
    HostMedia& media() { return *m_media; }
    HostMemory& memory() { return m_memory; }
    // Files served from memory under a name, ahead of the file system. The
    // bytes end at a guard page.
    void add_memory_file(const std::string& name, const std::uint8_t* data, std::size_t size);
    void clear_memory_files();
    // Open views, open handles and held locks: all 0 between calls.
    int outstanding() const;

protected:
    // What a test double sees of the service calls (test_host.h). called()
    // runs under the host's lock at every call before it acts; Open, Map and
    // Lock then fail with what failure() answers when it is not 0.
    // QueryService runs before_query() first and unguarded (it may look at
    // the host), queried() under the lock, and refuses a withheld service.
    virtual void called(Op, std::int64_t /*a*/, std::int64_t /*b*/) {}
    virtual int failure(Op) { return 0; }
    virtual void before_query() {}
    virtual void queried(const HostGuid&) {}
    virtual bool withheld(std::size_t /*order*/) const { return false; }

    // Held by every service call and every look at what they recorded.
    mutable std::mutex m_mutex;

private:
    friend class HostRoot;
    friend class HostMemory;
    friend class HostMedia;

    AttachStatus take_lock();
    void release_lock();

    platform::Region m_region;
    platform::AttachLock m_lock;
    bool m_lockHeld = false;
    std::uint32_t m_timeoutMs = kDefaultAttachTimeoutMs;
    AttachStatus m_last = AttachStatus::Attached;
    void* m_module = nullptr;
    _ICodec* m_codec = nullptr;
    HostRoot m_root{*this};
    HostMemory m_memory{*this};
    std::unique_ptr<HostMedia> m_media;
    int m_locksHeld = 0;
};

// File name of the plug-in on this platform.
const char* plugin_file_name();

}  // namespace refhost
