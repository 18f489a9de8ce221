// bmpdecode: a host program of the decoder plug-in, built on the reference host.
//
//   bmpdecode [--wait MS] COMMAND ...        wait at most MS milliseconds for
//                                            another program's attach (default 5000)
//   bmpdecode info FILE...                   GetImageInfo of each file
//   bmpdecode decode IN OUT [argb|gray|alpha] [destX destY width height srcX srcY]
//                                            DecodeImage into a surface of the
//                                            picture's size, written to OUT as .bmp
//   bmpdecode samples INDIR OUTDIR           info and whole-picture decodes of
//                                            every .bmp of a folder
//
// The plug-in is loaded from the program's own folder, under the attach lock
// that all hosts share, so any number of these may run at once.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "bmp_layout.h"
#include "host.h"
#include "program_dir.h"
#include "surface_file.h"

namespace fs = std::filesystem;

namespace {

int usage() {
    std::fputs(
        "usage: bmpdecode [--wait MS] info FILE...\n"
        "       bmpdecode [--wait MS] decode IN OUT [argb|gray|alpha] [destX destY width height srcX srcY]\n"
        "       bmpdecode [--wait MS] samples INDIR OUTDIR\n"
        "--wait: how long to wait for another program that is loading the decoder\n"
        "(milliseconds, default 5000).\n"
        "argb: a 32-bit surface cleared to 0; alpha: a 32-bit surface filled with\n"
        "ff a0 60 20 (alpha, red, green, blue) first; gray: an 8-bit surface cleared to 0.\n",
        stderr);
    return 2;
}

// Surfaces larger than this are not made.
constexpr std::uint64_t kMaxSurfaceBytes = std::uint64_t{256} << 20;

enum class Mode { Argb, Gray, Alpha };

const char* mode_name(Mode m) { return m == Mode::Argb ? "argb" : m == Mode::Gray ? "gray" : "alpha"; }

bool parse_mode(const std::string& s, Mode* m) {
    for (Mode c : {Mode::Argb, Mode::Gray, Mode::Alpha})
        if (s == mode_name(c)) {
            *m = c;
            return true;
        }
    return false;
}

bool parse_i32(const char* s, std::int32_t* v) {
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(s, &end, 10);
    if (errno || end == s || *end || n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        return false;
    *v = static_cast<std::int32_t>(n);
    return true;
}

class PluginHost {
public:
    bool start(std::uint32_t waitMs) {
        const std::string path = bmpdecode::program_dir() + "/" + refhost::plugin_file_name();
        m_host.set_attach_timeout(waitMs);
        const refhost::AttachStatus status = m_host.attach(path);
        if (status == refhost::AttachStatus::Attached) return true;
        if (status == refhost::AttachStatus::Busy)
            std::fprintf(stderr, "bmpdecode: %s (waited %lu ms)\n", refhost::describe(status),
                         static_cast<unsigned long>(waitMs));
        else
            std::fprintf(stderr, "bmpdecode: %s: %s\n", path.c_str(), refhost::describe(status));
        return false;
    }
    _ICodec* codec() { return m_host.codec(); }

private:
    refhost::Host m_host;
};

struct Info {
    int code;
    ImageInfo info;
};

Info image_info(_ICodec* codec, const std::string& name) {
    Info r{};
    r.code = codec->GetImageInfo(1, name.c_str(), &r.info);
    return r;
}

std::string describe(const Info& i) {
    char text[128];
    if (i.code != 0) {
        std::snprintf(text, sizeof text, "GetImageInfo %d", i.code);
    } else {
        std::snprintf(text, sizeof text, "GetImageInfo 0, kind 0x%" PRIX32 ", %" PRId32 " x %" PRId32 ", %" PRIu32 " bits",
                      i.info.kind, i.info.width, i.info.height, i.info.bitCount);
    }
    return text;
}

struct Decoded {
    bool made = false;  // a surface was made and DecodeImage called
    int code = 0;       // its result
    std::string note;   // what happened, for the report
};

// Decodes into a surface of the picture's size (height taken as its size
// whatever its sign) and writes the surface to out when the call succeeds.
Decoded decode(_ICodec* codec, const std::string& in, const std::string& out, Mode mode, const ImageInfo& info,
               const DecodeRequest& req) {
    Decoded d;
    const std::int64_t width = info.width;
    const std::int64_t height = info.height < 0 ? -std::int64_t{info.height} : std::int64_t{info.height};
    const std::uint64_t bpp = mode == Mode::Gray ? 1 : 4;
    if (width <= 0 || height <= 0) {
        d.note = "no surface for a picture of that size";
        return d;
    }
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * bpp;
    if (rowBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        rowBytes * static_cast<std::uint64_t>(height) > kMaxSurfaceBytes) {
        d.note = "picture too large for a surface here";
        return d;
    }
    // A fresh surface is already all zeros: clearing it again would cost as
    // much as the decode.
    refhost::Surface surface(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                             mode == Mode::Gray ? SURFACE_8BIT : SURFACE_ARGB32);
    if (mode == Mode::Alpha) {
        static constexpr std::uint8_t kFill[4] = {0x20, 0x60, 0xA0, 0xFF};  // blue, green, red, alpha
        // The first row pixel by pixel, the others copied from it.
        std::uint8_t* first = surface.bits();
        const std::size_t rowBytes = 4 * static_cast<std::size_t>(surface.width());
        for (std::size_t x = 0; x < rowBytes; x += 4) std::copy(kFill, kFill + 4, first + x);
        for (std::int32_t y = 1; y < surface.height(); ++y)
            std::memcpy(first + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.pitch()), first,
                        rowBytes);
    }
    d.made = true;
    d.code = codec->DecodeImage(1, surface.image(), in.c_str(), &req);
    if (d.code != 0) {
        d.note = "nothing written";
        return d;
    }
    std::string why;
    if (!bmpdecode::write_surface(surface, out, &why)) {
        d.note = out + ": " + why;
        d.made = false;  // counts as a failure of the tool, not of the plug-in
        return d;
    }
    d.note = "wrote " + out;
    return d;
}

int info_command(_ICodec* codec, int argc, char** argv) {
    int rc = 0;
    for (int i = 2; i < argc; ++i) {
        const Info r = image_info(codec, argv[i]);
        std::printf("%s: %s\n", argv[i], describe(r).c_str());
        if (r.code != 0) rc = 1;
    }
    return rc;
}

int decode_command(_ICodec* codec, int argc, char** argv) {
    Mode mode = Mode::Argb;
    if (argc >= 5 && !parse_mode(argv[4], &mode)) return usage();
    DecodeRequest req{};
    if (argc == 11) {
        std::int32_t* fields[6] = {&req.destX, &req.destY, &req.width, &req.height, &req.srcX, &req.srcY};
        for (int i = 0; i < 6; ++i)
            if (!parse_i32(argv[5 + i], fields[i])) return usage();
    }
    const std::string in = argv[2];
    const Info info = image_info(codec, in);
    std::printf("%s: %s\n", in.c_str(), describe(info).c_str());
    if (info.code != 0) return 1;
    const Decoded d = decode(codec, in, argv[3], mode, info.info, req);
    if (d.made)
        std::printf("%s: DecodeImage %d, %s\n", mode_name(mode), d.code, d.note.c_str());
    else
        std::printf("%s: %s\n", mode_name(mode), d.note.c_str());
    return d.made && d.code == 0 ? 0 : 1;
}

// An uncompressed bottom-up 8- or 24-bit file with a header of 40 bytes or
// more, its colour table right after it, its rows at bfOffBits at or after
// the table's end, and all its rows in the file: one the plug-in must decode.
bool ordinary_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    namespace fh = bmp::file_header;
    namespace ih = bmp::info_header;
    std::uint8_t file[fh::kLength + ih::kLength] = {};
    if (!f.read(reinterpret_cast<char*>(file), sizeof file)) return false;
    const std::uint8_t* h = file + fh::kLength;
    const std::uint32_t offBits = bmp::load_u32(file + fh::kOffBits), size = bmp::load_u32(h + ih::kSize),
                        clrUsed = bmp::load_u32(h + ih::kClrUsed);
    const auto width = static_cast<std::int32_t>(bmp::load_u32(h + ih::kWidth)),
               height = static_cast<std::int32_t>(bmp::load_u32(h + ih::kHeight));
    const unsigned planes = bmp::load_u16(h + ih::kPlanes), bits = bmp::load_u16(h + ih::kBitCount);
    const std::uint32_t compression = bmp::load_u32(h + ih::kCompression);
    if (bmp::load_u16(file + fh::kType) != fh::kSignature || size < ih::kLength || planes != 1 ||
        !bmp::is(compression, bmp::Compression::Rgb))
        return false;
    if ((bits != 8 && bits != 24) || width <= 0 || height <= 0) return false;
    const std::uint64_t entries = bits == 8 ? (clrUsed ? clrUsed : 256) : clrUsed;
    if (offBits < fh::kLength + std::uint64_t{size} + 4 * entries) return false;
    const std::uint64_t stride = bmp::row_stride(static_cast<std::uint32_t>(width), bits);
    std::error_code ec;
    const std::uintmax_t length = fs::file_size(path, ec);
    return !ec && length >= offBits + stride * static_cast<std::uint64_t>(height);
}

int samples_command(_ICodec* codec, const std::string& inDir, const std::string& outDir) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(inDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".bmp") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "%s: no .bmp files\n", inDir.c_str());
        return 1;
    }
    int refused = 0, failed = 0;
    for (const fs::path& in : files) {
        const std::string name = in.filename().string();
        const Info info = image_info(codec, in.string());
        std::string line = name + ": " + describe(info);
        bool ok = info.code == 0;
        if (ok) {
            std::vector<Mode> modes{Mode::Argb};
            if (info.info.bitCount == 8) modes.push_back(Mode::Gray);
            for (Mode m : modes) {
                const std::string out = (fs::path(outDir) / (in.stem().string() + "-" + mode_name(m) + ".bmp")).string();
                const Decoded d = decode(codec, in.string(), out, m, info.info, DecodeRequest{});
                line += std::string("; ") + mode_name(m) + " ";
                line += d.made ? std::to_string(d.code) : d.note;
                if (!d.made || d.code != 0) ok = false;
            }
        }
        if (!ok) {
            ++refused;
            if (ordinary_file(in)) {
                ++failed;
                line += "  <- FAILED on an ordinary file";
            }
        }
        std::printf("%s\n", line.c_str());
    }
    std::printf("%zu files, %d not decoded, %d ordinary files failed\n", files.size(), refused, failed);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t waitMs = refhost::kDefaultAttachTimeoutMs;
    if (argc >= 3 && std::string(argv[1]) == "--wait") {
        std::int32_t ms = 0;
        if (!parse_i32(argv[2], &ms) || ms < 0) return usage();
        waitMs = static_cast<std::uint32_t>(ms);
        argc -= 2;
        argv += 2;
    }
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    const bool known = (cmd == "info" && argc >= 3) || (cmd == "decode" && (argc == 4 || argc == 5 || argc == 11)) ||
                       (cmd == "samples" && argc == 4);
    if (!known) return usage();
    try {
        PluginHost host;
        if (!host.start(waitMs)) return 2;
        if (cmd == "info") return info_command(host.codec(), argc, argv);
        if (cmd == "decode") return decode_command(host.codec(), argc, argv);
        return samples_command(host.codec(), argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bmpdecode: %s\n", e.what());
        return 2;
    }
}
