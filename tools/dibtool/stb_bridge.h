#pragma once
// The one place that sees the stb headers (stb_impl.cpp).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dibtool::stb {

bool write_png(const std::uint8_t* pixels, int width, int height, int channels, int stride,
               std::vector<std::uint8_t>* out);
// RGBA pixels (free with free_png) and the channels the file has; null with the reason.
std::uint8_t* read_png(const std::uint8_t* file, std::size_t size, int* width, int* height, int* channels,
                       const char** why);
void free_png(std::uint8_t* pixels);

}  // namespace dibtool::stb
