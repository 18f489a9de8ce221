// Feeds arbitrary bytes to the plug-in as a .bmp file served from memory (its
// end is a guard page), with the target surface and the request chosen by
// the input's last 16 bytes. Surfaces have guard pages on both sides, so any
// read or write outside the file or the surface faults.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"

namespace {

refhost::Host& host() {
    static refhost::Host* h = [] {
        auto* made = new refhost::Host();
        if (made->attach(std::string(BMPK_PLUGIN_DIR) + "/" + refhost::plugin_file_name()) !=
            refhost::AttachStatus::Attached)
            std::abort();
        return made;
    }();
    return *h;
}

std::int32_t i16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kOptions = 16;
    std::uint8_t opt[kOptions] = {};
    std::size_t fileSize = size;
    if (size >= kOptions + 54) {
        fileSize = size - kOptions;
        std::memcpy(opt, data + fileSize, kOptions);
    }
    refhost::Host& h = host();
    h.clear_memory_files();
    h.add_memory_file("in.bmp", data, fileSize);
    _ICodec* codec = h.codec();

    ImageInfo info{};
    const int infoRc = codec->GetImageInfo(1, "in.bmp", &info);
    if (infoRc != 0 && infoRc != -1) std::abort();

    static constexpr std::uint32_t kFormats[4] = {SURFACE_ARGB32, SURFACE_8BIT, 0x10010, 0x10};
    const std::uint32_t format = kFormats[opt[0] & 3];
    std::int32_t w = 1 + opt[1] % 64, hgt = 1 + opt[2] % 64;
    if (infoRc == 0 && !(opt[0] & 4) && info.width > 0 && info.width <= 2048 && info.height > 0 &&
        info.height <= 2048) {
        w = info.width, hgt = info.height;
    }
    const std::int32_t pitch = w * ((format & SURFACE_ARGB32) ? 4 : 1) + (opt[3] & 7);
    refhost::Surface surface(w, hgt, format, pitch);
    DecodeRequest req{};
    if (opt[0] & 8) req = {i16(opt + 4), i16(opt + 6), i16(opt + 8), i16(opt + 10), i16(opt + 12), i16(opt + 14)};
    const int rc = codec->DecodeImage(1, surface.image(), "in.bmp", &req);
    if (rc != 0 && rc != -1) std::abort();
    if (!surface.slack_untouched() || h.outstanding() != 0) std::abort();
    return 0;
}
