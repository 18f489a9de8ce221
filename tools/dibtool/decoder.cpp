/*
 * Drives the decoder plug-in through a refhost::Host and, when the plug-in refuses, rebuilds the
 * reason by reading the file's headers itself. Decoder::start finds the plug-in beside the program
 * and attaches it. image_info and decode_to_file then call the _ICodec it hands out;
 * decode_to_file sizes a fresh surface from GetImageInfo's ImageInfo and writes it with
 * try_put_rows. After a refusal, why_no_info and why_no_decode read the headers into a FileHead
 * and run the bmp:: checks on them to produce a message with the numbers behind the reason.
 */
#include "decoder.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <fstream>
#include <limits>

#include "bmp_header.h"
#include "bmp_layout.h"
#include "bmp_refusal.h"
#include "bmp_write.h"
#include "files.h"
#include "inout.h"
#include "pipes.h"
#include "report.h"
#include "program_dir.h"

namespace dibtool {

namespace {

namespace fh = bmp::file_header;
namespace ih = bmp::info_header;

// Surfaces larger than this are not made.
constexpr std::uint64_t kMaxSurfaceBytes = std::uint64_t{256} << 20;
// Only this many leading bytes are read; nothing past the info header is examined.
constexpr std::size_t kHeaders = fh::kLength + ih::kLength;

// The two headers of a file and its length; `got` counts the bytes read.
// The fields are read as the plug-in reads them, a core header's included.
struct FileHead {
    std::uint8_t bytes[kHeaders] = {};
    // This may be short of kHeaders for a short or missing file; view() and header() then see only
    // what was read.
    std::size_t got = 0;
    // Zero when the end position cannot be found, including for a file that does not open.
    std::uint64_t length = 0;
    bmp::ByteView view() const { return {bytes, got}; }
    bmp::HeaderRecord header() const {
        // The info header starts after the file header; when no bytes lie beyond it, read_header
        // gets an empty view.
        return bmp::read_header({bytes + fh::kLength, got > fh::kLength ? got - fh::kLength : 0});
    }
    // Bytes of the two headers: 26 behind a core header, else 54.
    std::size_t headers() const { return header().kind == bmp::HeaderKind::Core ? fh::kLength + 12 : kHeaders; }
    std::uint32_t offBits() const { return view().u32(fh::kOffBits); }
    // Each accessor runs read_header again on the stored bytes; nothing is cached.
    std::int32_t width() const { return header().width; }
    std::int32_t height() const { return header().height; }
    std::uint16_t bits() const { return header().bitCount; }
    std::uint32_t compression() const { return header().compression; }
    std::uint32_t clrUsed() const { return header().clrUsed; }
    std::uint32_t size() const { return header().size; }
};

FileHead read_head(const std::string& path) {
    FileHead h;
    std::ifstream f(path, std::ios::binary);
    f.read(reinterpret_cast<char*>(h.bytes), sizeof h.bytes);
    h.got = static_cast<std::size_t>(f.gcount());
    // A short read sets eof and fail, and seekg would fail with those bits set, so they are
    // cleared before measuring the length.
    f.clear();
    f.seekg(0, std::ios::end);
    const auto end = f.tellg();
    // tellg gives -1 on failure, which becomes a length of 0.
    h.length = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    return h;
}

bool bmp_name(const std::string& path) {
    // The test ignores case, so "A.BMP" matches; a name of exactly ".bmp" also matches.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".bmp";
}

// Shorthand for std::to_string, used throughout the messages.
std::string n(std::int64_t v) { return std::to_string(v); }

// The depths the decoder converts: "8- and 24-bit".
std::string decoded_depths() {
    std::string list;
    std::uint16_t last = 0;
    for (const bmp::DecodePair& p : bmp::kDecodePairs) {
        // Only a depth equal to the previous entry's is skipped, so entries of one depth are
        // listed once only if they are adjacent in kDecodePairs.
        if (p.bitCount == last) continue;
        if (!list.empty()) list += "- and ";
        list += n(p.bitCount);
        last = p.bitCount;
    }
    return list + "-bit";
}

// The surfaces that take this depth: "argb", "gray or argb", or empty.
std::string surfaces_for(std::uint16_t bitCount) {
    std::string list;
    for (const bmp::DecodePair& p : bmp::kDecodePairs)
        if (p.bitCount == bitCount)
            list += (list.empty() ? "" : " or ") + std::string(p.surface == bmp::DecodeSurface::Gray8 ? "gray" : "argb");
    return list;
}

// Why DecodeImage refused: the decoder's own checks, in its order, run on the
// file's headers with a surface of the picture's size; then the numbers
// behind the reason.
std::string why_no_decode(const std::string& path, Mode mode, const DecodeRequest& req) {
    const FileHead h = read_head(path);
    // This comes first, because every later field would be read from bytes the file does not have.
    if (h.got < h.headers()) return "the file is shorter than its " + n(static_cast<std::int64_t>(h.headers())) + " bytes of headers";
    const std::int32_t W = h.width(), H = h.height();
    // INT32_MIN has no positive counterpart, so it maps to INT32_MAX rather than overflowing.
    const std::int32_t surfaceHeight = H < 0 ? (H == INT32_MIN ? INT32_MAX : -H) : H;
    const bmp::DecodeRect r =
        bmp::settle_decode_rect(req.destX, req.destY, req.width, req.height, req.srcX, req.srcY, W, H);
    // The fit check runs only when the compression passes, so a compressed file is reported as
    // such even if its rectangle is also wrong.
    bmp::Refusal why = bmp::check_decode_source(h.compression());
    if (why == bmp::Refusal::None)
        why = bmp::check_decode_fit(r, W, surfaceHeight, W, H, h.bits(),
                                    mode == Mode::Gray ? bmp::DecodeSurface::Gray8 : bmp::DecodeSurface::Argb32);
    const std::string said = bmp::refusal_text(why);
    switch (why) {
    case bmp::Refusal::Compressed: return said + " (compression " + n(h.compression()) + ")";
    case bmp::Refusal::Rectangle:
        if (H < 0) return said + ": the picture is stored top row first (negative height)";
        return said + ": " + n(req.destX) + "," + n(req.destY) + " " + n(req.width) + " x " + n(req.height) + " from " +
               n(req.srcX) + "," + n(req.srcY) + " against the " + n(W) + " x " + n(H) + " picture";
    case bmp::Refusal::Conversion:
        if (!surfaces_for(h.bits()).empty())
            return said + ": a " + n(h.bits()) + "-bit picture decodes into " + surfaces_for(h.bits()) + " only, not " +
                   mode_name(mode);
        return said + ": the decoder reads " + decoded_depths() + " pictures; this one has " + n(h.bits()) + " bits";
    default: break;
    }
    // When none of the checks refuse, a file that fails ordinary_file is blamed on rows past its
    // end; otherwise only the plain "refused" is left.
    if (!ordinary_file(path)) return bmp::refusal_text(bmp::Refusal::RowsPastFile);
    return "refused";
}

}  // namespace

const char* mode_name(Mode m) { return m == Mode::Argb ? "argb" : "gray"; }

bool Decoder::start(std::uint32_t waitMs, bool optional) {
    const std::string path = toolio::program_dir() + "/" + refhost::plugin_file_name();
    const auto say = [&](const std::string& what) {
        if (optional)
            warning_line("decoder", what);
        else
            std::fprintf(stderr, "dibtool: %s\n", what.c_str());
    };
    if (!toolio::why_unreadable(path).empty()) {
        // why_unreadable is called again here for the text; the call in the test is used only for
        // whether it is empty.
        say("the decoder plug-in was not found: " + path + " is missing (" + toolio::why_unreadable(path) + ")");
        return false;
    }
    // The timeout is set before attach, so it governs that call.
    m_host.set_attach_timeout(waitMs);
    const refhost::AttachStatus status = m_host.attach(path);
    if (status == refhost::AttachStatus::Attached) return true;
    if (status == refhost::AttachStatus::Busy)
        say(std::string(refhost::describe(status)) + " (waited " + std::to_string(waitMs) + " ms; --wait MS waits longer)");
    else
        say("the decoder plug-in " + path + " could not be loaded: " + refhost::describe(status));
    return false;
}

ImageFacts image_info(_ICodec* codec, const std::string& path) {
    ImageFacts r;
    r.code = codec->GetImageInfo(1, path.c_str(), &r.info);
    return r;
}

std::string why_no_info(const std::string& path) {
    if (!bmp_name(path)) return bmp::refusal_text(bmp::Refusal::Extension);
    const std::string unreadable = toolio::why_unreadable(path);
    if (!unreadable.empty()) return std::string(bmp::refusal_text(bmp::Refusal::CannotOpen)) + ": " + unreadable;
    const FileHead h = read_head(path);
    if (h.got < h.headers())
        return "the file is shorter than its " + n(static_cast<std::int64_t>(h.headers())) + " bytes of headers";
    return "refused";
}

std::string decode_to_file(_ICodec* codec, const std::string& in, const std::string& out, Mode mode,
                           const ImageInfo& info, const DecodeRequest& req) {
    const std::int64_t width = info.width;
    // The height is made positive in 64 bits so that -INT32_MIN fits; a 100 x -50 picture gets a
    // 100 x 50 surface.
    const std::int64_t height = info.height < 0 ? -std::int64_t{info.height} : std::int64_t{info.height};
    const std::uint64_t bpp = mode == Mode::Gray ? 1 : 4;
    if (width <= 0 || height <= 0) return "not decoded: no surface for a picture of " + n(width) + " x " + n(info.height);
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * bpp;
    // Both limits are checked before allocating: 8192 x 8192 argb is 8192 * 4 * 8192 = 268435456
    // bytes, exactly 256 MiB, and passes, while one more row is refused.
    if (rowBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        rowBytes * static_cast<std::uint64_t>(height) > kMaxSurfaceBytes)
        return "not decoded: a surface of " + n(width) + " x " + n(height) + " would exceed 256 MiB";
    // A fresh surface is already all zeros: clearing it again would cost as
    // much as the decode.
    refhost::Surface surface(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                             mode == Mode::Gray ? SURFACE_8BIT : SURFACE_ARGB32);
    const int code = codec->DecodeImage(1, surface.image(), in.c_str(), &req);
    // The plug-in's nonzero code is kept in the message next to the reason rebuilt from the file.
    if (code != 0) return "not decoded (DecodeImage " + n(code) + "): " + why_no_decode(in, mode, req);
    // The depth given matches the surface kind chosen above: 8 for gray, 32 for argb.
    const toolio::PictureRows rows{surface.bits(), surface.pitch(), surface.width(), surface.height(),
                                   mode == Mode::Gray ? 8u : 32u};
    // The surface's alpha is the decoder's: kept in a PNG.
    const std::string why = try_put_rows(rows, true, out);
    if (!why.empty()) return shown_name(out, true) + ": " + why;
    return {};
}

bool ordinary_file(const std::string& path) {
    const FileHead h = read_head(path);
    // All 54 header bytes are needed, so a file with a core header never counts as ordinary. The
    // planes field is read at its offset within the info header.
    if (h.got < kHeaders || h.view().u16(fh::kType) != fh::kSignature || h.size() < ih::kLength ||
        h.view().u16(fh::kLength + ih::kPlanes) != 1 || !bmp::is(h.compression(), bmp::Compression::Rgb))
        return false;
    if ((h.bits() != 8 && h.bits() != 24) || h.width() <= 0 || h.height() <= 0) return false;
    // An 8-bit file with clrUsed 0 is counted with 256 entries, so with a 40-byte info header
    // offBits must be at least 14 + 40 + 1024 = 1078; a 24-bit file with clrUsed 0 needs only 54.
    const std::uint64_t entries = h.bits() == 8 ? (h.clrUsed() ? h.clrUsed() : 256) : h.clrUsed();
    if (h.offBits() < fh::kLength + std::uint64_t{h.size()} + 4 * entries) return false;
    const std::uint64_t stride = bmp::row_stride(static_cast<std::uint32_t>(h.width()), h.bits());
    // Every row, stride bytes each, must lie between offBits and the end of the file.
    return h.length >= h.offBits() + stride * static_cast<std::uint64_t>(h.height());
}

}  // namespace dibtool
