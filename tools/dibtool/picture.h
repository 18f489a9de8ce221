#pragma once
// Pictures as the tool hands them between formats: 8-bit red, green, blue
// and alpha, top row first. A DIB (CDib's two blocks, any header variant)
// or drawn rows become one; a PNG file is written from one or read into
// one, and one becomes a DIB again for CDib.
#include <cstdint>
#include <string>
#include <vector>

#include "bmp_write.h"

namespace dibtool {

enum class Channels { Gray = 1, Rgb = 3, Rgba = 4 };

struct Picture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, top row first
    Channels channels = Channels::Rgb;  // the fewest that hold it exactly
};

// Pictures above this many pixels are not made (1 GiB of RGBA).
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// A DIB's pixels: uncompressed 1, 4, 8 (colour table), 16, 24, 32 bits (bit
// fields or the defaults), either direction, any header. Gray when every
// colour used is gray; alpha only where a bit field carries it.
bool dib_picture(const std::uint8_t* header, std::size_t headerBytes, const std::uint8_t* bits,
                 std::size_t bitsBytes, Picture* out, std::string* why);
// Drawn or decoded rows: 32-bit (blue, green, red, alpha; the alpha kept
// only when `alpha` and some pixel is not opaque) or 8-bit gray levels.
Picture rows_picture(const toolio::PictureRows& rows, bool alpha);

// PNG: 8-bit gray, RGB or RGBA, as `channels` says.
bool encode_png(const Picture& p, std::vector<std::uint8_t>* out, std::string* why);
// Any PNG: a 8-bit picture with the channels it needs.
bool decode_png(const std::vector<std::uint8_t>& file, Picture* out, std::string* why);
bool is_png(const std::vector<std::uint8_t>& file);

// A DIB for CDib: 8-bit with a gray ramp, 24-bit, or 32-bit with alpha in
// the fourth byte (a 108-byte header with bit fields, alpha mask included);
// bottom-up, blocks from DibAlloc. False when no memory or above 2 GiB.
bool picture_dib(const Picture& p, unsigned char** header, unsigned char** bits);

}  // namespace dibtool
