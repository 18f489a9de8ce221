#pragma once
// The one .bmp writer of the tools: a picture held as rows in memory goes out
// as a bottom-up BI_RGB file, each row straight from where it lies. 32-bit
// pictures become 32-bit files; 8-bit ones get a gray ramp for a colour table.
#include <cstdint>
#include <string>

namespace toolio {

struct PictureRows {
    const std::uint8_t* top = nullptr;  // first byte of the picture's top row
    std::int64_t pitch = 0;             // bytes from one row to the row below it
    std::int32_t width = 0;
    std::int32_t height = 0;
    unsigned bitsPerPixel = 32;         // 32, or 8 for gray levels
};

// False, with the reason in plain words in *why, when the file could not be
// written; a file left half-written is removed.
bool write_bmp(const std::string& path, const PictureRows& picture, std::string* why);

}  // namespace toolio
