// dibtool's picture paths on hostile bytes: nothing outside a block is read,
// and a PNG that decodes goes through a DIB and PNG again unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Dibdll.h"
#include "header.h"
#include "picture.h"

namespace {

// A block of exactly these bytes, so a read past it is caught.
unsigned char* block_of(const std::uint8_t* data, std::size_t size) {
    unsigned char* b = DibAlloc(static_cast<DWORD>(size));
    if (b && size) std::memcpy(b, data, size);
    return b;
}

// Width, height, channel count and every RGBA byte must all match, and any difference aborts, so a
// round trip that alters one pixel or one dimension shows up as a crash.
void same_or_abort(const dibtool::Picture& a, const dibtool::Picture& b) {
    if (a.width != b.width || a.height != b.height || a.rgba != b.rgba || a.channels != b.channels) std::abort();
}

// A PNG that does not decode, or does not become a DIB, ends the input quietly; once it is a DIB,
// reading it back, encoding it and decoding it again must each succeed and give the same picture.
void png_paths(const std::vector<std::uint8_t>& bytes) {
    dibtool::Picture p;
    std::string why;
    if (!dibtool::decode_png(bytes, &p, &why)) return;
    unsigned char *header = nullptr, *bits = nullptr;
    if (!dibtool::picture_dib(p, &header, &bits)) return;
    dibtool::Picture back;
    // DibSize gives each block's allocated length, so the conversion is bounded by the blocks
    // actually held.
    if (!dibtool::dib_picture(header, DibSize(header), bits, DibSize(bits), &back, &why)) std::abort();
    same_or_abort(p, back);
    std::vector<std::uint8_t> png;
    dibtool::Picture again;
    if (!dibtool::encode_png(back, &png, &why) || !dibtool::decode_png(png, &again, &why)) std::abort();
    same_or_abort(back, again);
    DibFree(header);
    DibFree(bits);
}

void bmp_paths(const std::uint8_t* data, std::size_t size) {
    // The header block needs at least four bytes after the 14-byte prefix.
    if (size < 18) return;
    std::size_t off = bmp::load_u32(data + 10);
    // An offset inside those 18 bytes or past the input makes all the rest the header and leaves
    // no bits; for example, with 100 bytes and an offset of 200, the header gets 86 bytes and the
    // bits get none.
    if (off < 18 || off > size) off = size;
    unsigned char* header = block_of(data + 14, off - 14);
    unsigned char* bits = block_of(data + off, size - off);
    if (!header || !bits) {
        DibFree(header);
        DibFree(bits);
        return;
    }
    dibtool::HeaderFacts h;
    std::string why;
    // The facts are read only so that any stray access is caught; their results are dropped.
    if (dibtool::read_header({header, DibSize(header)}, &h, &why)) {
        (void)dibtool::file_facts({data, size}, size, h);
        (void)h.version();
        (void)h.compressionName();
    }
    dibtool::Picture p;
    (void)dibtool::dib_picture(header, DibSize(header), bits, DibSize(bits), &p, &why);
    unsigned char* wide = nullptr;
    // A widened header is a new block owned here: it is decoded against the same bits and then
    // freed.
    if (dibtool::widen_core_header({header, DibSize(header)}, &wide)) {
        dibtool::Picture q;
        (void)dibtool::dib_picture(wide, DibSize(wide), bits, DibSize(bits), &q, &why);
        DibFree(wide);
    }
    DibFree(header);
    DibFree(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    // Anything not recognised as a PNG is taken as a BMP file.
    if (dibtool::is_png(bytes))
        png_paths(bytes);
    else
        bmp_paths(data, size);
    return 0;
}
