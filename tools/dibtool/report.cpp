#include "report.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "bmp_format.h"
#include "bmp_header.h"
#include "bmp_layout.h"
#include "files.h"

namespace dibtool {

namespace {

namespace fh = bmp::file_header;
namespace ih = bmp::info_header;

// The library's two messages (GBK) and what they say.
constexpr char kCannotOpen[] =
    "\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA\xBB\xF2\xB6\xC1\xC8\xA1\xB4\xED\xCE\xF3\xA1\xA3";
constexpr char kNotBitmap[] = "\xB2\xBB\xCA\xC7" "bitmap" "\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE.";

enum class LibraryMessage { None, CannotOpen, NotBitmap, Other };
LibraryMessage g_message = LibraryMessage::None;

// True while a progress line stands on the terminal: an error line wipes it first.
bool g_progressShown = false;

void wipe_progress() {
    if (!g_progressShown) return;
    std::fprintf(stderr, "\r%79s\r", "");
    g_progressShown = false;
}

void on_message(const char* text, const char*) {
    if (std::strcmp(text, kCannotOpen) == 0)
        g_message = LibraryMessage::CannotOpen;
    else if (std::strcmp(text, kNotBitmap) == 0)
        g_message = LibraryMessage::NotBitmap;
    else
        g_message = LibraryMessage::Other;
}

LibraryMessage take_message() {
    const LibraryMessage m = g_message;
    g_message = LibraryMessage::None;
    return m;
}

std::string hex(std::uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%llX", static_cast<unsigned long long>(v));
    return s;
}

std::string n(std::uint64_t v) { return std::to_string(v); }

std::string file_error(const DibFileError& e) {
    return std::string(e.what()) + ": " + toolio::system_error_text(e.osError());
}

// The header fields CDib works from, read inside its block.
struct Header {
    bmp::ByteView view;
    std::uint32_t size;
    std::int32_t width, height;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint64_t bitsHeld;
};

Header header_of(CDib& dib) {
    Header h{};
    h.view = bmp::ByteView{dib.GetBitmapInfo(), DibSize(dib.GetBitmapInfo())};
    const bmp::HeaderRecord r = bmp::read_info_header(h.view);  // as CDib reads it
    h.size = r.size, h.width = r.width, h.height = r.height, h.bitCount = r.bitCount, h.compression = r.compression;
    h.bitsHeld = DibSize(dib.GetBits());
    return h;
}

std::uint64_t magnitude(std::int32_t v) { return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{v}) : static_cast<std::uint64_t>(v); }

std::string short_rows(std::uint64_t held, std::uint64_t rows, std::uint64_t stride) {
    return "the file holds " + n(held) + " bytes of pixels, fewer than the " + n(rows) + " rows of " + n(stride) +
           " bytes its header describes";
}

// After LoadFile2Dib returned 0: what about the file made it refuse.
std::string why_not_loaded(const std::string& path, LibraryMessage m) {
    if (m == LibraryMessage::CannotOpen) {
        const std::string why = toolio::why_unreadable(path);
        return "cannot open it: " + (why.empty() ? std::string("reason unknown") : why);
    }
    std::ifstream f(path, std::ios::binary);
    std::uint8_t head[fh::kLength] = {};
    f.read(reinterpret_cast<char*>(head), sizeof head);
    const auto got = static_cast<std::uint64_t>(f.gcount());
    f.clear();
    f.seekg(0, std::ios::end);
    const auto length = static_cast<std::uint64_t>(f.tellg());
    if (m == LibraryMessage::NotBitmap || got < fh::kLength || bmp::load_u16(head) != fh::kSignature) {
        if (got < fh::kLength) return "not a bitmap file: " + n(got) + " bytes, shorter than a 14-byte file header";
        char start[8];
        std::snprintf(start, sizeof start, "%02X %02X", head[0], head[1]);
        return std::string("not a bitmap file: it starts with ") + start + ", not \"BM\" (42 4D)";
    }
    const std::uint64_t offBits = bmp::load_u32(head + fh::kOffBits);
    if (offBits < fh::kLength + ih::kLength)
        return "its pixel data offset (bfOffBits " + n(offBits) + ") leaves no room for a 40-byte header";
    if (offBits > length)
        return "its pixel data offset (bfOffBits " + n(offBits) + ") lies past the end of the file (" + n(length) +
               " bytes)";
    if (length - offBits > std::numeric_limits<std::uint32_t>::max()) return "more than 4 GiB of pixel data";
    return "no memory for its " + n(offBits - fh::kLength) + "-byte header block and " + n(length - offBits) +
           "-byte bits block";
}

}  // namespace

void install_message_handler() { DibSetMessageHandler(on_message); }

namespace {
Verbosity g_verbosity = Verbosity::Normal;
}

void set_verbosity(Verbosity v) { g_verbosity = v; }
Verbosity verbosity() { return g_verbosity; }

void warning_line(const std::string& file, const std::string& what) {
    if (g_verbosity == Verbosity::Quiet) return;
    wipe_progress();
    std::fprintf(stderr, "dibtool: %s: warning: %s\n", file.c_str(), what.c_str());
}

void status_line(const std::string& text) {
    if (g_verbosity == Verbosity::Quiet) return;
    wipe_progress();
    std::fprintf(stderr, "%s\n", text.c_str());
}

void verbose_line(const std::string& file, const std::string& what) {
    if (g_verbosity != Verbosity::Verbose) return;
    wipe_progress();
    std::fprintf(stderr, "dibtool: %s: %s\n", file.c_str(), what.c_str());
}

void error_line(const std::string& file, const std::string& what) {
    wipe_progress();
    std::fprintf(stderr, "dibtool: %s: %s\n", file.c_str(), what.c_str());
}

std::string try_load(CDib& dib, const std::string& path) {
    take_message();
    try {
        if (dib.LoadFile2Dib(path.c_str()) == 1) return {};
    } catch (const DibFileError& e) {
        take_message();
        return "not loaded: " + file_error(e);
    }
    return "not loaded: " + why_not_loaded(path, take_message());
}

std::string try_save(CDib& dib, const std::string& path) {
    take_message();
    try {
        if (dib.SaveDib2File(path.c_str()) == 1) return {};
    } catch (const DibFileError& e) {
        take_message();
        return "not written: " + file_error(e);
    }
    if (take_message() == LibraryMessage::CannotOpen) {
        const std::string why = toolio::why_unwritable(path);
        return "not written: cannot create it: " + (why.empty() ? std::string("reason unknown") : why);
    }
    return "not written: CDib refuses to save an image whose header gives no file size it can write";
}

bool load(CDib& dib, const std::string& path) {
    const std::string why = try_load(dib, path);
    if (!why.empty()) error_line(path, why);
    return why.empty();
}

bool save(CDib& dib, const std::string& path) {
    const std::string why = try_save(dib, path);
    if (!why.empty()) error_line(path, why);
    return why.empty();
}

std::string why_no_crop(CDib& dib, const RECT& r) {
    const Header h = header_of(dib);
    const std::string rect = std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                             "," + std::to_string(r.bottom);
    if (r.right <= r.left || r.bottom <= r.top)
        return "the rectangle " + rect + " is empty (RIGHT must exceed LEFT, BOTTOM must exceed TOP)";
    const std::int64_t w = static_cast<LONG>(dib.Width()), ht = static_cast<LONG>(dib.Height());
    if (w <= 0 || ht <= 0) return "a picture of " + std::to_string(w) + " x " + std::to_string(ht) + " has no pixels to cut";
    if (r.right <= 0 || r.bottom <= 0 || r.left >= w || r.top >= ht)
        return "the rectangle " + rect + " lies outside the " + std::to_string(w) + " x " + std::to_string(ht) +
               " picture";
    if (h.size < ih::kLength) return "its header is " + n(h.size) + " bytes; cutting needs a 40-byte header or longer";
    if (bmp::is_rle(h.compression)) return "compressed (run-length) rows cannot be cut";
    if (h.bitCount < 8) return "pixels of " + n(h.bitCount) + " bits are not whole bytes";
    const std::uint64_t stride = bmp::row_stride(static_cast<std::uint64_t>(w), 8u * (h.bitCount / 8u));
    if (stride * static_cast<std::uint64_t>(ht) > h.bitsHeld)
        return short_rows(h.bitsHeld, static_cast<std::uint64_t>(ht), stride);
    return "the cut would need more memory than there is (or above 2 GiB)";
}

std::string why_no_to24(CDib& dib) {
    const Header h = header_of(dib);
    if (h.bitCount != 16)
        return "it has " + n(h.bitCount) + " bits a pixel; to24 converts 16-bit 5-6-5 images";
    if (!bmp::is(h.compression, bmp::Compression::BitFields))
        return "a 16-bit image without bit-field masks (compression " + n(h.compression) +
               "); to24 converts 5-6-5 bit-field images";
    if (h.width < 0) return "its width is negative (" + std::to_string(h.width) + ")";
    const std::uint64_t rows = magnitude(h.height);
    const std::uint64_t stride = bmp::row_stride(static_cast<std::uint64_t>(h.width), 16);
    if (stride * rows > h.bitsHeld) return short_rows(h.bitsHeld, rows, stride);
    if (bmp::row_stride(static_cast<std::uint64_t>(h.width), 24) * rows > bmp::kMaxImageBytes)
        return "the 24-bit picture would exceed 2 GiB";
    return "no memory for the 24-bit picture";
}

std::string to24_note(CDib& dib) {
    const Header h = header_of(dib);
    const std::uint32_t red = h.view.u32(ih::kMasks);
    if (h.bitCount == 16 && bmp::is(h.compression, bmp::Compression::BitFields) && red != 0xF800)
        return "its red mask is " + hex(red) + ", not 5-6-5 (0xF800): the 24-bit picture is black";
    return {};
}

std::string why_no_paint(CDib& dib, bool stretched) {
    if (!dib.GetBitmapInfo() || !dib.GetBits()) return "no picture is loaded";
    const Header h = header_of(dib);
    bmp::DibFormat f;
    const bmp::FormatError e = bmp::parse_format(h.view, f);
    if (e != bmp::FormatError::Ok) return std::string("its header cannot be drawn: ") + bmp::to_string(e);
    const auto height = static_cast<std::uint64_t>(f.height);
    if (f.is_rle()) return "its run-length data (biSizeImage " + n(f.sizeImage) + ") is not all in the file";
    const std::uint64_t rows = f.stride ? h.bitsHeld / f.stride : 0;
    if (rows == 0) return "the file holds no whole row of pixels";
    if (stretched && rows < height)
        return "a stretched paint needs every row: the file holds " + n(rows) + " of " + n(height);
    return "refused";
}

bool picture_rect(CDib& dib, RECT* r) {
    const std::int64_t w = static_cast<LONG>(dib.Width());
    const std::int64_t h = static_cast<LONG>(dib.Height());
    const std::int64_t rows = h < 0 ? -h : h;
    if (rows > std::numeric_limits<LONG>::max()) return false;
    *r = RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(rows)};
    return true;
}

std::string shape(CDib& dib) {
    return std::to_string(static_cast<LONG>(dib.Width())) + " x " + std::to_string(static_cast<LONG>(dib.Height())) +
           ", " + std::to_string(dib.GetBitsCount()) + " bits";
}

Progress::Progress(std::size_t total)
    : m_total(total), m_terminal(total > 1 && toolio::stderr_is_terminal()), m_start(std::chrono::steady_clock::now()),
      m_last(m_start) {}

Progress::~Progress() { wipe_progress(); }

void Progress::at(std::size_t index, const std::string& name) {
    if (!m_terminal) return;
    using namespace std::chrono;
    const auto now = steady_clock::now();
    // Only work that has already taken a while shows it, and a few times a second.
    if (now - m_start < milliseconds(500) || now - m_last < milliseconds(100)) return;
    m_last = now;
    g_progressShown = true;
    std::string shown = name.size() > 50 ? "..." + name.substr(name.size() - 47) : name;
    std::fprintf(stderr, "\r[%zu/%zu] %-60s", index + 1, m_total, shown.c_str());
    std::fflush(stderr);
}

}  // namespace dibtool
