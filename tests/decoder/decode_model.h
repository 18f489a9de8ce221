#pragma once
// What a decode should leave in a surface, worked out straight from the file
// bytes with plain nested loops. It shares no code with the plug-in.
#include <cstdint>
#include <vector>

#include "bmp_builder.h"
#include "host_abi.h"

namespace decoder_test {

using testing_support::Bytes;
using testing_support::get16;
using testing_support::get32;

struct SurfaceShape {
    std::int32_t width, height, pitch;
    std::uint32_t format;
    std::size_t bpp() const { return (format & SURFACE_ARGB32) ? 4 : 1; }
    std::size_t bytes() const {
        return height ? static_cast<std::size_t>(pitch) * (height - 1) + width * bpp() : 0;
    }
};

struct ModelResult {
    int rc;
    Bytes surface;
};

inline std::uint8_t model_gray(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint8_t>((r + g + 2 * b) >> 2);
}

// Where the model looks for the colour table and the rows.
enum class Layout {
    // Table right after the header (biSize, at least 40; 12 bytes of masks
    // more behind a 40-byte BI_BITFIELDS header; 3-byte entries right after a
    // 12-byte core header). bfOffBits past the table: rows there when that
    // holds the rows asked for, else as for a 40-byte header. bfOffBits
    // inside the table: the table ends there (later entries black) and the
    // rows start there. bfOffBits before the table: rows as for a 40-byte
    // header (a core header: right after its table). Compressed files refused.
    Current,
    // As the plug-in did before it read biSize and bfOffBits: table 40 bytes
    // (52 when compressed) into the header, rows right after it, any
    // compression read as rows.
    FixedAt40,
};

// file: the whole file; visible: how many of its bytes the plug-in can see
// (bytes past file.size() but below visible read as zero).
inline ModelResult model_decode(Bytes file, std::size_t visible, const SurfaceShape& s, const Bytes& before,
                                const DecodeRequest& req, Layout layout = Layout::Current) {
    ModelResult out{-1, before};
    file.resize(visible < 54 ? 54 : visible, 0);
    const bool current = layout == Layout::Current;
    const std::uint32_t biSize = get32(&file[14]);
    const bool core = current && biSize == 12;
    if (visible < (core ? 26u : 54u)) return out;
    if (!(s.format & 0x10010)) return out;
    const std::uint64_t offBits = get32(&file[10]);
    const std::int64_t W = core ? get16(&file[18]) : static_cast<std::int32_t>(get32(&file[18]));
    const std::int64_t H = core ? get16(&file[20]) : static_cast<std::int32_t>(get32(&file[22]));
    const unsigned bc = core ? get16(&file[24]) : get16(&file[28]);
    const std::uint32_t comp = core ? 0 : get32(&file[30]);
    const std::uint64_t clr = core ? 0 : get32(&file[46]);
    if (current && comp != 0 && comp != 3) return out;
    std::int64_t w = req.width ? req.width : W, h = req.height ? req.height : H;
    std::int64_t dx = req.destX, dy = req.destY, sx = req.srcX, sy = req.srcY;
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || dx + w > s.width || dy + h > s.height || sx + w > W || sy + h > H)
        return out;
    if (s.format != SURFACE_ARGB32 && s.format != SURFACE_8BIT) return out;
    if (!(bc == 8 || (bc == 24 && s.format == SURFACE_ARGB32))) return out;
    const std::uint64_t entries = clr ? clr : (bc <= 8 ? 1u << bc : 0);
    const std::uint64_t entrySize = core ? 3 : 4;
    const std::uint64_t bpp = bc / 8;
    const std::uint64_t stride = (static_cast<std::uint64_t>(W) * bpp + 3) & ~std::uint64_t{3};
    const auto rowsFit = [&](std::uint64_t rows) {
        for (std::int64_t y = 0; y < h; ++y)
            for (std::int64_t x = 0; x < w; ++x) {
                const std::uint64_t at =
                    rows + static_cast<std::uint64_t>(H - 1 - (sy + y)) * stride + (sx + x) * bpp;
                if (at + bpp > visible) return false;
            }
        return true;
    };
    const std::uint64_t headerSize = core ? 12 : biSize < 40 ? 40 : biSize;
    const std::uint64_t table =
        current ? 14 + headerSize + (headerSize == 40 && comp == 3 ? 12 : 0) : 54 + (comp ? 12 : 0);
    const std::uint64_t tableEnd = table + entrySize * entries;
    const std::uint64_t oldPlace = core ? tableEnd : 54 + (comp ? 12 : 0) + 4 * entries;
    std::uint64_t rows = oldPlace;
    std::uint64_t tableLimit = ~std::uint64_t{0};  // file offset where the table ends at the latest
    if (current && offBits >= table && offBits < tableEnd) {
        rows = offBits;
        tableLimit = offBits;
    } else if (current && offBits >= tableEnd && rowsFit(offBits)) {
        rows = offBits;
    }
    if (!rowsFit(rows)) return out;
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint8_t* p =
                &file[rows + static_cast<std::uint64_t>(H - 1 - (sy + y)) * stride + (sx + x) * bpp];
            if (bc == 24) {
                std::uint8_t* q = &out.surface[(dy + y) * 4 * (s.pitch >> 2) + 4 * (dx + x)];
                q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 0xFF;
                continue;
            }
            std::uint8_t g = 0;
            const std::uint64_t entryEnd = table + entrySize * (*p + 1u);
            if (entryEnd <= visible && entryEnd <= tableLimit) {
                const std::uint8_t* e = &file[table + entrySize * *p];
                g = model_gray(e[2], e[1], e[0]);
            }
            if (s.format == SURFACE_ARGB32)
                out.surface[(dy + y) * 4 * (s.pitch >> 2) + 4 * (dx + x) + 3] = g;
            else
                out.surface[(dy + y) * s.pitch + dx + x] = g;
        }
    out.rc = 0;
    return out;
}

// A bottom-up file of the given depth with pattern pixels; 8-bit files get a
// colourful table of clrUsed entries (256 when 0).
inline Bytes make_bmp(std::int32_t w, std::int32_t h, std::uint16_t bc, std::uint32_t clrUsed = 0,
                      std::uint32_t seed = 7, std::uint32_t compression = 0) {
    testing_support::InfoHeader ih;
    ih.width = w;
    ih.height = h;
    ih.bitCount = bc;
    ih.clrUsed = clrUsed;
    ih.compression = compression;
    Bytes header = ih.bytes();
    if (compression) header.resize(header.size() + 12, 0);
    const std::uint32_t entries = clrUsed ? clrUsed : (bc <= 8 ? 1u << bc : 0);
    const Bytes table = testing_support::pattern(4 * entries, seed + 1);
    header.insert(header.end(), table.begin(), table.end());
    const std::int64_t absH = h < 0 ? -std::int64_t{h} : h;
    const std::size_t stride = ((static_cast<std::size_t>(w) * bc / 8) + 3) & ~std::size_t{3};
    return testing_support::bmp_file(header, testing_support::pattern(stride * absH, seed));
}

}  // namespace decoder_test
