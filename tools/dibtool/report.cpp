/*
 * Prints the tool's lines on standard error and turns CDib's load and save failures into reasons.
 * install_message_handler routes the library's messages to on_message, which records the last one
 * as a Refusal in g_message. try_load and try_save clear that slot before calling CDib and read it
 * afterwards. The why_no functions run the bmp checks again to name a refusal with the header's
 * numbers. Every printer first wipes any progress line Progress has drawn, and the verbosity
 * setting decides which printers speak.
 */
#include "report.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>

#include "bmp_header.h"
#include "bmp_layout.h"
#include "bmp_refusal.h"
#include "files.h"

namespace dibtool {

namespace {

namespace fh = bmp::file_header;
namespace ih = bmp::info_header;

using bmp::Refusal;

// The reason behind the library's last user message, told by the library.
Refusal g_message = Refusal::None;

// True while a progress line stands on the terminal: an error line wipes it first.
bool g_progressShown = false;

void wipe_progress() {
    if (!g_progressShown) return;
    // A carriage return, 79 spaces and another return blank the progress line and leave the cursor
    // at its start.
    std::fprintf(stderr, "\r%79s\r", "");
    g_progressShown = false;
}

// Only the Refusal the text maps to is kept; the second argument is ignored.
void on_message(const char* text, const char*) { g_message = bmp::message_reason(text); }

// Reading clears the slot, so a reason is reported at most once.
Refusal take_message() {
    const Refusal m = g_message;
    g_message = Refusal::None;
    return m;
}

std::string said(Refusal r) { return bmp::refusal_text(r); }

bmp::ByteView block(const unsigned char* b) { return {b, DibSize(b)}; }

std::string hex(std::uint64_t v) {
    char s[24];
    // Upper-case hex with a 0x prefix: 63488 prints as 0xF800.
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
    h.view = block(dib.GetBitmapInfo());
    const bmp::HeaderRecord r = bmp::read_info_header(h.view);  // as CDib reads it
    h.size = r.size, h.width = r.width, h.height = r.height, h.bitCount = r.bitCount, h.compression = r.compression;
    h.bitsHeld = DibSize(dib.GetBits());
    return h;
}

// Going through 64 bits lets the most negative int32 work: -2147483648 gives 2147483648.
std::uint64_t magnitude(std::int32_t v) { return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{v}) : static_cast<std::uint64_t>(v); }

std::string short_rows(std::uint64_t held, std::uint64_t rows, std::uint64_t stride) {
    return said(Refusal::RowsMissing) + ": " + n(held) + " bytes, " + n(rows) + " rows of " + n(stride) + " bytes";
}

// After LoadFile2Dib returned 0: the library's reason, told by its message
// or worked out by its check of the file's first bytes, with the details.
std::string why_not_loaded(const std::string& path, Refusal m) {
    if (m == Refusal::CannotOpen) {
        const std::string why = toolio::why_unreadable(path);
        return said(m) + ": " + (why.empty() ? std::string("reason unknown") : why);
    }
    // The reason is worked out from the first 14 bytes, or fewer for a short file, and from the
    // file's length.
    std::ifstream f(path, std::ios::binary);
    std::uint8_t head[fh::kLength] = {};
    f.read(reinterpret_cast<char*>(head), sizeof head);
    const auto got = static_cast<std::size_t>(f.gcount());
    // clear resets the flags a short read sets; without it, seekg and tellg would fail.
    f.clear();
    f.seekg(0, std::ios::end);
    const auto length = static_cast<std::uint64_t>(f.tellg());
    // A NotBitmap message is kept as it is; any other reason is worked out from the head bytes and
    // the length.
    const Refusal r = m == Refusal::NotBitmap ? m : bmp::check_file_head({head, got}, length);
    // head was zero-filled, so a file shorter than the header gives bfOffBits 0.
    const std::uint64_t offBits = bmp::load_u32(head + fh::kOffBits);
    switch (r) {
    case Refusal::NotBitmap: {
        if (got < fh::kLength) return said(r) + ": " + n(got) + " bytes, shorter than a 14-byte file header";
        char start[8];
        std::snprintf(start, sizeof start, "%02X %02X", head[0], head[1]);
        return said(r) + ": it starts with " + start + ", not \"BM\" (42 4D)";
    }
    case Refusal::OffsetInHeader: return said(r) + ": bfOffBits " + n(offBits);
    case Refusal::OffsetPastEnd: return said(r) + ": bfOffBits " + n(offBits) + ", " + n(length) + " bytes";
    case Refusal::BitsTooLarge: return said(r);
    default:
        // Any other outcome is reported as lack of memory, with the sizes of the two blocks the
        // file splits into. bfOffBits 54 in a 1000-byte file gives a 40-byte header block and a
        // 946-byte bits block.
        return said(Refusal::NoMemory) + ": for its " + n(offBits - fh::kLength) + "-byte header block and " +
               n(length - offBits) + "-byte bits block";
    }
}

}  // namespace

void install_message_handler() { DibSetMessageHandler(on_message); }

namespace {
Verbosity g_verbosity = Verbosity::Normal;
}

void set_verbosity(Verbosity v) { g_verbosity = v; }
Verbosity verbosity() { return g_verbosity; }

// Warnings and status lines are dropped only under Quiet, and verbose lines print only under
// Verbose. error_line prints whatever the verbosity.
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
    // A message left from an earlier call is cleared, so the one read afterwards belongs to this
    // load.
    take_message();
    try {
        if (dib.LoadFile2Dib(path.c_str()) == 1) return {};
    } catch (const DibFileError& e) {
        // After a file error the message is discarded; the exception carries the reason and the OS
        // error.
        take_message();
        return "not loaded: " + file_error(e);
    }
    return "not loaded: " + why_not_loaded(path, take_message());
}

// Why SaveDib2File refused before it created the file.
std::string why_no_save(CDib& dib) {
    const Header h = header_of(dib);
    bmp::SavePlan plan;
    // The check is run again on the blocks CDib holds, to learn which rule refused. None means the
    // check passed.
    const Refusal why = bmp::check_save(h.view, block(dib.GetBits()), plan);
    switch (why) {
    case Refusal::HeaderPastBlock: return said(why) + ": biSize " + n(h.size) + ", a block of " + n(h.view.size) + " bytes";
    case Refusal::ImageSizeInvalid:
        return said(why) + ": " + std::to_string(h.width) + " x " + std::to_string(h.height) + ", " + n(h.bitCount) +
               " bits, compression " + n(h.compression);
    case Refusal::None: return "refused";
    default: return said(why);
    }
}

std::string try_save(CDib& dib, const std::string& path) {
    take_message();
    try {
        if (dib.SaveDib2File(path.c_str()) == 1) return {};
    } catch (const DibFileError& e) {
        take_message();
        return "not written: " + file_error(e);
    }
    // Only CannotOpen is taken from the message; any other refusal is worked out from the blocks.
    if (take_message() == Refusal::CannotOpen) {
        const std::string why = toolio::why_unwritable(path);
        return "not written: " + said(Refusal::CannotOpen) + ": " + (why.empty() ? std::string("reason unknown") : why);
    }
    return "not written: " + why_no_save(dib);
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
    bmp::Rect32 cut{};
    const Refusal why = bmp::check_crop(h.view, block(dib.GetBits()), {r.left, r.top, r.right, r.bottom}, cut);
    const std::string picture = std::to_string(h.width) + " x " + std::to_string(h.height);
    switch (why) {
    case Refusal::RectEmpty:
    case Refusal::RectOutside:
        return said(why) + ": " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom) + " against " + picture;
    case Refusal::PictureEmpty: return said(why) + ": " + picture;
    case Refusal::HeaderTooShort: return said(why) + ": " + n(h.size) + " bytes";
    case Refusal::SubBytePixels: return said(why) + ": " + n(h.bitCount) + " bits";
    case Refusal::RowsMissing: {
        const auto rows = static_cast<std::uint64_t>(h.height);
        // The stride counts whole bytes a pixel: 24 bits give 24 and 32 give 32.
        return short_rows(h.bitsHeld, rows, bmp::row_stride(static_cast<std::uint64_t>(h.width), 8u * (h.bitCount / 8u)));
    }
    // A passing check leaves no rule to name, so the failure is reported as lack of memory.
    case Refusal::None: return said(Refusal::NoMemory);
    default: return said(why);
    }
}

std::string why_no_to24(CDib& dib) {
    const Header h = header_of(dib);
    const Refusal why = bmp::check_to24(h.view, block(dib.GetBits()));
    switch (why) {
    case Refusal::NotSixteenBit: return said(why) + ": it has " + n(h.bitCount) + " bits a pixel";
    case Refusal::NoBitFields: return said(why) + ": compression " + n(h.compression);
    case Refusal::NegativeWidth: return said(why) + ": " + std::to_string(h.width);
    case Refusal::RowsMissing: {
        // Rows count in either direction, so a top-down height is taken as its magnitude.
        const std::uint64_t rows = magnitude(h.height);
        return short_rows(h.bitsHeld, rows, bmp::row_stride(static_cast<std::uint64_t>(h.width), 16));
    }
    case Refusal::None: return said(Refusal::NoMemory);
    default: return said(why);
    }
}

std::string to24_note(CDib& dib) {
    const Header h = header_of(dib);
    const std::uint32_t red = h.view.u32(ih::kMasks);
    // Only 16-bit bit-field pictures get a note, and only when the red mask is something other
    // than 0xF800.
    if (h.bitCount == 16 && bmp::is(h.compression, bmp::Compression::BitFields) && red != 0xF800)
        return "its red mask is " + hex(red) + ", not 5-6-5 (0xF800): the 24-bit picture is black";
    return {};
}

std::string why_no_paint(CDib& dib, bool stretched) {
    bmp::PaintBacking b;
    const Refusal why = bmp::check_paint(block(dib.GetBitmapInfo()), block(dib.GetBits()), stretched, b);
    switch (why) {
    case Refusal::HeaderUndrawable: return said(why) + ": " + bmp::to_string(b.formatError);
    case Refusal::RunLengthNotHeld: return said(why) + ": biSizeImage " + n(b.format.sizeImage);
    case Refusal::StretchNeedsAllRows:
        return said(why) + ": the file holds " + n(b.rowsHeld) + " of " + n(static_cast<std::uint64_t>(b.format.height));
    case Refusal::None: return "refused";
    default: return said(why);
    }
}

bool picture_rect(CDib& dib, RECT* r) {
    const std::int64_t w = static_cast<LONG>(dib.Width());
    const std::int64_t h = static_cast<LONG>(dib.Height());
    const std::int64_t rows = h < 0 ? -h : h;
    // A height equal to LONG's minimum has a magnitude above LONG's maximum, so no rectangle is
    // formed and false is returned.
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

// A progress line still on screen is wiped when the Progress goes away.
Progress::~Progress() { wipe_progress(); }

void Progress::at(std::size_t index, const std::string& name) {
    if (!m_terminal) return;
    using namespace std::chrono;
    const auto now = steady_clock::now();
    // Only work that has already taken a while shows it, and a few times a second.
    if (now - m_start < milliseconds(500) || now - m_last < milliseconds(100)) return;
    m_last = now;
    g_progressShown = true;
    // Names over 50 characters keep their last 47 after "...", 50 characters in all. Padding to 60
    // overwrites longer text left from the last line.
    std::string shown = name.size() > 50 ? "..." + name.substr(name.size() - 47) : name;
    // The item number is shown counted from 1.
    std::fprintf(stderr, "\r[%zu/%zu] %-60s", index + 1, m_total, shown.c_str());
    std::fflush(stderr);
}

}  // namespace dibtool
