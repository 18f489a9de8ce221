// The two drawing calls on a bare surface.
//
// Both reduce to the same plan: for every destination column inside the
// surface, the source column it shows; for every destination row inside the
// surface, the stored source row it shows. Pixels whose source lies outside
// the image, or outside the rows the caller handed in, are left untouched.
#include <algorithm>
#include <cstring>

#include "row_kernels.h"
#include "soft_gdi.h"

namespace softgdi {

namespace {

// --- pixel readers: one source pixel as 0x00RRGGBB -------------------------

// Expands an n-bit channel value to 8 bits by repeating its bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    std::uint8_t table[256] = {};

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1u)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
        if (bits <= 8) {
            for (std::uint32_t v = 0; v < (1u << bits); ++v) {
                std::uint32_t out = 0;
                int filled = 0;
                while (filled < 8) {
                    const int take = std::min(bits, 8 - filled);
                    out |= (v >> (bits - take)) << (8 - filled - take);
                    filled += take;
                }
                table[v] = static_cast<std::uint8_t>(out);
            }
        }
    }
    std::uint32_t operator()(std::uint32_t px) const {
        const std::uint32_t v = (px & mask) >> shift;
        return bits <= 8 ? table[v] : (v >> (bits - 8)) & 0xFFu;
    }
};

struct Pal1 {
    const std::uint32_t* pal;
    std::uint32_t operator()(const std::uint8_t* row, std::uint32_t x) const {
        return pal[(row[x >> 3] >> (7 - (x & 7))) & 1u];
    }
};
struct Pal4 {
    const std::uint32_t* pal;
    std::uint32_t operator()(const std::uint8_t* row, std::uint32_t x) const {
        return pal[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u];
    }
};
struct Pal8 {
    const std::uint32_t* pal;
    std::uint32_t operator()(const std::uint8_t* row, std::uint32_t x) const { return pal[row[x]]; }
};
struct Bgr24 {
    std::uint32_t operator()(const std::uint8_t* row, std::uint32_t x) const {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16);
    }
};
// 32-bit pixels in blue, green, red order: the reference GDI copies the
// fourth byte along with them.
struct Bgra32 {
    std::uint32_t operator()(const std::uint8_t* row, std::uint32_t x) const {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * static_cast<std::size_t>(x), 4);
        return v;
    }
};
struct Masked16 {
    const Channel* ch;
    std::uint32_t operator()(const std::uint8_t* row, std::uint32_t x) const {
        const std::uint32_t px = bmp::load_u16(row + 2 * static_cast<std::size_t>(x));
        return (ch[0](px) << 16) | (ch[1](px) << 8) | ch[2](px);
    }
};
struct Masked32 {
    const Channel* ch;
    std::uint32_t operator()(const std::uint8_t* row, std::uint32_t x) const {
        const std::uint32_t px = bmp::load_u32(row + 4 * static_cast<std::size_t>(x));
        return (ch[0](px) << 16) | (ch[1](px) << 8) | ch[2](px);
    }
};

// Readers give 0x00RRGGBB (0xAARRGGBB for Bgra32); the surface takes B, G, R, A.
inline void store(std::uint8_t* d, std::uint32_t argb) {
    d[0] = static_cast<std::uint8_t>(argb);
    d[1] = static_cast<std::uint8_t>(argb >> 8);
    d[2] = static_cast<std::uint8_t>(argb >> 16);
    d[3] = static_cast<std::uint8_t>(argb >> 24);
}

// --- the plan ---------------------------------------------------------------

// Destination columns [first, first + n) of the surface and, per column, the
// source column (-1: none). Same shape for rows, with the row's index in the
// pixel array (stored row for run-length data).
struct Axis {
    std::int64_t first = 0;
    std::vector<std::int64_t> source;
    bool identity = false;  // source[i] == source[0] + i for all i, all valid
};

// The rows of the pixel array handed in, by their index in that array.
struct Rows {
    const std::uint8_t* bits;
    std::size_t size;
    std::uint64_t stride;
    std::int64_t count;  // rows the call announces

    const std::uint8_t* row(std::int64_t k) const {
        if (k < 0 || k >= count) return nullptr;
        const std::uint64_t end = (static_cast<std::uint64_t>(k) + 1) * stride;
        if (end > size) return nullptr;
        return bits + static_cast<std::uint64_t>(k) * stride;
    }
};

// Clips [start, start + n) to [0, limit).
bool clip(std::int64_t start, std::int64_t n, std::int64_t limit, std::int64_t& lo, std::int64_t& hi) {
    lo = std::max<std::int64_t>(start, 0);
    hi = std::min<std::int64_t>(start + n, limit);
    return lo < hi;
}

// Calls row(d, srow, stored) for each surface row that shows a stored source
// row, in order: d is its first pixel in the surface, srow the source row.
template <class Row>
void each_shown_row(const Surface& dst, const Axis& cols, const Axis& rows, const Rows& src, Row row) {
    for (std::size_t r = 0; r < rows.source.size(); ++r) {
        const std::int64_t stored = rows.source[r];
        if (stored < 0) continue;
        const std::uint8_t* srow = src.row(stored);
        if (!srow) continue;
        row(dst.pixels + (rows.first + static_cast<std::int64_t>(r)) * dst.stride + cols.first * 4, srow, stored);
    }
}

template <class Reader>
void draw_rows(const Surface& dst, const Axis& cols, const Axis& rows, const Rows& src, const Reader& read) {
    const std::size_t n = cols.source.size();
    // Only a fully written row may be copied for the next one.
    const bool full =
        cols.identity || std::none_of(cols.source.begin(), cols.source.end(), [](std::int64_t s) { return s < 0; });
    const std::uint8_t* previous = nullptr;
    std::int64_t previousStored = -1;
    each_shown_row(dst, cols, rows, src, [&](std::uint8_t* d, const std::uint8_t* srow, std::int64_t stored) {
        if (previous && stored == previousStored) {
            // A repeated source row: the row above already holds its pixels.
            std::memcpy(d, previous, n * 4);
        } else if (cols.identity) {
            const auto x0 = static_cast<std::uint32_t>(cols.source[0]);
            for (std::size_t i = 0; i < n; ++i) store(d + 4 * i, read(srow, x0 + static_cast<std::uint32_t>(i)));
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const std::int64_t sx = cols.source[i];
                if (sx >= 0) store(d + 4 * i, read(srow, static_cast<std::uint32_t>(sx)));
            }
        }
        previous = full ? d : nullptr;
        previousStored = stored;
    });
}

// The formats the row kernels convert: whole rows go through one kernel call,
// and a stretched row gathers its pixels from the source row converted once.
// The bytes are those of draw_rows with the matching reader.
enum class KernelFormat { Bgr24, Bgra32, Pal8 };

bool draw_rows_kernels(const Surface& dst, const Axis& cols, const Axis& rows, const Rows& src, KernelFormat kind,
                       const std::uint32_t* colours) {
    const bmpk::rows::Kernels* k = bmpk::rows::active();
    if (cols.source.empty()) return false;
    if (!cols.identity && std::any_of(cols.source.begin(), cols.source.end(), [](std::int64_t s) { return s < 0; }))
        return false;
    const std::size_t n = cols.source.size();
    const std::uint64_t out = std::uint64_t{4} * n * rows.source.size();
    const bool stream = out >= bmpk::rows::kStreamThreshold;
    const std::size_t srcBpp = kind == KernelFormat::Bgr24 ? 3 : kind == KernelFormat::Bgra32 ? 4 : 1;
    // Converts `count` source pixels from `s` into 32-bit pixels at `d`.
    auto convert = [&](std::uint8_t* d, const std::uint8_t* s, std::size_t count, bool streamed) {
        switch (kind) {
        case KernelFormat::Bgr24: k->bgr24_to_bgrx32(d, s, count, 0, streamed); break;
        case KernelFormat::Bgra32: k->copy(d, s, 4 * count, streamed); break;
        case KernelFormat::Pal8: k->lookup8_to32(d, s, count, colours, streamed); break;
        }
    };

    // A stretched row: the source columns it shows, relative to the first of
    // them, worked out once for the call.
    std::int64_t lo = 0;
    std::vector<std::int32_t> gather;
    std::vector<std::uint8_t> span;
    if (!cols.identity) {
        const auto range = std::minmax_element(cols.source.begin(), cols.source.end());
        lo = *range.first;
        gather.resize(n);
        for (std::size_t i = 0; i < n; ++i) gather[i] = static_cast<std::int32_t>(cols.source[i] - lo);
        if (kind != KernelFormat::Bgra32) span.resize(4 * static_cast<std::size_t>(*range.second - lo + 1));
    }
    const std::uint8_t* spanOf = nullptr;  // the source row `span` holds
    each_shown_row(dst, cols, rows, src, [&](std::uint8_t* d, const std::uint8_t* srow, std::int64_t) {
        const std::uint8_t* first = srow + srcBpp * static_cast<std::size_t>(cols.identity ? cols.source[0] : lo);
        // A repeated source row is converted again rather than copied from the
        // row above: its source is still in the cache, the streamed row is not.
        if (cols.identity) {
            convert(d, first, n, stream);
        } else if (kind == KernelFormat::Bgra32) {
            k->gather32(d, first, gather.data(), n, stream);
        } else {
            if (spanOf != first) {
                convert(span.data(), first, span.size() / 4, false);
                spanOf = first;
            }
            k->gather32(d, span.data(), gather.data(), n, stream);
        }
    });
    return true;
}

// --- run-length data ---------------------------------------------------------

// What the stretched path shows where the data skips pixels: the decoded
// picture starts out as colour 0 there, while the unscaled path leaves the
// surface as it was.
enum class RleSkipped { Untouched, FirstColour };

// Walks RLE8/RLE4 data: `run(x, y, n, index)` for every run of pixels that
// starts inside the picture, with index(k) the colour index of its k-th pixel,
// and `row_end(y)` when row y is complete; row_end returns the next row that
// still matters to it, so rows after the data ends cost nothing however tall
// the picture claims to be. Returns false for data the
// reference GDI refuses: an absolute run that runs past the end of its row.
template <class Run, class RowEnd>
bool walk_rle(const DibFormat& f, Block data, Run run, RowEnd row_end) {
    const bool four = f.compression == Compression::Rle4;
    const std::uint8_t* p = data.data;
    const std::size_t size = data.size;
    std::int64_t x = 0, y = 0;
    std::size_t i = 0;
    while (i + 2 <= size && y < f.height) {
        const std::uint8_t count = p[i];
        const std::uint8_t value = p[i + 1];
        i += 2;
        if (count) {
            const std::uint8_t hi = value >> 4, lo = value & 15;
            if (four)
                run(x, y, count, [=](std::int64_t k) -> std::uint32_t { return (k & 1) ? lo : hi; });
            else
                run(x, y, count, [=](std::int64_t) -> std::uint32_t { return value; });
            x += count;
        } else if (value == 0) {  // end of line
            row_end(y++);
            x = 0;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: right and up
            if (i + 2 > size) break;
            x += p[i];
            for (int k = 0; k < p[i + 1] && y < f.height; ++k) row_end(y++);
            i += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1u) / 2u : value;
            if (i + bytes > size) break;
            if (x + value > f.width) return false;
            const std::uint8_t* literal = p + i;
            if (four)
                run(x, y, value, [=](std::int64_t k) -> std::uint32_t {
                    return (literal[k >> 1] >> ((k & 1) ? 0 : 4)) & 15u;
                });
            else
                run(x, y, value, [=](std::int64_t k) -> std::uint32_t { return literal[k]; });
            x += value;
            i += (bytes + 1u) & ~std::size_t{1};
        }
    }
    while (y < f.height) y = std::max<std::int64_t>(y + 1, row_end(y));
    return true;
}

bool rle_valid(const DibFormat& f, Block data) {
    return walk_rle(f, data, [](std::int64_t, std::int64_t, std::int64_t, auto) {},
                    [&f](std::int64_t) -> std::int64_t { return f.height; });
}

// Paints every decoded pixel that the plan shows. Only the source columns the
// plan needs are kept for the current row, so hostile dimensions cost nothing.
void draw_rle(const Surface& dst, const DibFormat& f, const Axis& cols, const Axis& rows, Block data,
              RleSkipped skipped) {
    std::vector<std::int64_t> wanted;  // sorted distinct source columns shown
    for (std::int64_t sx : cols.source)
        if (sx >= 0) wanted.push_back(sx);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::pair<std::int64_t, std::int64_t>> rowOrder;  // (source row, destination row)
    for (std::size_t r = 0; r < rows.source.size(); ++r)
        if (rows.source[r] >= 0) rowOrder.emplace_back(rows.source[r], rows.first + static_cast<std::int64_t>(r));
    if (wanted.empty() || rowOrder.empty()) return;
    std::sort(rowOrder.begin(), rowOrder.end());
    std::vector<std::int32_t> slotOfCol(cols.source.size(), -1);
    for (std::size_t i = 0; i < cols.source.size(); ++i)
        if (cols.source[i] >= 0)
            slotOfCol[i] = static_cast<std::int32_t>(
                std::lower_bound(wanted.begin(), wanted.end(), cols.source[i]) - wanted.begin());

    const std::int32_t blank = skipped == RleSkipped::FirstColour ? 0 : -1;
    std::vector<std::int32_t> slot(wanted.size(), blank);  // colour index; -1 leaves the surface alone
    std::size_t next = 0;
    auto run = [&](std::int64_t x, std::int64_t, std::int64_t n, auto index) {
        const std::int64_t end = std::min<std::int64_t>(x + n, f.width);  // runs past the row are cut
        for (auto it = std::lower_bound(wanted.begin(), wanted.end(), x); it != wanted.end() && *it < end; ++it)
            slot[static_cast<std::size_t>(it - wanted.begin())] = static_cast<std::int32_t>(index(*it - x));
    };
    auto row_end = [&](std::int64_t y) -> std::int64_t {
        while (next < rowOrder.size() && rowOrder[next].first < y) ++next;
        for (std::size_t k = next; k < rowOrder.size() && rowOrder[k].first == y; ++k) {
            std::uint8_t* d = dst.pixels + rowOrder[k].second * dst.stride + cols.first * 4;
            for (std::size_t i = 0; i < slotOfCol.size(); ++i) {
                const std::int32_t s = slotOfCol[i];
                if (s >= 0 && slot[static_cast<std::size_t>(s)] >= 0)
                    store(d + 4 * i, f.colours[slot[static_cast<std::size_t>(s)]]);
            }
        }
        std::fill(slot.begin(), slot.end(), blank);
        for (std::size_t k = next; k < rowOrder.size(); ++k)
            if (rowOrder[k].first > y) return rowOrder[k].first;
        return f.height;
    };
    walk_rle(f, data, run, row_end);
}

// --- dispatch ----------------------------------------------------------------

void draw(const Surface& dst, const DibFormat& f, const Axis& cols, const Axis& rows, const Rows& src, Block bits,
          RleSkipped skipped) {
    if (cols.source.empty() || rows.source.empty()) return;
    if (f.is_rle()) {
        draw_rle(dst, f, cols, rows, bits, skipped);
        return;
    }
    switch (f.bitCount) {
    case 1: draw_rows(dst, cols, rows, src, Pal1{f.colours}); return;
    case 4: draw_rows(dst, cols, rows, src, Pal4{f.colours}); return;
    case 8:
        if (!draw_rows_kernels(dst, cols, rows, src, KernelFormat::Pal8, f.colours))
            draw_rows(dst, cols, rows, src, Pal8{f.colours});
        return;
    case 24:
        if (!draw_rows_kernels(dst, cols, rows, src, KernelFormat::Bgr24, nullptr))
            draw_rows(dst, cols, rows, src, Bgr24{});
        return;
    default: break;
    }
    const Channel ch[3] = {Channel(f.masks[0]), Channel(f.masks[1]), Channel(f.masks[2])};
    if (f.bitCount == 16)
        draw_rows(dst, cols, rows, src, Masked16{ch});
    else if (f.masks[0] == 0xFF0000 && f.masks[1] == 0x00FF00 && f.masks[2] == 0x0000FF) {
        if (!draw_rows_kernels(dst, cols, rows, src, KernelFormat::Bgra32, nullptr))
            draw_rows(dst, cols, rows, src, Bgra32{});
    }
    else
        draw_rows(dst, cols, rows, src, Masked32{ch});
}

void mark_identity(Axis& a) {
    a.identity = !a.source.empty() && a.source[0] >= 0;
    for (std::size_t i = 0; a.identity && i < a.source.size(); ++i)
        a.identity = a.source[i] == a.source[0] + static_cast<std::int64_t>(i);
}

bool usable(const Surface& s) { return s.pixels && s.width > 0 && s.height > 0; }

}  // namespace

int set_dibits_to_surface(const Surface& dst, const SetBitsArgs& a, Block header, Block bits) {
    DibFormat f;
    if (parse_format(header, f) != FormatError::Ok || !usable(dst)) return 0;
    if (a.width == 0 || a.height == 0) return 0;
    if (a.scanLines == 0 || a.startScan >= static_cast<std::uint32_t>(f.height)) return 0;
    const std::int64_t start = a.startScan;
    const std::int64_t lines = std::min<std::int64_t>(a.scanLines, f.height - start);
    const std::int64_t w = a.width, h = a.height;
    // Nothing of the source rectangle inside the image: nothing to draw.
    if (a.xSrc >= f.width || a.xSrc + w <= 0 || a.ySrc >= f.height || a.ySrc + h <= 0) return 0;
    if (f.is_rle() && !rle_valid(f, bits)) return 0;

    Axis cols, rows;
    std::int64_t lo, hi;
    if (clip(a.xDest, w, dst.width, lo, hi)) {
        cols.first = lo;
        for (std::int64_t x = lo; x < hi; ++x) {
            const std::int64_t sx = a.xSrc + (x - a.xDest);
            cols.source.push_back(sx >= 0 && sx < f.width ? sx : -1);
        }
    }
    if (clip(a.yDest, h, dst.height, lo, hi)) {
        rows.first = lo;
        for (std::int64_t y = lo; y < hi; ++y) {
            // Scan lines count from the bottom row of the picture, whichever
            // way the rows are stored, and so does ySrc.
            const std::int64_t scan = a.ySrc + (h - 1 - (y - a.yDest));
            std::int64_t k = -1;
            if (scan >= 0 && scan < f.height) {
                if (f.is_rle())
                    k = scan;  // run-length data always holds the whole picture
                else if (scan >= start && scan < start + lines)
                    // The band's rows lie in the array in stored order.
                    k = f.topDown ? start + lines - 1 - scan : scan - start;
            }
            rows.source.push_back(k);
        }
    }
    mark_identity(cols);
    draw(dst, f, cols, rows, Rows{bits.data, bits.size, f.stride, lines}, bits, RleSkipped::Untouched);
    return static_cast<int>(lines);
}

namespace {

// Nearest-pixel maps of destination index k (0-based) of n destination pixels
// onto m source pixels. GDI leaves the choice open; these are the choices of
// the reference GDI we compare with. Enlarging takes the source pixel under
// the centre of the destination pixel, ties going to the lower index. When
// shrinking, columns run an error term that starts half a destination pixel
// in, and rows (counted from the top) round k * m / n half up.
std::int64_t nearest(std::int64_t k, std::int64_t n, std::int64_t m) {
    if (m > n) return ((k + 1) * m - (n + 1) / 2) / n;
    return ((2 * k + 1) * m - 1) / (2 * n);
}
std::int64_t nearest_row(std::int64_t k, std::int64_t n, std::int64_t m) {
    if (m > n) return (k * m + n / 2) / n;
    return ((2 * k + 1) * m - 1) / (2 * n);
}

}  // namespace

int stretch_dibits_to_surface(const Surface& dst, const StretchArgs& a, Block header, Block bits) {
    DibFormat f;
    if (parse_format(header, f) != FormatError::Ok || !usable(dst)) return 0;
    if (!a.destWidth || !a.destHeight || !a.srcWidth || !a.srcHeight) return 0;

    // A negative extent names the rectangle that ends at the given corner.
    const std::int64_t nDx = a.destWidth < 0 ? -std::int64_t{a.destWidth} : a.destWidth;
    const std::int64_t nDy = a.destHeight < 0 ? -std::int64_t{a.destHeight} : a.destHeight;
    const std::int64_t nSx = a.srcWidth < 0 ? -std::int64_t{a.srcWidth} : a.srcWidth;
    const std::int64_t nSy = a.srcHeight < 0 ? -std::int64_t{a.srcHeight} : a.srcHeight;
    const std::int64_t dx0 = a.destWidth < 0 ? std::int64_t{a.xDest} + a.destWidth + 1 : a.xDest;
    const std::int64_t dy0 = a.destHeight < 0 ? std::int64_t{a.yDest} + a.destHeight + 1 : a.yDest;
    const std::int64_t sx0 = a.srcWidth < 0 ? std::int64_t{a.xSrc} + a.srcWidth + 1 : a.xSrc;
    const std::int64_t sy0 = a.srcHeight < 0 ? std::int64_t{a.ySrc} + a.srcHeight + 1 : a.ySrc;
    const bool mirrorX = (a.destWidth < 0) != (a.srcWidth < 0);
    const bool mirrorY = (a.destHeight < 0) != (a.srcHeight < 0);

    if (f.is_rle() && !rle_valid(f, bits)) return 0;

    Axis cols, rows;
    std::int64_t lo, hi;
    if (clip(dx0, nDx, dst.width, lo, hi)) {
        cols.first = lo;
        for (std::int64_t x = lo; x < hi; ++x) {
            const std::int64_t k = mirrorX ? nDx - 1 - (x - dx0) : x - dx0;
            const std::int64_t sx = sx0 + nearest(k, nDx, nSx);
            cols.source.push_back(sx >= 0 && sx < f.width ? sx : -1);
        }
    }
    if (clip(dy0, nDy, dst.height, lo, hi)) {
        rows.first = lo;
        for (std::int64_t y = lo; y < hi; ++y) {
            const std::int64_t k = mirrorY ? nDy - 1 - (y - dy0) : y - dy0;
            // ySrc counts from the bottom row of the picture; k from the top of the rectangle.
            const std::int64_t scan = sy0 + (nSy - 1 - nearest_row(k, nDy, nSy));
            const std::int64_t stored = f.topDown ? f.height - 1 - scan : scan;
            rows.source.push_back(scan >= 0 && scan < f.height ? stored : -1);
        }
    }
    mark_identity(cols);
    draw(dst, f, cols, rows, Rows{bits.data, bits.size, f.stride, f.height}, bits, RleSkipped::FirstColour);
    return static_cast<int>(nSy);
}

}  // namespace softgdi
