// The subcommands that work through CDib: copy, crop, blit, to24, paint.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Dibdll.h"
#include "canvas.h"
#include "commands.h"
#include "report.h"

namespace dibtool {

namespace {

void wrote(const std::string& out, CDib& dib, const std::string& from) {
    std::printf("%s: %s (from %s)\n", out.c_str(), shape(dib).c_str(), from.c_str());
}

}  // namespace

int copy_command(const Args& args) {
    args.expect(2, 2, "IN OUT");
    const std::string in = args.operands()[0], out = args.operands()[1];
    CDib dib;
    if (!load(dib, in) || !save(dib, out)) return 1;
    wrote(out, dib, in);
    return 0;
}

int crop_command(const Args& args) {
    args.expect(6, 6, "IN OUT LEFT TOP RIGHT BOTTOM");
    const auto& o = args.operands();
    const RECT r{parse_int(o[2], "LEFT"), parse_int(o[3], "TOP"), parse_int(o[4], "RIGHT"), parse_int(o[5], "BOTTOM")};
    CDib dib, part;
    if (!load(dib, o[0])) return 1;
    if (dib.CreateSubDib(&part, r) != 1) {
        error_line(o[0], "not cut: " + why_no_crop(dib, r));
        return 1;
    }
    if (!save(part, o[1])) return 1;
    wrote(o[1], part, o[0]);
    return 0;
}

int blit_command(const Args& args) {
    args.expect(9, 9, "SRC DEST OUT SX SY DX DY WIDTH HEIGHT");
    const auto& o = args.operands();
    const POINT from{parse_int(o[3], "SX"), parse_int(o[4], "SY")};
    const POINT to{parse_int(o[5], "DX"), parse_int(o[6], "DY")};
    const SIZE extent{parse_int(o[7], "WIDTH"), parse_int(o[8], "HEIGHT")};
    CDib src, dst;
    if (!load(src, o[0]) || !load(dst, o[1])) return 1;
    if (dst.BitBlt(&src, from, to, extent, 0) != 1) {
        error_line(o[0], "not copied: its pixels have " + std::to_string(src.GetBitsCount()) + " bits, those of " +
                             o[1] + " " + std::to_string(dst.GetBitsCount()) + "; blit copies between equal depths");
        return 1;
    }
    // BitBlt copies where both rectangles and both images overlap, in place.
    const auto lo = [](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
        return std::max(std::max(a, b), std::max(c, d));
    };
    const auto hi = [](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
        return std::min(std::min(a, b), std::min(c, d));
    };
    const std::int64_t left = lo(0, from.x, to.x, 0), top = lo(0, from.y, to.y, 0);
    const std::int64_t right = hi(static_cast<LONG>(src.Width()), std::int64_t{from.x} + extent.cx,
                                  std::int64_t{to.x} + extent.cx, static_cast<LONG>(dst.Width()));
    const std::int64_t bottom = hi(static_cast<LONG>(src.Height()), std::int64_t{from.y} + extent.cy,
                                   std::int64_t{to.y} + extent.cy, static_cast<LONG>(dst.Height()));
    if (right <= left || bottom <= top)
        error_line(o[1], "note: nothing copied: the two rectangles do not overlap inside both images");
    if (!save(dst, o[2])) return 1;
    wrote(o[2], dst, o[1] + " with pixels of " + o[0]);
    return 0;
}

int to24_command(const Args& args) {
    args.expect(2, 2, "IN OUT");
    const std::string in = args.operands()[0], out = args.operands()[1];
    CDib dib, wide;
    if (!load(dib, in)) return 1;
    if (dib.Convert16To24(&wide) != 1) {
        error_line(in, "not converted: " + why_no_to24(dib));
        return 1;
    }
    const std::string note = to24_note(dib);
    if (!note.empty()) error_line(in, "note: " + note);
    if (!save(wide, out)) return 1;
    wrote(out, wide, in);
    return 0;
}

int paint_command(const Args& args) {
    args.expect(2, 2, "IN OUT");
    const std::string in = args.operands()[0], out = args.operands()[1];
    CDib dib;
    if (!load(dib, in)) return 1;
    RECT src{};
    if (const std::string* s = args.value("--src")) {
        src = parse_rect(*s, "--src");
    } else if (!picture_rect(dib, &src)) {
        error_line(in, "not painted: " + shape(dib) + " has more rows than a rectangle can hold; give --src");
        return 1;
    }
    const auto extent = [](LONG low, LONG high) {
        return static_cast<LONG>(static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low));
    };
    RECT dest{0, 0, extent(src.left, src.right), extent(src.top, src.bottom)};
    if (const std::string* d = args.value("--dest")) dest = parse_rect(*d, "--dest");
    std::int32_t cw = dest.right, ch = dest.bottom;
    if (const std::string* c = args.value("--canvas")) parse_pair(*c, "--canvas", &cw, &ch);
    if (cw <= 0 || ch <= 0)
        throw UsageError("the canvas would be " + std::to_string(cw) + " x " + std::to_string(ch) +
                         "; give --canvas WIDTH,HEIGHT or a --dest that ends right of and below 0,0");
    toolio::Canvas canvas(cw, ch);
    if (!canvas.ok()) {
        error_line(out, "no canvas of " + std::to_string(cw) + " x " + std::to_string(ch) + " could be made");
        return 1;
    }
    const bool stretched = extent(dest.left, dest.right) != extent(src.left, src.right) ||
                           extent(dest.top, dest.bottom) != extent(src.top, src.bottom);
    if (dib.PaintDIB(canvas.dc(), &dest, &src, nullptr) != 1) {
        error_line(in, "not painted: " + why_no_paint(dib, stretched));
        return 1;
    }
    std::string why;
    if (!toolio::write_bmp(out, canvas.rows(), &why)) {
        error_line(out, "not written: " + why);
        return 1;
    }
    std::printf("%s: %d x %d, 32 bits (%s painted %s)\n", out.c_str(), cw, ch, in.c_str(),
                stretched ? "stretched" : "unscaled");
    return 0;
}

}  // namespace dibtool
