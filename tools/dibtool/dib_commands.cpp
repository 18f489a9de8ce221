// The subcommands that work through CDib: copy, crop, blit, paste, to24, paint.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Dibdll.h"
#include "canvas.h"
#include "commands.h"
#include "header.h"
#include "inout.h"
#include "pipes.h"
#include "report.h"

namespace dibtool {

namespace {

// `what` replaces the word "from" before the source name, e.g. "cut 0,0,10,10 of".
void wrote(const std::string& out, CDib& dib, const std::string& from, const std::string& what = "") {
    status_line(shown_name(out, true) + ": " + shape(dib) + (is_png_name(out) ? ", PNG" : "") + " (" +
                (what.empty() ? "from " : what + " ") + shown_name(from, false) + ")");
}

// The refusal text that read_header gives is dropped; callers use only the facts.
HeaderFacts facts_of(CDib& dib) {
    HeaderFacts h;
    std::string why;
    read_header({dib.GetBitmapInfo(), DibSize(dib.GetBitmapInfo())}, &h, &why);
    return h;
}

// The old positional rectangle: four numbers LEFT TOP RIGHT BOTTOM.
RECT rect_operand(const std::vector<std::string>& o, std::size_t at, std::size_t count) {
    // Callers pass a count of 1 or 4: one operand is parsed as a whole rectangle, four as separate
    // edges.
    if (count == 1) return parse_rect(o[at], "RECT");
    return RECT{parse_int(o[at], "LEFT"), parse_int(o[at + 1], "TOP"), parse_int(o[at + 2], "RIGHT"),
                parse_int(o[at + 3], "BOTTOM")};
}

// These return the larger and the smaller of the two numbers; they are used for clipping in paste.
std::int64_t clamp_lo(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
std::int64_t clamp_hi(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

}  // namespace

int copy_command(const Args& args) {
    args.expect(2, 2, "IN OUT");
    const std::string in = args.operands()[0], out = args.operands()[1];
    CDib dib;
    Opened facts;
    // CDib's save of what it loaded: the header stays as the file has it.
    if (!open_picture(dib, in, &facts, false)) return 1;
    // The header's pixel byte count is compared with the size of the bits CDib actually holds.
    if (facts.truncated)
        warning_line(shown_name(in, false), "the file is cut short: its header describes " +
                                                std::to_string(facts.header.pixelBytes()) + " bytes of pixels, it holds " +
                                                std::to_string(DibSize(dib.GetBits())) + "; the copy holds as few");
    // The note applies only to a BMP copied to a BMP.
    if (!facts.png && !is_png_name(out) && facts.header.entriesStored < facts.header.entriesUsed)
        verbose_line(shown_name(in, false), "the colour table is shorter than the depth's; the copy gets a full one");
    if (!put_dib(dib, out, in)) return 1;
    // A core header is described from the header facts, not by shape().
    if (facts.header.core)
        status_line(shown_name(out, true) + ": " + std::to_string(facts.header.width) + " x " +
                    std::to_string(facts.header.height) + ", " + std::to_string(facts.header.bitCount) +
                    " bits, core header" + (is_png_name(out) ? ", PNG" : "") + " (from " + shown_name(in, false) + ")");
    else
        wrote(out, dib, in);
    return 0;
}

int crop_command(const Args& args) {
    args.expect(3, 6, "IN OUT RECT");
    const auto& o = args.operands();
    // expect admits 3 to 6 operands, but only 3 (one RECT operand) and 6 (four edges) are
    // accepted, so the count passed on is 1 or 4.
    if (o.size() != 3 && o.size() != 6)
        throw UsageError("a rectangle is one operand (WxH+X+Y or L,T,R,B) or four (LEFT TOP RIGHT BOTTOM)");
    const RECT r = rect_operand(o, 2, o.size() - 2);
    CDib dib, part;
    if (!open_picture(dib, o[0])) return 1;
    // CreateSubDib reports success as 1; anything else is explained by why_no_crop.
    if (dib.CreateSubDib(&part, r) != 1) {
        error_line(shown_name(o[0], false), "not cut: " + why_no_crop(dib, r));
        return 1;
    }
    if (!put_dib(part, o[1], o[0])) return 1;
    wrote(o[1], part, o[0], "cut " + rect_text(r) + " of");
    return 0;
}

int blit_command(const Args& args) {
    args.expect(4, 9, "SRC DEST OUT RECT [X,Y]");
    const auto& o = args.operands();
    // Four operands copy RECT to the same place in DEST, five move it to X,Y, and nine are the old
    // form.
    if (o.size() != 4 && o.size() != 5 && o.size() != 9)
        throw UsageError("blit takes SRC DEST OUT RECT [X,Y], or the old SRC DEST OUT SX SY DX DY WIDTH HEIGHT");
    CDib src, dst;
    if (!open_picture(src, o[0]) || !open_picture(dst, o[1])) return 1;
    // The heights are read through LONG, so a top-down picture's height is negative here, which
    // the no-overlap message tests.
    const std::int64_t hs = static_cast<LONG>(src.Height()), hd = static_cast<LONG>(dst.Height());
    POINT from{}, to{};
    SIZE extent{};
    if (o.size() == 9) {
        // The old form: the library's own coordinates, rows from the bottom.
        from = POINT{parse_int(o[3], "SX"), parse_int(o[4], "SY")};
        to = POINT{parse_int(o[5], "DX"), parse_int(o[6], "DY")};
        extent = SIZE{parse_int(o[7], "WIDTH"), parse_int(o[8], "HEIGHT")};
    } else {
        const RECT r = parse_rect(o[3], "RECT");
        std::int32_t dx = r.left, dy = r.top;
        // Without X,Y the destination is the rectangle's own top-left.
        if (o.size() == 5) parse_pair(o[4], "X,Y", &dx, &dy);
        extent = SIZE{r.right - r.left, r.bottom - r.top};
        // From the top-left to BitBlt's rows from the bottom, in each picture.
        const auto flip = [](std::int64_t height, std::int64_t top, std::int64_t h) {
            const std::int64_t y = height - top - h;
            return static_cast<LONG>(std::max<std::int64_t>(std::min<std::int64_t>(y, INT32_MAX), INT32_MIN));
        };
        from = POINT{r.left, flip(hs, r.top, extent.cy)};
        to = POINT{dx, flip(hd, dy, extent.cy)};
    }
    // Depths are compared only after all operands have parsed, so a usage error is reported first.
    if (src.GetBitsCount() != dst.GetBitsCount()) {
        error_line(shown_name(o[0], false), "not copied: its pixels have " + std::to_string(src.GetBitsCount()) +
                                                " bits, those of " + o[1] + " " + std::to_string(dst.GetBitsCount()) +
                                                "; blit copies between equal depths");
        return 1;
    }
    // BitBlt copies where both rectangles and both images overlap, in place.
    const std::int64_t left = std::max({std::int64_t{0}, std::int64_t{from.x}, std::int64_t{to.x}});
    const std::int64_t bottomUp0 = std::max({std::int64_t{0}, std::int64_t{from.y}, std::int64_t{to.y}});
    const std::int64_t right = std::min({std::int64_t{static_cast<LONG>(src.Width())}, std::int64_t{from.x} + extent.cx,
                                         std::int64_t{to.x} + extent.cx, std::int64_t{static_cast<LONG>(dst.Width())}});
    const std::int64_t bottomUp1 =
        std::min({hs, std::int64_t{from.y} + extent.cy, std::int64_t{to.y} + extent.cy, hd});
    if (right <= left || bottomUp1 <= bottomUp0) {
        std::string why = "nothing copied: ";
        if (hd < 0 || hs < 0)
            why += std::string(hd < 0 ? o[1] : o[0]) +
                   " is stored top row first (negative height), and BitBlt copies nothing then; paste places "
                   "pictures into any";
        else
            why += "the two rectangles do not overlap inside both pictures (blit copies each pixel to the same place "
                   "it has in SRC; paste places SRC at an offset)";
        error_line(shown_name(o[1], false), why);
        return 1;
    }
    if (dst.BitBlt(&src, from, to, extent, 0) != 1) {
        error_line(shown_name(o[0], false), "not copied: BitBlt refused");
        return 1;
    }
    if (!put_dib(dst, o[2], o[1])) return 1;
    // The bottom-up rows are turned back into top-based rows of DEST for the message.
    const RECT done{static_cast<LONG>(left), static_cast<LONG>(hd - bottomUp1), static_cast<LONG>(right),
                    static_cast<LONG>(hd - bottomUp0)};
    wrote(o[2], dst, o[1], "with pixels " + rect_text(done) + " of " + shown_name(o[0], false) + " in");
    return 0;
}

int paste_command(const Args& args) {
    args.expect(3, 4, "SRC DEST OUT [X,Y]");
    const auto& o = args.operands();
    std::int32_t x = 0, y = 0;
    if (o.size() == 4) parse_pair(o[3], "X,Y", &x, &y);
    // --at is parsed after the positional X,Y, so it wins when both are given.
    if (const std::string* at = args.value("--at")) parse_pair(*at, "--at", &x, &y);
    CDib src, dst;
    if (!open_picture(src, o[0]) || !open_picture(dst, o[1])) return 1;
    const HeaderFacts s = facts_of(src), d = facts_of(dst);
    const std::string srcName = shown_name(o[0], false), dstName = shown_name(o[1], false);
    const auto refuse = [&](const std::string& file, const std::string& why) {
        error_line(file, "not pasted: " + why);
        return 1;
    };
    // Both headers go through the same checks, the source first, and the first failure ends the
    // command.
    for (const auto* f : {&s, &d}) {
        const std::string& name = f == &s ? srcName : dstName;
        if (f->bitCount != 1 && f->bitCount != 2 && f->bitCount != 4 && f->bitCount != 8 && f->bitCount != 16 &&
            f->bitCount != 24 && f->bitCount != 32)
            return refuse(name, "pixels of " + std::to_string(f->bitCount) + " bits are none paste copies");
        // Only 0 and 3, the uncompressed and bit-field kinds, are accepted.
        if (f->compression != 0 && f->compression != 3)
            return refuse(name, "its pixels are compressed (" + f->compressionName() + ")");
        if (f->width <= 0 || f->rows() == 0) return refuse(name, "a picture of " + std::to_string(f->width) + " x " + std::to_string(f->height) + " has no pixels");
        const std::uint64_t held = DibSize(f == &s ? src.GetBits() : dst.GetBits());
        // A header describing more pixel bytes than are held is refused, so every row pointer used
        // below stays inside the bits.
        if (f->pixelBytes() > held)
            return refuse(name, "the file holds " + std::to_string(held) + " bytes of pixels, fewer than the " +
                                    std::to_string(f->rows()) + " rows of " + std::to_string(f->stride()) +
                                    " bytes its header describes");
    }
    if (s.bitCount != d.bitCount)
        return refuse(srcName, "its pixels have " + std::to_string(s.bitCount) + " bits, those of " + dstName + " " +
                                   std::to_string(d.bitCount) + "; paste copies between equal depths");
    // The masks matter only for 16 and 32 bits.
    if ((s.bitCount == 16 || s.bitCount == 32) && !std::equal(s.masks, s.masks + 3, d.masks))
        return refuse(srcName, "its bit-field masks differ from those of " + dstName);
    if (s.bitCount <= 8) {
        // The tables are compared over the entries both store; a difference only warns.
        const std::size_t n = static_cast<std::size_t>(std::min(s.entriesStored, d.entriesStored)) * s.entryBytes;
        if (n && std::memcmp(src.GetBitmapInfo() + s.tableOffset, dst.GetBitmapInfo() + d.tableOffset, n) != 0)
            warning_line(srcName, "its colour table differs from that of " + dstName +
                                      ": the colour indices are copied as they are");
    }
    // The source is clipped to the destination: a 10 x 10 source at -3,2 in a 20 x 20 picture
    // covers x 0..7 and y 2..12, taking source columns 3..9.
    const std::int64_t x0 = clamp_lo(x, 0), y0 = clamp_lo(y, 0);
    const std::int64_t x1 = clamp_hi(std::int64_t{x} + s.width, d.width);
    const std::int64_t y1 = clamp_hi(std::int64_t{y} + static_cast<std::int64_t>(s.rows()), static_cast<std::int64_t>(d.rows()));
    if (x1 <= x0 || y1 <= y0) {
        error_line(dstName, "nothing pasted: " + srcName + " (" + std::to_string(s.width) + " x " +
                                   std::to_string(s.rows()) + ") placed at " + std::to_string(x) + "," +
                                   std::to_string(y) + " lies outside the " + std::to_string(d.width) + " x " +
                                   std::to_string(d.rows()) + " picture; nothing written");
        return 1;
    }
    const unsigned bits = s.bitCount;
    // ty and sy count rows from the top; each picture's topDown() decides whether a row is stored
    // at that index or counted back from the last row.
    for (std::int64_t ty = y0; ty < y1; ++ty) {
        const std::uint64_t sy = static_cast<std::uint64_t>(ty - y), dy = static_cast<std::uint64_t>(ty);
        const std::uint8_t* srow = src.GetBits() + s.stride() * (s.topDown() ? sy : s.rows() - 1 - sy);
        std::uint8_t* drow = dst.GetBits() + d.stride() * (d.topDown() ? dy : d.rows() - 1 - dy);
        // At 8 bits and above, pixels are whole bytes, so each clipped row is copied with one
        // memcpy.
        if (bits >= 8) {
            const std::size_t px = bits / 8;
            std::memcpy(drow + static_cast<std::size_t>(x0) * px, srow + static_cast<std::size_t>(x0 - x) * px,
                        static_cast<std::size_t>(x1 - x0) * px);
            continue;
        }
        // Below 8 bits, pixels are packed from the high bit down: at 4 bits, source pixel 3 has sb
        // = 12, so it is in byte 1 with shift 8 - 4 - 4 = 0, the low nibble.
        for (std::int64_t tx = x0; tx < x1; ++tx) {
            const auto sb = static_cast<std::uint64_t>(tx - x) * bits, db = static_cast<std::uint64_t>(tx) * bits;
            const unsigned mask = (1u << bits) - 1;
            const unsigned v = (srow[sb / 8] >> (8 - bits - sb % 8)) & mask;
            const unsigned shift = 8 - bits - static_cast<unsigned>(db % 8);
            drow[db / 8] = static_cast<std::uint8_t>((drow[db / 8] & ~(mask << shift)) | (v << shift));
        }
    }
    // The destination picture, now with the pasted pixels, is written to OUT.
    if (!put_dib(dst, o[2], o[1])) return 1;
    const RECT done{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1), static_cast<LONG>(y1)};
    wrote(o[2], dst, o[1], "with " + srcName + " pasted at " + rect_text(done) + " of");
    return 0;
}

int to24_command(const Args& args) {
    args.expect(2, 2, "IN OUT");
    const std::string in = args.operands()[0], out = args.operands()[1];
    CDib dib, wide;
    if (!open_picture(dib, in)) return 1;
    const HeaderFacts h = facts_of(dib);
    // A 16-bit bit-field picture with other than 5-6-5 masks is refused here; other depths are
    // left to Convert16To24 and why_no_to24.
    if (h.bitCount == 16 && h.compression == 3 && (h.masks[0] != 0xF800 || h.masks[1] != 0x07E0 || h.masks[2] != 0x001F)) {
        char masks[64];
        std::snprintf(masks, sizeof masks, "0x%X, 0x%X, 0x%X", h.masks[0], h.masks[1], h.masks[2]);
        error_line(shown_name(in, false), std::string("not converted: its masks are ") + masks +
                                              ", not 5-6-5 (0xF800, 0x7E0, 0x1F); to24 converts 5-6-5 only "
                                              "(paint converts any depth to 32 bits)");
        return 1;
    }
    if (dib.Convert16To24(&wide) != 1) {
        error_line(shown_name(in, false), "not converted: " + why_no_to24(dib));
        return 1;
    }
    if (!put_dib(wide, out, in)) return 1;
    wrote(out, wide, in, "converted from");
    return 0;
}

int paint_command(const Args& args) {
    args.expect(2, 2, "IN OUT");
    const std::string in = args.operands()[0], out = args.operands()[1];
    CDib dib;
    if (!open_picture(dib, in)) return 1;
    RECT src{};
    if (const std::string* s = args.value("--src")) {
        src = parse_rect(*s, "--src");
    } else if (!picture_rect(dib, &src)) {
        error_line(shown_name(in, false), "not painted: " + shape(dib) + " has more rows than a rectangle can hold; give --src");
        return 1;
    }
    // The difference is taken in unsigned 32-bit arithmetic and read back as LONG: low 5 and high
    // 2 give -3.
    const auto extent = [](LONG low, LONG high) {
        return static_cast<LONG>(static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low));
    };
    const std::string* destArg = args.value("--dest");
    const std::string* canvasArg = args.value("--canvas");
    // An empty source is refused only when neither --dest nor --canvas is given.
    if (!destArg && !canvasArg && (extent(src.left, src.right) <= 0 || extent(src.top, src.bottom) <= 0)) {
        error_line(shown_name(in, false), "not painted: " + (args.has("--src") ? "the rectangle " + rect_text(src) + " is empty"
                                                                              : shape(dib) + " has no pixels to paint"));
        return 1;
    }
    RECT dest{0, 0, extent(src.left, src.right), extent(src.top, src.bottom)};
    if (destArg) dest = parse_rect(*destArg, "--dest");
    // The canvas size defaults to the destination's right and bottom edges, e.g. --dest
    // 10,10,50,40 gives a 50 x 40 canvas.
    std::int32_t cw = dest.right, ch = dest.bottom;
    if (canvasArg) parse_pair(*canvasArg, "--canvas", &cw, &ch);
    if (cw <= 0 || ch <= 0)
        throw UsageError("the canvas would be " + std::to_string(cw) + " x " + std::to_string(ch) +
                         "; give --canvas WxH or a --dest that ends right of and below 0,0");
    toolio::Canvas canvas(cw, ch);
    if (!canvas.ok()) {
        error_line(shown_name(out, true), "no canvas of " + std::to_string(cw) + " x " + std::to_string(ch) + " could be made");
        return 1;
    }
    // The stretch flag compares sizes only, not positions, and is passed on to why_no_paint to
    // explain a refusal.
    const bool stretched = extent(dest.left, dest.right) != extent(src.left, src.right) ||
                           extent(dest.top, dest.bottom) != extent(src.top, src.bottom);
    if (dib.PaintDIB(canvas.dc(), &dest, &src, nullptr) != 1) {
        error_line(shown_name(in, false), "not painted: " + why_no_paint(dib, stretched));
        return 1;
    }
    if (!put_rows(canvas.rows(), false, out, in)) return 1;
    // A BMP output is reported as 32 bits; a PNG output is reported as PNG.
    status_line(shown_name(out, true) + ": " + std::to_string(cw) + " x " + std::to_string(ch) +
                (is_png_name(out) ? ", PNG" : ", 32 bits") + " (" + shown_name(in, false) + " painted " +
                (stretched ? "stretched" : "unscaled") + ")");
    return 0;
}

}  // namespace dibtool
