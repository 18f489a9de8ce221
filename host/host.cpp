/*
 * Acts as the host the plug-in runs against, with every byte it hands over placed so that a stray
 * access faults. GuardedBuffer puts data flush against a no-access page and fills the slack in
 * front of it with a pattern that is checked later. Surface lays a lock record over such a buffer.
 * HostMedia serves disk or in-memory files through slot handles and counts surface locks, and
 * HostRoot hands out these services, all under the host's mutex. Host takes a process gate and a
 * machine-wide lock, publishes its root in a rendezvous region, loads the plug-in to collect its
 * codec from there, and then removes the region again.
 */
#include "host.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace refhost {

namespace {
// Written into the slack in front of the data; slack_untouched reports any byte that differs.
constexpr std::uint8_t kSlackFill = 0xA5;

// For example, n 5000 rounded to 4096 gives 8192.
std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
}  // namespace

// ---- GuardedBuffer ---------------------------------------------------------------

GuardedBuffer::GuardedBuffer(std::size_t bytes) : m_size(bytes) {
    const std::size_t page = platform::page_size();
    // A zero-byte buffer still gets one page of body. For 5000 bytes with 4096-byte pages, the
    // body is 8192 bytes, the total is 16384, and the data starts 3192 bytes into the body.
    const std::size_t body = round_up(bytes ? bytes : 1, page);
    m_total = body + 2 * page;
    m_base = platform::pages_reserve(m_total);
    if (!m_base) throw std::bad_alloc();
    auto* base = static_cast<std::uint8_t*>(m_base);
    platform::pages_protect_none(base, page);
    platform::pages_protect_none(base + page + body, page);
    // A large surface is faulted in a huge page at a time rather than 4 KiB.
    if (body >= (std::size_t{4} << 20)) platform::pages_prefer_large(base + page, body);
    // The data ends exactly at the trailing guard page, so reading or writing one byte past it
    // faults. Bytes below the data do not fault, so they are filled with the pattern instead.
    m_data = base + page + body - bytes;
    std::memset(base + page, kSlackFill, body - bytes);
}

GuardedBuffer::~GuardedBuffer() { platform::pages_release(m_base, m_total); }

// Scans from the end of the leading guard page up to the data. A write before the data shows up
// here as a changed byte; with zero bytes, the whole body is slack.
bool GuardedBuffer::slack_untouched() const {
    const std::size_t page = platform::page_size();
    for (const std::uint8_t* p = static_cast<const std::uint8_t*>(m_base) + page; p < m_data; ++p)
        if (*p != kSlackFill) return false;
    return true;
}

// ---- Surface -----------------------------------------------------------------------

Surface::Surface(std::int32_t width, std::int32_t height, std::uint32_t surfaceFormat, std::int32_t pitch,
                 std::uint32_t kind)
    : m_bpp((surfaceFormat & SURFACE_ARGB32) ? 4 : 1) {
    if (width < 0 || height < 0) throw std::invalid_argument("surface size");
    const std::int64_t rowBytes = std::int64_t{width} * static_cast<std::int64_t>(m_bpp);
    // A pitch of 0 means rows packed with no gap.
    if (pitch == 0) pitch = static_cast<std::int32_t>(rowBytes);
    if (pitch < rowBytes) throw std::invalid_argument("pitch shorter than a row");
    // The last row needs only its pixels, so its end abuts the guard page.
    const std::int64_t total = height ? std::int64_t{pitch} * (height - 1) + rowBytes : 0;
    m_pixels = std::make_unique<GuardedBuffer>(static_cast<std::size_t>(total));
    m_record.image.kind = kind;
    // The image points at the record's own format field.
    m_record.image.format = &m_record.format;
    m_record.format.surfaceFormat = surfaceFormat;
    m_record.lock.bits = m_pixels->data();
    m_record.lock.width = width;
    m_record.lock.height = height;
    m_record.lock.pitch = pitch;
}

void Surface::fill(std::uint8_t value) { std::memset(bits(), value, byte_size()); }

// An FNV-1a hash over the surface's bytes, so a change to any byte very likely changes the result.
std::uint64_t Surface::hash() const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < byte_size(); ++i) h = (h ^ bits()[i]) * 1099511628211ull;
    return h;
}

// ---- Services ----------------------------------------------------------------------

// What the host's calls return; the plug-in passes a failed Lock's code on unchanged.
enum HostCode : int {
    kDone = 0,
    kRefused = 1,       // a service this host does not give
    kBadArgument = 2,   // a null pointer, an unknown handle, or a call out of order
    kNotAvailable = 3,  // the file cannot be opened or mapped, or the offset lies past its end
    kNoFreeSlot = 4,    // every file slot is in use
};

// before_query runs before the mutex is taken. A matching id yields the service at the same index
// in answers, or a null pointer and kRefused when that index is withheld; an unknown id is refused
// in the same way.
int HostRoot::QueryService(HostGuid id, void** service) {
    // Unguarded: a test double's hook may look at the host itself.
    m_host.before_query();
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    m_host.called(Op::Query, 0, 0);
    m_host.queried(id);
    for (std::size_t i = 0; i < 4; ++i) {
        if (!(id == kServiceOrder[i])) continue;
        if (m_host.withheld(i)) {
            *service = nullptr;
            return kRefused;
        }
        // The second and third services mean nothing to the plug-in; the
        // root stands in for them so that their pointers are real.
        void* answers[4] = {static_cast<_IHostMemory*>(&m_host.m_memory), this, this,
                            static_cast<_IHostMedia*>(m_host.m_media.get())};
        *service = answers[i];
        return kDone;
    }
    *service = nullptr;
    return kRefused;
}

void* HostMemory::Alloc(std::uint32_t bytes) {
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    m_host.called(Op::Alloc, bytes, 0);
    // A zero-byte request still gets a real block.
    return std::malloc(bytes ? bytes : 1);
}

int HostMemory::Free(void* block) {
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    // Only whether the block was non-null is recorded.
    m_host.called(Op::Free, block != nullptr, 0);
    std::free(block);
    return 0;
}

// A layout that does not match the offsets the plug-in expects aborts at construction, before any
// call.
HostMedia::HostMedia(Host& h) : m_host(h) {
    // The plug-in finds the two sub-objects by byte offset.
    if (file_offset() != static_cast<std::ptrdiff_t>(_IHostMedia::kFileOffset) ||
        surface_offset() != static_cast<std::ptrdiff_t>(_IHostMedia::kSurfaceOffset))
        std::abort();
}

HostMedia::~HostMedia() {
    for (Slot& s : m_slots) {
        // Memory files were never opened on disk, so only disk slots are unmapped and closed.
        if (s.mapped && !s.memory) platform::file_unmap(s.file);
        if (s.used && !s.memory) platform::file_close(s.file);
    }
}

std::ptrdiff_t HostMedia::file_offset() const {
    return reinterpret_cast<const char*>(static_cast<const _IHostFile*>(this)) -
           reinterpret_cast<const char*>(static_cast<const _IHostMedia*>(this));
}
std::ptrdiff_t HostMedia::surface_offset() const {
    return reinterpret_cast<const char*>(static_cast<const _IHostSurface*>(this)) -
           reinterpret_cast<const char*>(static_cast<const _IHostMedia*>(this));
}

// Handles are slot numbers plus one, so that 0 is never a valid handle.
int HostMedia::Open(std::uint32_t* handle, const char* name, int mode) {
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    m_host.called(Op::Open, mode, 0);
    // An injected failure wins before the arguments are even checked.
    if (int code = m_host.failure(Op::Open)) return code;
    if (!handle || !name) return kBadArgument;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot& s = m_slots[i];
        if (s.used) continue;
        s = Slot{};
        // The loop does not stop at a match, so with two memory files of the same name the later
        // one is used.
        for (const MemoryFile& m : m_memoryFiles)
            if (std::strcmp(m.name.c_str(), name) == 0) s.memory = &m;
        // A failed disk open leaves the slot free.
        if (!s.memory && !platform::file_open(name, s.file)) return kNotAvailable;
        s.used = true;
        *handle = static_cast<std::uint32_t>(i + 1);
        return kDone;
    }
    return kNoFreeSlot;
}

int HostMedia::Map(std::uint32_t handle, MappedView** view, std::uint32_t offset, std::uint32_t length) {
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    m_host.called(Op::Map, offset, length);
    if (int code = m_host.failure(Op::Map)) return code;
    if (handle == 0 || handle > m_slots.size() || !view) return kBadArgument;
    Slot& s = m_slots[handle - 1];
    // A slot holds at most one mapping at a time.
    if (!s.used || s.mapped) return kBadArgument;
    const std::uint8_t* base = nullptr;
    std::uint64_t size = 0;
    if (s.memory) {
        base = s.memory->bytes->data();
        size = s.memory->bytes->size();
    } else {
        if (!platform::file_map(s.file)) return kNotAvailable;
        base = s.file.base;
        size = s.file.size;
    }
    // An offset equal to the size is allowed and gives an empty view.
    if (offset > size) {
        if (!s.memory) platform::file_unmap(s.file);
        return kNotAvailable;
    }
    // A range that reaches past the end is cut at the end; the view says so.
    std::uint64_t avail = size - offset;
    // A length of 0 means up to the end. For example, with size 100 and offset 40, a length of 100
    // gives 60 and a length of 20 gives 20.
    if (length != 0 && length < avail) avail = length;
    s.view = MappedView{};
    s.view.data = base + offset;
    platform::set_view_length(s.view, avail);
    s.mapped = true;
    *view = &s.view;
    return kDone;
}

int HostMedia::Unmap(std::uint32_t handle, MappedView* view) {
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    m_host.called(Op::Unmap, 0, 0);
    if (handle == 0 || handle > m_slots.size()) return kBadArgument;
    Slot& s = m_slots[handle - 1];
    // Only the slot's own view, as returned by Map, is accepted.
    if (!s.mapped || view != &s.view) return kBadArgument;
    if (!s.memory) platform::file_unmap(s.file);
    s.mapped = false;
    return kDone;
}

int HostMedia::Close(std::uint32_t handle) {
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    m_host.called(Op::Close, 0, 0);
    if (handle == 0 || handle > m_slots.size()) return kBadArgument;
    Slot& s = m_slots[handle - 1];
    if (!s.used) return kBadArgument;
    if (s.mapped && !s.memory) platform::file_unmap(s.file);
    if (!s.memory) platform::file_close(s.file);
    s = Slot{};
    return kDone;
}

int HostMedia::Lock(HostImage* image, SurfaceLock** lock, int a, int b) {
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    m_host.called(Op::Lock, a, b);
    if (int code = m_host.failure(Op::Lock)) return code;
    if (!image || !lock) return kBadArgument;
    *lock = &Surface::record_of(image)->lock;
    ++m_host.m_locksHeld;
    return kDone;
}

int HostMedia::Unlock(SurfaceLock* lock) {
    const std::lock_guard<std::mutex> guard(m_host.m_mutex);
    m_host.called(Op::Unlock, 0, 0);
    if (!lock) return kBadArgument;
    // Any non-null pointer counts as a release; which lock it is is not checked.
    --m_host.m_locksHeld;
    return kDone;
}

// ---- Host --------------------------------------------------------------------------

Host::Host() : m_media(std::make_unique<HostMedia>(*this)) {}

Host::~Host() {
    unload();
    destroy_region();
}

const char* describe(AttachStatus status) {
    switch (status) {
    case AttachStatus::Attached: return "the plug-in is attached";
    case AttachStatus::Busy: return "another program is loading the decoder";
    case AttachStatus::LockFailed: return "cannot take the attach lock";
    case AttachStatus::RegionInUse: return "the rendezvous region belongs to another program";
    case AttachStatus::NoRegion: return "cannot create the rendezvous region";
    case AttachStatus::NotLoaded: return "the plug-in did not load";
    case AttachStatus::NoCodec: return "the plug-in published no codec";
    }
    return "unknown attach status";
}

namespace {

// Hosts of one process queue here before the machine-wide lock, which on
// Windows a thread may take again and again: a second host on the thread
// that holds it would attach inside the first one's attach. It answers busy
// at once instead.
class ProcessGate {
public:
    bool take(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A second take on the thread that already holds the gate fails at once rather than
        // waiting out the deadline.
        if (m_held && m_owner == std::this_thread::get_id()) return false;
        if (!m_free.wait_until(lock, deadline, [this] { return !m_held; })) return false;
        m_held = true;
        m_owner = std::this_thread::get_id();
        return true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held = false;
            m_owner = std::thread::id();
        }
        // The waiter is woken after the mutex is released.
        m_free.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_held = false;
    std::thread::id m_owner;
};

ProcessGate& process_gate() {
    static ProcessGate gate;
    return gate;
}

}  // namespace

AttachStatus Host::take_lock() {
    if (m_lockHeld) return AttachStatus::Attached;
    using clock = std::chrono::steady_clock;
    // One deadline covers both the gate and the machine-wide lock, so the whole wait is bounded by
    // m_timeoutMs; time already spent shortens the second wait, down to zero.
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(m_timeoutMs);
    if (!process_gate().take(deadline)) return AttachStatus::Busy;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    switch (platform::attach_lock_take(m_lock, static_cast<std::uint32_t>(left > 0 ? left : 0))) {
    case platform::LockTaken::Taken:
        break;
    case platform::LockTaken::TimedOut:
        // The gate is held only together with the machine-wide lock, so it is given back whenever
        // the lock is not obtained.
        process_gate().release();
        return AttachStatus::Busy;
    case platform::LockTaken::Failed:
        process_gate().release();
        return AttachStatus::LockFailed;
    }
    m_lockHeld = true;
    // Stale regions are cleared only while the lock is held.
    platform::region_remove_stale();
    return AttachStatus::Attached;
}

void Host::release_lock() {
    if (!m_lockHeld) return;
    platform::attach_lock_release(m_lock);
    process_gate().release();
    m_lockHeld = false;
}

bool Host::create_region() {
    if (m_region.view) return true;
    // On success the lock stays held until destroy_region; on any failure it is released, and
    // m_last says why.
    if ((m_last = take_lock()) != AttachStatus::Attached) return false;
    switch (platform::region_create(m_region, 4096)) {
    case platform::RegionMade::Created:
        break;
    case platform::RegionMade::InUse:
        m_last = AttachStatus::RegionInUse;
        release_lock();
        return false;
    case platform::RegionMade::Failed:
        m_last = AttachStatus::NoRegion;
        release_lock();
        return false;
    }
    // The record is zeroed, then given a fixed byte pattern in host and the root pointer; codec
    // stays null for the plug-in to fill in.
    std::memset(m_region.view, 0, sizeof(RendezvousRecord));
    for (int i = 0; i < 20; ++i) record()->host[i] = static_cast<std::uint8_t>(0xC0 + i);
    record()->root = &m_root;
    record()->codec = nullptr;
    return true;
}

void Host::destroy_region() {
    platform::region_destroy(m_region);
    release_lock();
}

bool Host::load(const std::string& path) {
    if (m_module) return m_codec != nullptr;
    // Loading attaches the plug-in to whatever region exists: never while
    // another host's attach is running.
    const bool tookLock = !m_lockHeld;
    // attach already holds the lock through create_region, so the lock is taken here only when
    // load is called on its own.
    if (tookLock && (m_last = take_lock()) != AttachStatus::Attached) return false;
    m_module = platform::module_load(path.c_str());
    // The codec is read from the region only after the module has loaded.
    m_codec = m_module && record() ? record()->codec : nullptr;
    m_last = !m_module ? AttachStatus::NotLoaded : !m_codec ? AttachStatus::NoCodec : AttachStatus::Attached;
    if (tookLock) release_lock();
    return m_last == AttachStatus::Attached;
}

AttachStatus Host::attach(const std::string& path) {
    if (m_module) return m_codec ? AttachStatus::Attached : AttachStatus::NoCodec;
    // load runs only when the region was made.
    const bool ok = create_region() && load(path);
    const AttachStatus status = ok ? AttachStatus::Attached : m_last;
    // The region and the lock exist only for the attach, whatever its result; status is fixed
    // before they go.
    destroy_region();
    return m_last = status;
}

void Host::unload() {
    if (m_module) platform::module_unload(m_module);
    m_module = nullptr;
    m_codec = nullptr;
}

void Host::add_memory_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    HostMedia::MemoryFile m{name, std::make_unique<GuardedBuffer>(size)};
    // The copy sits in a GuardedBuffer, so the plug-in faults on any read past the file's end.
    if (size) std::memcpy(m.bytes->data(), data, size);
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_media->m_memoryFiles.push_back(std::move(m));
}

void Host::clear_memory_files() {
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_media->m_memoryFiles.clear();
}

// Adds held locks, open slots and mapped slots; for example, one file open and mapped with no lock
// gives 2. A result of 0 means everything the plug-in took was given back.
int Host::outstanding() const {
    const std::lock_guard<std::mutex> guard(m_mutex);
    int n = m_locksHeld;
    for (const auto& s : m_media->m_slots) n += s.used + s.mapped;
    return n;
}

}  // namespace refhost
