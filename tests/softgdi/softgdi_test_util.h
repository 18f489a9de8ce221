#pragma once
// DIBs for drawing tests: generated ones of every depth, and corpus files
// split into their header block and pixel array.
#include <cstdint>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "soft_gdi.h"

namespace testing_support {

struct TestDib {
    std::string name;
    Bytes header;  // BITMAPINFOHEADER, then masks or colour table
    Bytes bits;

    softgdi::Block header_block() const { return {header.data(), header.size()}; }
    softgdi::Block bits_block() const { return {bits.data(), bits.size()}; }
    bmp::DibFormat format() const;
};

struct DibShape {
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::int32_t width = 13;
    std::int32_t height = 7;  // negative: top-down
    std::uint32_t clrUsed = 0;
    std::uint32_t masks[3] = {0, 0, 0};  // BI_BITFIELDS only
    std::uint32_t seed = 1;
};
// Random pixels; a colour table of distinct colours (clrUsed entries, or all).
TestDib generated_dib(const DibShape& shape, const std::string& name);
// The generated set: every depth and compression, bottom-up and top-down.
std::vector<TestDib> generated_dibs();
// Hand-made RLE8 and RLE4 images with runs, absolute runs, deltas and line ends.
std::vector<TestDib> rle_dibs();
// A corpus file split at bfOffBits; false when it is not a BMP at all.
bool corpus_dib(const std::string& relative, TestDib& out);

// A 32-bit surface of our own, every byte kBackground.
struct SoftSurface {
    SoftSurface(int width, int height);
    std::vector<std::uint8_t> pixels;
    softgdi::Surface surface;
};
constexpr std::uint8_t kBackground = 0x5A;

// "" when equal, else where the first difference is, as "have X, want Y".
std::string first_difference(const std::vector<std::uint8_t>& have, const std::vector<std::uint8_t>& want, int width);

}  // namespace testing_support
