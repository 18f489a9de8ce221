// The PNG writer and reader (stb_image_write, stb_image from the system's
// stb package), compiled once. The reader knows PNG only and refuses
// pictures above 2^14 pixels a side before it allocates.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// The cap is per side, so an accepted picture can still decode to 16384 x 16384 x 4 bytes, which
// is 1 GiB of RGBA.
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include "stb_image_write.h"
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "stb_bridge.h"

namespace dibtool::stb {

namespace {
// stbi_write_png_to_func hands each chunk of PNG bytes to this function, which appends it in
// order, so `out` ends up holding the whole file.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}
}  // namespace

bool write_png(const std::uint8_t* pixels, int width, int height, int channels, int stride,
               std::vector<std::uint8_t>* out) {
    // The vector is cleared first because append only adds, so a reused vector would otherwise
    // keep the previous file ahead of this one.
    out->clear();
    return stbi_write_png_to_func(append, out, width, height, channels, pixels, stride) != 0;
}

std::uint8_t* read_png(const std::uint8_t* file, std::size_t size, int* width, int* height, int* channels,
                       const char** why) {
    // stbi_load_from_memory takes an int length, so sizes above INT_MAX would not survive the cast
    // on the call below.
    if (size > 0x7FFFFFFF) {
        *why = "a PNG file above 2 GiB";
        return nullptr;
    }
    // Passing 4 always yields RGBA, width x height x 4 bytes, while *channels reports the file's
    // own count, for example 3 for an RGB PNG.
    std::uint8_t* p = stbi_load_from_memory(file, static_cast<int>(size), width, height, channels, 4);
    // `why` is set only when decoding fails, so callers should read it only after a null return.
    if (!p) *why = stbi_failure_reason();
    return p;
}

// The buffer came from stb's allocator, so it must be released here rather than with delete or
// free.
void free_png(std::uint8_t* pixels) { stbi_image_free(pixels); }

}  // namespace dibtool::stb
