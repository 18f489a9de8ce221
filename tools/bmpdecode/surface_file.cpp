/*
 * Turns a host surface into a .bmp file. write_surface sizes the file and builds both headers in
 * one buffer, with a gray colour table for 8-bit surfaces, then sends that buffer and the
 * surface's rows, bottom row first, to the file. A surface of one byte per pixel becomes an 8-bit
 * file and any other becomes a 32-bit one. A failed write leaves no file behind.
 */
#include "surface_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "row_writer.h"

namespace bmpdecode {

namespace {

constexpr std::uint64_t kFileHeader = 14;
constexpr std::uint64_t kInfoHeader = 40;
// The whole file, headers and table included, must fit this, so a surface whose file would be
// larger is refused instead of being written with a wrong size.
constexpr std::uint64_t kMaxFile = 0xFFFFFFFFu;  // bfSize is 32 bits

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_surface(const refhost::Surface& surface, const std::string& path, std::string* why) {
    const bool gray = surface.bytes_per_pixel() == 1;
    const std::uint64_t width = static_cast<std::uint64_t>(surface.width());
    const std::uint64_t height = static_cast<std::uint64_t>(surface.height());
    const std::uint64_t rowBytes = width * surface.bytes_per_pixel();
    // File rows are padded to a multiple of 4 bytes. A gray surface 5 pixels wide has 5 bytes of
    // pixels and a stride of 8, so 3 padding bytes; 32-bit rows never need padding.
    const std::uint64_t stride = (rowBytes + 3) & ~std::uint64_t{3};
    const std::uint64_t table = gray ? 256 * 4 : 0;
    // Pixels start after 14 + 40 = 54 bytes, or after 54 + 1024 = 1078 bytes when the 256-entry
    // gray table is present.
    const std::uint64_t offBits = kFileHeader + kInfoHeader + table;
    const std::uint64_t imageBytes = stride * height;
    if (surface.width() <= 0 || surface.height() <= 0 || offBits + imageBytes > kMaxFile) {
        *why = "no picture a .bmp file can hold";
        return false;
    }

    // Starts zeroed, so the reserved words, resolutions and colour counts not set below stay 0,
    // and so does the fourth byte of each table entry.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(offBits), 0);
    head[0] = 'B';
    head[1] = 'M';
    put32(head, 2, static_cast<std::uint32_t>(offBits + imageBytes));
    put32(head, 10, static_cast<std::uint32_t>(offBits));
    put32(head, 14, static_cast<std::uint32_t>(kInfoHeader));
    put32(head, 18, static_cast<std::uint32_t>(width));
    put32(head, 22, static_cast<std::uint32_t>(height));  // positive: bottom-up
    put16(head, 26, 1);
    put16(head, 28, gray ? 8 : 32);
    put32(head, 30, 0);  // BI_RGB
    put32(head, 34, static_cast<std::uint32_t>(imageBytes));
    for (std::uint32_t i = 0; i < table / 4; ++i) {
        const std::size_t at = static_cast<std::size_t>(offBits - table) + 4 * i;
        // Entry i sets blue, green and red all to i, so pixel value i shows as gray level i.
        head[at] = head[at + 1] = head[at + 2] = static_cast<std::uint8_t>(i);
    }

    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        *why = "cannot create the file";
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), f.get()) == head.size();
    // The surface's row 0 is the picture's top row; the file starts at the
    // bottom. Rows go out from the surface itself, each followed by its
    // padding; copying them into a buffer first would cost as much again.
    static const std::uint8_t kPadding[3] = {};
    const std::size_t padding = static_cast<std::size_t>(stride - rowBytes);
    const std::uint64_t pitch = static_cast<std::uint64_t>(surface.pitch());
    std::vector<RowSpan> spans;
    spans.reserve(static_cast<std::size_t>(height) * (padding ? 2 : 1));
    for (std::uint64_t y = height; y-- > 0;) {
        spans.push_back({surface.bits() + static_cast<std::size_t>(y * pitch), static_cast<std::size_t>(rowBytes)});
        if (padding) spans.push_back({kPadding, padding});
    }
    ok = ok && write_spans(f.get(), spans.data(), spans.size());
    // The file is released from its closer before closing so it is not closed twice. A failing
    // close counts as a failed write, since buffered bytes are flushed there.
    if (std::fclose(f.release()) != 0) ok = false;
    if (!ok) {
        *why = "write failed";
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace bmpdecode
