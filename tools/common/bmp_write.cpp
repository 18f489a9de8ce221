/*
 * write_bmp writes a picture held as rows in memory as a bottom-up BI_RGB .bmp file. It checks the
 * depth and size and builds both headers in one buffer, with a gray colour table for 8 bits. It
 * then hands that buffer and one span per row to the file, bottom row first, each row followed by
 * its padding. Errors carry the system's reason where errno gives one, and a failed write removes
 * the file.
 */
#include "bmp_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bmp_layout.h"
#include "row_writer.h"

namespace toolio {

namespace {

namespace fh = bmp::file_header;
namespace ih = bmp::info_header;

constexpr std::uint64_t kMaxFile = 0xFFFFFFFFu;  // bfSize is 32 bits

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_bmp(const std::string& path, const PictureRows& p, std::string* why) {
    const bool gray = p.bitsPerPixel == 8;
    if (!gray && p.bitsPerPixel != 32) {
        *why = "only 8- and 32-bit pictures are written";
        return false;
    }
    // A zero or negative width or height becomes 0 here and is refused below.
    const std::uint64_t width = p.width > 0 ? static_cast<std::uint64_t>(p.width) : 0;
    const std::uint64_t height = p.height > 0 ? static_cast<std::uint64_t>(p.height) : 0;
    const std::uint64_t rowBytes = width * (p.bitsPerPixel / 8);
    const std::uint64_t stride = bmp::row_stride(width, p.bitsPerPixel);
    const std::uint64_t table = gray ? 256 * 4 : 0;
    const std::uint64_t offBits = fh::kLength + ih::kLength + table;
    const std::uint64_t imageBytes = stride * height;
    if (width == 0 || height == 0 || offBits + imageBytes > kMaxFile) {
        *why = "no picture a .bmp file can hold";
        return false;
    }

    // Zero-filled, so the fields not stored below, such as the reserved words and the colour
    // count, stay 0.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(offBits), 0);
    bmp::store_u16(&head[fh::kType], fh::kSignature);
    bmp::store_u32(&head[fh::kSize], static_cast<std::uint32_t>(offBits + imageBytes));
    bmp::store_u32(&head[fh::kOffBits], static_cast<std::uint32_t>(offBits));
    std::uint8_t* info = &head[fh::kLength];
    bmp::store_u32(info + ih::kSize, ih::kLength);
    bmp::store_u32(info + ih::kWidth, static_cast<std::uint32_t>(width));
    bmp::store_u32(info + ih::kHeight, static_cast<std::uint32_t>(height));  // positive: bottom-up
    bmp::store_u16(info + ih::kPlanes, 1);
    bmp::store_u16(info + ih::kBitCount, static_cast<std::uint16_t>(p.bitsPerPixel));
    bmp::store_u32(info + ih::kCompression, static_cast<std::uint32_t>(bmp::Compression::Rgb));
    bmp::store_u32(info + ih::kSizeImage, static_cast<std::uint32_t>(imageBytes));
    for (std::uint32_t i = 0; i < table / 4; ++i) {
        const std::size_t at = static_cast<std::size_t>(offBits - table) + 4 * i;
        head[at] = head[at + 1] = head[at + 2] = static_cast<std::uint8_t>(i);
    }

    // Cleared so that a value left by earlier calls is not reported as the reason fopen failed.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        *why = std::string("cannot create the file: ") + (errno ? std::strerror(errno) : "reason unknown");
        return false;
    }
    errno = 0;
    bool ok = std::fwrite(head.data(), 1, head.size(), f.get()) == head.size();
    // The file starts at the bottom row. Rows go out from the picture itself,
    // each followed by its padding: copying them into a buffer first would
    // cost as much again.
    static const std::uint8_t kPadding[3] = {};
    const std::size_t padding = static_cast<std::size_t>(stride - rowBytes);
    std::vector<RowSpan> spans;
    spans.reserve(static_cast<std::size_t>(height) * (padding ? 2 : 1));
    for (std::uint64_t y = height; y-- > 0;) {
        // The row offset is signed, so a negative pitch, with rows lying upward in memory, is
        // followed as well.
        spans.push_back({p.top + static_cast<std::ptrdiff_t>(y) * p.pitch, static_cast<std::size_t>(rowBytes)});
        if (padding) spans.push_back({kPadding, padding});
    }
    ok = ok && write_spans(f.get(), spans.data(), spans.size());
    // Taken before fclose, which may set errno itself. fclose's errno is used only when the writes
    // left none.
    const int writeError = errno;
    if (std::fclose(f.release()) != 0) ok = false;
    if (!ok) {
        const int e = writeError ? writeError : errno;
        *why = std::string("write failed: ") + (e ? std::strerror(e) : "reason unknown");
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace toolio
