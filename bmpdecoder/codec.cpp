#include "codec.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "bmp_header.h"
#include "convert.h"
#include "module_state.h"
#include "plugin_platform.h"
#include "source_layout.h"

namespace bmpdec {

namespace {

// ---- Host resources, released in the order unlock, unmap, close ------------------

class OpenFile {
public:
    OpenFile(_IHostFile* file, const char* name) : m_file(file) { m_open = file->Open(&m_handle, name, 0) == 0; }
    ~OpenFile() {
        if (m_open) m_file->Close(m_handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool ok() const { return m_open; }
    _IHostFile* file() const { return m_file; }
    std::uint32_t handle() const { return m_handle; }

private:
    _IHostFile* m_file;
    std::uint32_t m_handle = 0;
    bool m_open = false;
};

class FileView {
public:
    FileView(const OpenFile& f, std::uint32_t offset, std::uint32_t length) : m_f(f), m_offset(offset) {
        // The result is not trusted either way: a view is usable when it has an address.
        f.file()->Map(f.handle(), &m_view, offset, length);
        if (m_view && m_view->data) {
            const ViewReach r = view_reach(m_view);
            m_reach = r.bytes;
            m_exact = r.exact;
        }
    }
    ~FileView() {
        if (m_view) m_f.file()->Unmap(m_f.handle(), m_view);
    }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    bool ok() const { return m_view && m_view->data; }
    const std::uint8_t* data() const { return m_view->data; }
    // Bytes readable from data() on. Where the reach is not exact, those
    // past the file's end read as zeros, as absent bytes do everywhere.
    std::size_t reach() const { return m_reach; }

    // Whether the file itself holds the bytes [0, end) of the view. Past a
    // file's end a view shows only zeros, so a byte other than zero at or
    // after end - 1 proves it without asking the system; only when none
    // lies near is the file's length asked, once per view.
    bool holds(std::uint64_t end) {
        if (end > m_reach) return false;
        if (m_exact || end == 0) return true;
        const std::uint64_t scanEnd = end - 1 + kProofScan < m_reach ? end - 1 + kProofScan : m_reach;
        for (std::uint64_t at = end - 1; at < scanEnd; ++at)
            if (m_view->data[at]) return true;
        m_reach = view_file_extent(m_view, m_offset, m_reach);
        m_exact = true;
        return end <= m_reach;
    }

private:
    static constexpr std::uint64_t kProofScan = 64;
    const OpenFile& m_f;
    std::uint32_t m_offset;
    MappedView* m_view = nullptr;
    std::size_t m_reach = 0;
    bool m_exact = true;
};

class TargetLock {
public:
    TargetLock(_IHostSurface* surface, HostImage* image) : m_surface(surface) {
        m_code = surface->Lock(image, &m_lock, kLockArgA, kLockArgB);
    }
    ~TargetLock() {
        if (m_code == 0 && m_lock) m_surface->Unlock(m_lock);
    }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
    int code() const { return m_code; }
    const SurfaceLock* get() const { return m_lock; }

private:
    _IHostSurface* m_surface;
    SurfaceLock* m_lock = nullptr;
    int m_code = 0;
};

int to_result(CallFault f) { return f == CallFault::None ? 0 : -1; }

CallFault image_info(int version, const char* name, ImageInfo* info) {
    if (version != 1) return CallFault::Version;
    if (!name || !info) return CallFault::NullArgument;
    if (!has_bmp_extension(name)) return CallFault::Extension;
    _IHostMedia* media = module_state().media;
    if (!media) return CallFault::NoService;

    OpenFile file(media->File(), name);
    if (!file.ok()) return CallFault::CannotOpen;
    FileView view(file, kInfoAt, bmp::info_header::kLength);
    if (!view.ok()) return CallFault::MapFailed;
    // A core header is whole in 12 bytes, any other needs the 40 read here.
    const bmp::ByteView h{view.data(), view.reach() < bmp::info_header::kLength ? view.reach()
                                                                               : bmp::info_header::kLength};
    const bmp::HeaderRecord header = bmp::read_header(h);
    const std::size_t need =
        header.kind == bmp::HeaderKind::Core ? bmp::core_header::kLength : bmp::info_header::kLength;
    if (!view.holds(need)) return CallFault::ShortFile;
    info->kind = KIND_IMAGE;
    info->width = header.width;
    info->height = header.height;
    info->bitCount = header.bitCount;
    return CallFault::None;
}

struct DecodeOutcome {
    CallFault fault;
    int lockCode;
};

DecodeOutcome decode_image(int version, HostImage* target, const char* name, const DecodeRequest* request) {
    if (version != 1) return {CallFault::Version, 0};
    if (!target || !name || !request) return {CallFault::NullArgument, 0};
    if (!(target->kind & KIND_IMAGE)) return {CallFault::TargetKind, 0};
    if (!has_bmp_extension(name)) return {CallFault::Extension, 0};
    if (!target->format) return {CallFault::NullArgument, 0};
    const std::uint32_t surfaceFormat = target->format->surfaceFormat;
    if (!(surfaceFormat & (SURFACE_ARGB32 | SURFACE_8BIT))) return {CallFault::SurfaceFormat, 0};
    _IHostMedia* media = module_state().media;
    if (!media) return {CallFault::NoService, 0};

    OpenFile file(media->File(), name);
    if (!file.ok()) return {CallFault::CannotOpen, 0};
    FileView view(file, 0, 0);
    if (!view.ok()) return {CallFault::MapFailed, 0};
    if (view.reach() < kCoreHeaderEnd) return {CallFault::ShortFile, 0};

    // Fields and colour entries past the file's end read as zeros, as absent ones do.
    const SourceLayout source = read_source(view.data() + kInfoAt, view.reach() - kInfoAt,
                                            bmp::ByteView{view.data(), kInfoAt}.u32(bmp::file_header::kOffBits));
    if (!view.holds(headers_end(source))) return {CallFault::ShortFile, 0};
    // Refused before the target is locked, so it is never touched.
    if (const CallFault f = bmp::check_decode_source(source.compression); f != CallFault::None) return {f, 0};

    const bmp::DecodeRect r = bmp::settle_decode_rect(request->destX, request->destY, request->width,
                                                      request->height, request->srcX, request->srcY,
                                                      source.width, source.height);

    TargetLock lock(media->Surface(), target);
    if (lock.code() != 0) return {CallFault::LockFailed, lock.code()};
    const SurfaceLock* sl = lock.get();
    if (!sl || !sl->bits) return {CallFault::LockEmpty, 0};
    if (const CallFault f = bmp::check_decode_fit(r, sl->width, sl->height, source.width, source.height,
                                                  source.bitCount, surface_of(surfaceFormat));
        f != CallFault::None)
        return {f, 0};

    // Every byte the rectangle reads must lie in the view: the highest one is
    // the end of the rectangle in its top picture row.
    const std::uint64_t bpp = source.bitCount >> 3;
    const std::uint64_t topRow = static_cast<std::uint64_t>(source.height - r.srcY - 1);
    const std::uint64_t span = topRow * source.stride + static_cast<std::uint64_t>(r.srcX + r.width) * bpp;
    const RowsPlace rows =
        place_rows(source, span, view.reach(), [&view](std::uint64_t end) { return view.holds(end); });
    if (!rows.ok) return {CallFault::RowsPastFile, 0};

    SourceLayout placed = source;
    placed.rows = view.data() + rows.rowsAt;
    placed.tableHeld = rows.tableHeld;
    const int rc = convert_placed_rows(placed, sl->bits, static_cast<std::int32_t>(r.destX),
                                       static_cast<std::int32_t>(r.destY), static_cast<std::int32_t>(r.width),
                                       static_cast<std::int32_t>(r.height), static_cast<std::int32_t>(r.srcX),
                                       static_cast<std::int32_t>(r.srcY), sl->pitch, surfaceFormat);
    return {rc == 0 ? CallFault::None : CallFault::Conversion, 0};
}

alignas(BmpCodec) unsigned char g_codecStorage[sizeof(BmpCodec)];
BmpCodec* g_codec = nullptr;  // the live instance, null once ended

void end_codec() {
    if (g_codec) {
        BmpCodec* c = g_codec;
        g_codec = nullptr;
        end_codec_object(c);
    }
}

}  // namespace

bool has_bmp_extension(const char* name) {
    std::size_t n = 0;
    while (name[n]) ++n;
    std::size_t from = 0;
    for (std::size_t i = n; i >= 1; --i) {
        if (name[i] == '.') {
            from = i;
            break;
        }
    }
    static constexpr char kExt[] = ".bmp";
    const char* c = name + from;
    for (std::size_t i = 0; i < 4; ++i) {
        char ch = c[i];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != kExt[i]) return false;
    }
    return c[4] == '\0';
}

namespace {
// The table every instance is made with: the one the host calls through.
const void* g_codecTable = nullptr;
}  // namespace

BmpCodec::BmpCodec() {
    // The class is final, so the table set by now is the object's own.
    std::memcpy(&g_codecTable, static_cast<const void*>(this), sizeof g_codecTable);
}

void end_codec_object(BmpCodec* codec) {
    static_assert(sizeof(BmpCodec) == sizeof(void*), "the codec is its table pointer alone");
    codec->~BmpCodec();
    // Written after the destructor has run, into storage that no longer holds
    // an object: the compiler may drop a store made inside the destructor, or
    // (with the vptr sanitizer) clear the pointer after it. Volatile, so that
    // this store is never taken for a dead one either.
    *reinterpret_cast<const void* volatile*>(static_cast<void*>(codec)) = g_codecTable;
}

void* BmpCodec::DeletingDestructor(unsigned flags) {
    const bool isStatic = static_cast<void*>(this) == static_cast<void*>(g_codecStorage);
    if (isStatic && g_codec == this) g_codec = nullptr;
    end_codec_object(this);
    // The one instance lives in static storage, which is never the host's to free.
    if ((flags & 1) && !isStatic) ::operator delete(this);
    return this;
}

int BmpCodec::GetImageInfo(int version, const char* name, ImageInfo* info) {
    return to_result(image_info(version, name, info));
}

int BmpCodec::DecodeImage(int version, HostImage* target, const char* name, const DecodeRequest* request) {
    const DecodeOutcome o = decode_image(version, target, name, request);
    if (o.fault == CallFault::LockFailed) return o.lockCode;
    return to_result(o.fault);
}

BmpCodec* codec_instance() { return g_codec; }

BmpCodec* construct_codec() {
    g_codec = new (g_codecStorage) BmpCodec();
    std::atexit(end_codec);
    return g_codec;
}

}  // namespace bmpdec
