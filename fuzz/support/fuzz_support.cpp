#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz_support {

namespace {

// Signed 32-bit coordinates from the input (little-endian), or fixed ones.
class Params {
public:
    Params(const std::uint8_t* p, std::size_t n) : m_p(p), m_n(p ? n : 0) {}
    LONG next(LONG fallback) {
        if (m_at + 4 > m_n) return fallback;
        const std::uint32_t v = m_p[m_at] | (m_p[m_at + 1] << 8) | (m_p[m_at + 2] << 16) |
                                (static_cast<std::uint32_t>(m_p[m_at + 3]) << 24);
        m_at += 4;
        return static_cast<LONG>(v);
    }

private:
    const std::uint8_t* m_p;
    std::size_t m_n;
    std::size_t m_at = 0;
};

void touch(CDib& dib) {
    volatile unsigned long sink = dib.Width() + dib.Height() + dib.WidthBytes() + dib.GetBILength() +
                                  dib.GetBitsCount();
    (void)sink;
    volatile const void* pointers[2] = {dib.GetBitmapInfo(), dib.GetBits()};
    (void)pointers;
}

Blocks blocks_held(CDib& dib) { return blocks_of(dib.GetBitmapInfo(), dib.GetBits()); }

void require(bool ok) {
    if (!ok) std::abort();
}

// A save writes no more pixels than the bits block holds, so every image is
// saved, however large its header says it is.
void save_and_load_back(CDib& dib) {
    if (!dib.GetBitmapInfo()) return;
    const std::string out = scratch_path("out");
    if (dib.SaveDib2File(out.c_str()) == 1) {
        CDib back;
        back.LoadFile2Dib(out.c_str());
        touch(back);
    }
    std::remove(out.c_str());
}

}  // namespace

bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

Blocks blocks_of(const unsigned char* header, const unsigned char* bits) {
    Blocks b;
    b.hasHeader = header != nullptr;
    b.hasBits = bits != nullptr;
    if (header) b.header.assign(header, header + DibSize(header));
    if (bits) b.bits.assign(bits, bits + DibSize(bits));
    return b;
}

void exercise(CDib& dib, const std::uint8_t* params, std::size_t paramCount) {
    Params p(params, paramCount);
    touch(dib);
    const Blocks original = blocks_held(dib);

    // Operations that only read the image leave both blocks as they were.
    save_and_load_back(dib);
    require(blocks_held(dib) == original);
    paint(dib);
    require(blocks_held(dib) == original);

    // Copies are exact and independent.
    CDib copy(dib);
    require(blocks_held(copy) == original);
    CDib assigned;
    assigned.AttachDib(DibAlloc(40), DibAlloc(4));
    assigned = copy;
    require(blocks_held(assigned) == original);
    CDib& self = assigned;
    assigned = self;
    require(blocks_held(assigned) == original);

    // Cut a rectangle out, and the whole picture.
    RECT rect;
    rect.left = p.next(1);
    rect.top = p.next(1);
    rect.right = p.next(5);
    rect.bottom = p.next(4);
    CDib part;
    dib.CreateSubDib(&part, rect);
    require(blocks_held(dib) == original);
    touch(part);
    CDib whole;
    dib.CreateSubDib(&whole, RECT{0, 0, static_cast<LONG>(dib.Width()), static_cast<LONG>(dib.Height())});
    require(blocks_held(dib) == original);
    paint(part);

    // Copy regions between images of this depth; the source is never written.
    POINT from{p.next(0), p.next(0)};
    POINT to{p.next(1), p.next(1)};
    SIZE extent{p.next(3), p.next(3)};
    copy.BitBlt(&dib, from, to, extent, 0);
    require(blocks_held(dib) == original);
    const Blocks partBefore = blocks_held(part);
    copy.BitBlt(&part, to, from, extent, 0);
    require(blocks_held(part) == partBefore);
    whole.BitBlt(&whole, from, to, extent, 0);
    part.BitBlt(&copy, POINT{0, 0}, POINT{0, 0}, SIZE{0x7FFFFFFF, 0x7FFFFFFF}, 0);

    // Widen 16-bit pixels into another image and in place.
    CDib wide;
    dib.Convert16To24(&wide);
    require(blocks_held(dib) == original);
    touch(wide);
    copy.Convert16To24(&copy);
    touch(copy);
    paint(wide);
}

}  // namespace fuzz_support
