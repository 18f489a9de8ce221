// Checks the files dibtool writes against the files they came from:
//
//   check_output decoded IN OUT argb|gray [DESTX DESTY WIDTH HEIGHT SRCX SRCY]
//       OUT holds the surface a decode of IN leaves, as the decoder tests'
//       model works it out from IN's bytes (a fresh surface of IN's size).
//   check_output pixels A B [X Y [SCALE]]
//       every pixel of B has the colour of A's pixel (X + x / SCALE, Y + y / SCALE),
//       picture coordinates from the top; the alpha byte is not compared.
//   check_output png PNG B [X Y]
//       PNG, read by the PNG library's own decoder, has B's colours from
//       (X, Y) on, as pixels does; alpha is compared where PNG has it and B
//       is a 32-bit file.
//   check_output cut IN OUT BYTES
//       writes IN's first BYTES bytes to OUT (a file cut short, for refusals).
//   check_output patch IN OUT OFFSET VALUE
//       writes IN to OUT with the 32-bit field at OFFSET set to VALUE.
//
// Exit status 0 when the check holds, 1 with the first difference otherwise.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "decode_model.h"
#include "stb_bridge.h"

namespace {

using testing_support::Bytes;
using testing_support::get16;
using testing_support::get32;

// Prints the reason to stderr and gives exit status 1, the status for a check that does not hold.
int fail(const std::string& what) {
    std::fprintf(stderr, "check_output: %s\n", what.c_str());
    return 1;
}

// A picture as 0xRRGGBB colours, top row first.
struct Picture {
    // Height is always positive here; rgb holds width × height colours, row by row from the top.
    std::int64_t width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    // Does no bounds check, so callers test coordinates before calling it.
    std::uint32_t at(std::int64_t x, std::int64_t y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

// Packs the channels as 0xRRGGBB, the form used in difference messages.
std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (std::uint32_t{r} << 16) | (g << 8) | b; }

// 8-bit (colour table), 16-bit 5-6-5 (expanded as Convert16To24 does), 24-
// and 32-bit files, either direction.
bool read_picture(const std::string& path, Picture* p, std::string* why) {
    // Records the file and reason in why and gives false, so each refusal is one return.
    const auto refuse = [&](const char* what) {
        *why = path + ": " + what;
        return false;
    };
    const Bytes f = testing_support::read_file(path);
    // 54 bytes is the 14-byte file header plus a 40-byte info header, the least needed to read
    // these fields.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return refuse("no .bmp file");
    // size is biSize, which places the colour table at 14 + biSize.
    const std::uint32_t off = get32(&f[10]), size = get32(&f[14]);
    const auto w = static_cast<std::int32_t>(get32(&f[18])), h = static_cast<std::int32_t>(get32(&f[22]));
    const unsigned bits = get16(&f[28]);
    const std::uint32_t comp = get32(&f[30]);
    // 16-bit files are read only with BI_BITFIELDS and a red mask of 0xF800 at byte 54; the green
    // and blue masks are not checked.
    const bool ok = (bits == 8 && comp == 0) || (bits == 24 && comp == 0) || (bits == 32 && comp == 0) ||
                    (bits == 16 && comp == 3 && get32(&f[54]) == 0xF800);
    // The width must be positive; a negative height marks a top-down file.
    if (!ok || w <= 0 || h == 0) return refuse("a depth or layout this checker does not read");
    p->width = w;
    p->height = h < 0 ? -std::int64_t{h} : h;
    // Row bits rounded up to whole 32-bit words: width 5 at 24 bits is 120 bits, 4 words, 16
    // bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(w) * bits + 31) / 32 * 4;
    // Worked in 64 bits, so a huge declared height cannot wrap round and pass the check.
    if (off + stride * static_cast<std::uint64_t>(p->height) > f.size()) return refuse("rows missing");
    p->rgb.resize(static_cast<std::size_t>(p->width * p->height));
    for (std::int64_t y = 0; y < p->height; ++y) {
        // A bottom-up file stores the top row last, so picture row y is file row height - 1 - y.
        const std::uint8_t* row = &f[off + stride * static_cast<std::uint64_t>(h < 0 ? y : p->height - 1 - y)];
        for (std::int64_t x = 0; x < p->width; ++x) {
            std::uint32_t c = 0;
            if (bits == 8) {
                // Entries are four bytes in blue, green, red, reserved order.
                const std::size_t e = 14 + size + 4u * row[x];
                if (e + 4 > f.size()) return refuse("colour table entry missing");
                c = rgb(f[e + 2], f[e + 1], f[e]);
            } else if (bits == 16) {
                const unsigned v = get16(row + 2 * x);
                // Fields are shifted up to 8 bits; red and blue get 7 in their low bits and green
                // gets 0, so 0xFFFF gives 0xFFFCFF and 0 gives 0x070007.
                c = rgb(static_cast<std::uint8_t>(((v >> 11) << 3) | 7), static_cast<std::uint8_t>(((v >> 5) & 0x3F) << 2),
                        static_cast<std::uint8_t>(((v & 0x1F) << 3) | 7));
            } else {
                // 24- and 32-bit pixels are blue, green, red; the fourth byte of a 32-bit pixel is
                // ignored.
                const std::uint8_t* q = row + x * (bits / 8);
                c = rgb(q[2], q[1], q[0]);
            }
            p->rgb[static_cast<std::size_t>(y * p->width + x)] = c;
        }
    }
    return true;
}

// Integer division makes each pixel of a cover scale × scale pixels of b: with origin (1, 0) and
// scale 2, b's pixel (5, 3) reads a's (3, 1). Any pixel of b that maps outside a fails the check.
int check_pixels(const std::string& a, const std::string& b, std::int64_t ax, std::int64_t ay, std::int64_t scale) {
    Picture pa, pb;
    std::string why;
    // why holds the reason of whichever read failed first.
    if (!read_picture(a, &pa, &why) || !read_picture(b, &pb, &why)) return fail(why);
    for (std::int64_t y = 0; y < pb.height; ++y)
        for (std::int64_t x = 0; x < pb.width; ++x) {
            const std::int64_t sx = ax + x / scale, sy = ay + y / scale;
            if (sx < 0 || sy < 0 || sx >= pa.width || sy >= pa.height)
                return fail(b + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") maps outside " + a);
            if (pa.at(sx, sy) != pb.at(x, y)) {
                char text[160];
                std::snprintf(text, sizeof text, ": pixel (%lld, %lld) is %06X, %s has %06X at (%lld, %lld)",
                              static_cast<long long>(x), static_cast<long long>(y), pb.at(x, y), a.c_str(),
                              pa.at(sx, sy), static_cast<long long>(sx), static_cast<long long>(sy));
                return fail(b + text);
            }
        }
    std::printf("%s: %lld x %lld pixels as in %s\n", b.c_str(), static_cast<long long>(pb.width),
                static_cast<long long>(pb.height), a.c_str());
    return 0;
}

// A PNG as the library that writes them reads it back.
bool read_png_picture(const std::string& path, Picture* p, std::vector<int>* alpha, std::string* why) {
    const Bytes f = testing_support::read_file(path);
    int w = 0, h = 0, n = 0;
    const char* reason = "";
    // The returned pixels are used as four bytes each whatever n says; n of 2 or 4 means the file
    // itself has alpha.
    std::uint8_t* px = dibtool::stb::read_png(f.data(), f.size(), &w, &h, &n, &reason);
    if (!px) {
        *why = path + ": not read as PNG: " + reason;
        return false;
    }
    p->width = w;
    p->height = h;
    p->rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // -1 marks a pixel with no alpha to compare.
    alpha->assign(p->rgb.size(), -1);
    for (std::size_t i = 0; i < p->rgb.size(); ++i) {
        const std::uint8_t* q = px + 4 * i;
        p->rgb[i] = rgb(q[0], q[1], q[2]);
        if (n == 2 || n == 4) (*alpha)[i] = q[3];
    }
    dibtool::stb::free_png(px);
    return true;
}

int check_png(const std::string& png, const std::string& b, std::int64_t ox, std::int64_t oy) {
    Picture pp, pb;
    std::vector<int> alpha;
    std::string why;
    if (!read_png_picture(png, &pp, &alpha, &why) || !read_picture(b, &pb, &why)) return fail(why);
    // B is read again as raw bytes because Picture keeps no alpha.
    const Bytes bf = testing_support::read_file(b);
    // Alpha is compared only when B is 32-bit, so its pixels have a fourth byte.
    const bool b32 = get16(&bf[28]) == 32;
    const std::uint32_t off = get32(&bf[10]);
    const auto bh = static_cast<std::int32_t>(get32(&bf[22]));
    for (std::int64_t y = 0; y < pp.height; ++y)
        for (std::int64_t x = 0; x < pp.width; ++x) {
            const std::int64_t sx = ox + x, sy = oy + y;
            if (sx < 0 || sy < 0 || sx >= pb.width || sy >= pb.height)
                return fail(png + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") maps outside " + b);
            bool same = pp.at(x, y) == pb.at(sx, sy);
            const int a = alpha[static_cast<std::size_t>(y * pp.width + x)];
            if (same && a >= 0 && b32) {
                const std::int64_t row = bh < 0 ? sy : pb.height - 1 - sy;
                // A 32-bit row needs no padding, so its alpha sits at off + row × width × 4 + sx ×
                // 4 + 3, with row flipped for a bottom-up file as in read_picture.
                same = bf[static_cast<std::size_t>(off + row * pb.width * 4 + sx * 4 + 3)] == a;
            }
            if (!same)
                return fail(png + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs from " + b);
        }
    std::printf("%s: %lld x %lld pixels as in %s\n", png.c_str(), static_cast<long long>(pp.width),
                static_cast<long long>(pp.height), b.c_str());
    return 0;
}

// OUT must be an 8-bit (gray) or 32-bit BI_RGB file with IN's width and signed height, and a gray
// file must carry a 256-level grey table; its rows are then compared byte for byte with the
// model's decode of IN into a zero-filled surface of IN's size.
int check_decoded(const std::string& in, const std::string& out, bool gray, const DecodeRequest& req) {
    const Bytes src = testing_support::read_file(in), dst = testing_support::read_file(out);
    if (src.size() < 54) return fail(in + ": no .bmp file");
    if (dst.size() < 54 || dst[0] != 'B' || dst[1] != 'M') return fail(out + ": no .bmp file");
    const auto w = static_cast<std::int32_t>(get32(&src[18])), h = static_cast<std::int32_t>(get32(&src[22]));
    const std::uint32_t off = get32(&dst[10]);
    const unsigned bits = get16(&dst[28]);
    const std::uint32_t want = gray ? 8 : 32;
    if (bits != want || get32(&dst[30]) != 0 || static_cast<std::int32_t>(get32(&dst[18])) != w ||
        static_cast<std::int32_t>(get32(&dst[22])) != h)
        return fail(out + ": not a bottom-up " + std::to_string(want) + "-bit BI_RGB file of " + in + "'s size");
    if (gray)
        for (std::uint32_t i = 0; i < 256; ++i) {
            // The table begins at 14 plus OUT's biSize; entry i must be (i, i, i, 0).
            const std::size_t e = 14 + get32(&dst[14]) + 4 * i;
            if (e + 4 > dst.size() || dst[e] != i || dst[e + 1] != i || dst[e + 2] != i || dst[e + 3] != 0)
                return fail(out + ": colour table entry " + std::to_string(i) + " is not gray level " + std::to_string(i));
        }
    // The model's pitch has no padding: 4 bytes per pixel for ARGB, 1 for gray.
    const decoder_test::SurfaceShape shape{w, h, static_cast<std::int32_t>(w * (want / 8)),
                                           gray ? std::uint32_t{SURFACE_8BIT} : std::uint32_t{SURFACE_ARGB32}};
    const decoder_test::ModelResult model =
        decoder_test::model_decode(src, src.size(), shape, Bytes(shape.bytes(), 0), req);
    if (model.rc != 0) return fail(in + ": the model refuses this decode");
    const std::size_t rowBytes = static_cast<std::size_t>(shape.pitch);
    // File rows are padded to four bytes while model rows are not: width 3 in gray gives 3 model
    // bytes against 4 file bytes a row.
    const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
    if (off + stride * static_cast<std::size_t>(h) > dst.size()) return fail(out + ": rows missing");
    for (std::int32_t y = 0; y < h; ++y) {
        // OUT is bottom-up, so model row y is compared with file row h - 1 - y.
        const std::uint8_t* got = &dst[off + stride * static_cast<std::size_t>(h - 1 - y)];
        const std::uint8_t* exp = &model.surface[rowBytes * static_cast<std::size_t>(y)];
        for (std::size_t i = 0; i < rowBytes; ++i)
            if (got[i] != exp[i])
                return fail(out + ": row " + std::to_string(y) + " from the top, byte " + std::to_string(i) + " is " +
                            std::to_string(got[i]) + ", the model gives " + std::to_string(exp[i]));
    }
    std::printf("%s: every byte as the model decodes %s\n", out.c_str(), in.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // strtoll in base 10, so an argument that is not a number reads as 0.
    const auto num = [&](int i) { return std::strtoll(argv[i], nullptr, 10); };
    // Five arguments mean no rectangle; eleven add the six rectangle numbers.
    if (mode == "decoded" && (argc == 5 || argc == 11)) {
        DecodeRequest req{};
        if (argc == 11) {
            // argv[5] to argv[10] fill DESTX, DESTY, WIDTH, HEIGHT, SRCX, SRCY in order; without
            // them every field stays zero.
            std::int32_t* fields[6] = {&req.destX, &req.destY, &req.width, &req.height, &req.srcX, &req.srcY};
            for (int i = 0; i < 6; ++i) *fields[i] = static_cast<std::int32_t>(num(5 + i));
        }
        return check_decoded(argv[2], argv[3], std::string(argv[4]) == "gray", req);
    }
    if (mode == "pixels" && (argc == 4 || argc == 6 || argc == 7))
        return check_pixels(argv[2], argv[3], argc > 4 ? num(4) : 0, argc > 4 ? num(5) : 0, argc > 6 ? num(6) : 1);
    if (mode == "png" && (argc == 4 || argc == 6))
        return check_png(argv[2], argv[3], argc > 4 ? num(4) : 0, argc > 4 ? num(5) : 0);
    if (mode == "cut" && argc == 5) {
        Bytes b = testing_support::read_file(argv[2]);
        // A BYTES count beyond the file's size leaves the file whole.
        b.resize(std::min<std::size_t>(b.size(), static_cast<std::size_t>(num(4))));
        return testing_support::write_file(argv[3], b) ? 0 : fail(std::string(argv[3]) + ": not written");
    }
    if (mode == "patch" && argc == 6) {
        Bytes b = testing_support::read_file(argv[2]);
        const auto at = static_cast<std::size_t>(num(4));
        // The four bytes at OFFSET must lie inside the file, so no write goes past its end.
        if (at + 4 > b.size()) return fail(std::string(argv[2]) + ": too short to patch");
        const auto v = static_cast<std::uint32_t>(num(5));
        // The value is stored little-endian, lowest byte first, as BMP fields are.
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        return testing_support::write_file(argv[3], b) ? 0 : fail(std::string(argv[3]) + ": not written");
    }
    std::fputs("usage: check_output decoded IN OUT argb|gray [DESTX DESTY WIDTH HEIGHT SRCX SRCY]\n"
               "       check_output pixels A B [X Y [SCALE]]\n"
               "       check_output png PNG B [X Y]\n"
               "       check_output cut IN OUT BYTES\n"
               "       check_output patch IN OUT OFFSET VALUE\n",
               stderr);
    // Status 2 marks wrong arguments, apart from 1 for a check that fails.
    return 2;
}
