// One file, one answer: every build gives the same results and the same
// pixels. The results of GetImageInfo and DecodeImage (whole pictures and
// rectangles on each edge, into both surface formats) for every corpus
// file, every sample and a generated table of cut, gapped and odd-header
// files are kept in golden/decode-manifest.txt, one line per file and case;
// every build compares its own results with it, so all builds agree.
// The generated files are written to disk and read through the host's
// mapping of a real file, as a user's files are.
//
// scripts/golden-manifest.sh writes the manifest anew (with
// BMPK_GOLDEN_WRITE naming the file) for review as a diff.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_fixture.h"

using namespace decoder_test;
using testing_support::put16;
using testing_support::put32;

namespace {

struct Generated {
    std::string name;
    Bytes bytes;
};

Bytes cut(const Bytes& b, std::size_t length) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(length)); }

// The picture of a 40-byte file behind a header of another size: core (12
// bytes, 3-byte entries) or an info header of biSize bytes holding its masks.
Bytes with_header(const Bytes& file40, std::uint32_t biSize) {
    if (biSize != 12) return testing_support::with_longer_header(file40, biSize);
    const std::uint16_t bits = get16(&file40[28]);
    Bytes header(12, 0);
    put32(header, 0, 12);
    put16(header, 4, static_cast<std::uint16_t>(get32(&file40[18])));
    put16(header, 6, static_cast<std::uint16_t>(get32(&file40[22])));
    put16(header, 8, 1);
    put16(header, 10, bits);
    if (bits <= 8)
        for (std::uint32_t i = 0; i < (1u << bits); ++i)
            header.insert(header.end(), file40.begin() + 54 + 4 * i, file40.begin() + 54 + 4 * i + 3);
    return testing_support::bmp_file(header, Bytes(file40.begin() + get32(&file40[10]), file40.end()));
}

// An 8-bit picture (256 entries, table 54..1078) whose bfOffBits is moved:
// the file holds its headers and table up to bfOffBits (or to the table's
// end, then filler up to it) and then the rows; a bfOffBits before the table
// changes only the field.
Bytes with_offbits(const Bytes& file40, std::uint32_t offBits) {
    const std::size_t rowsAt = get32(&file40[10]);
    Bytes f(file40.begin(), file40.begin() + static_cast<std::ptrdiff_t>(rowsAt));
    // Before the table, bfOffBits moves nothing.
    if (offBits >= 54) f.resize(offBits, 0x5C);
    f.insert(f.end(), file40.begin() + static_cast<std::ptrdiff_t>(rowsAt), file40.end());
    put32(f, 10, offBits);
    return f;
}

std::vector<Generated> generated_files() {
    std::vector<Generated> g;
    // The files of the report: 8 x 8, 24 bits, cut after 3 of its 8 rows;
    // 8 bits, 16 entries held, bfOffBits 118, 150 bytes.
    g.push_back({"rgb24-8x8-cut-after-3-rows.bmp", cut(make_bmp(8, 8, 24), 54 + 3 * 24)});
    {
        Bytes table16 = make_bmp(8, 4, 8, 16, 3);
        put32(table16, 46, 0);  // the header counts 256 entries, the file holds 16
        for (std::size_t i = 118; i < table16.size(); ++i) table16[i] %= 24;
        g.push_back({"pal8-offbits-118-inside-table.bmp", table16});
    }
    // Cuts of a 64 x 64 24-bit file (rows of 192 bytes from 54, 12342 bytes,
    // four pages of 4096): inside a row, at a row's end, inside the last page,
    // at a page's end and past it, and inside the headers.
    const Bytes big24 = make_bmp(64, 64, 24, 0, 11);
    for (std::size_t length : {12342, 12341, 12300, 12342 - 192, 12289, 12288, 12200, 9000, 8192, 4097, 4096, 4000,
                               246, 100, 54, 53, 40, 26, 14, 1})
        g.push_back({"rgb24-64x64-length-" + std::to_string(length) + ".bmp", cut(big24, length)});
    // An 8-bit file: cut inside its table, at its end, inside the rows.
    const Bytes pal8 = make_bmp(20, 10, 8, 0, 13);  // table 54..1078, rows of 20 bytes
    for (std::size_t length : {1278, 1277, 1258, 1100, 1078, 1077, 600, 58})
        g.push_back({"pal8-20x10-length-" + std::to_string(length) + ".bmp", cut(pal8, length)});
    // bfOffBits before the table (into the file header, into the info
    // header), at its start, inside it, at its end, past it (a gap), past the
    // end of the file.
    for (std::uint32_t offBits : {0u, 10u, 30u, 54u, 58u, 600u, 1077u, 1078u, 1100u})
        g.push_back({"pal8-offbits-" + std::to_string(offBits) + ".bmp", with_offbits(pal8, offBits)});
    {
        Bytes far = pal8;
        put32(far, 10, 0xFFFFFF00u);
        g.push_back({"pal8-offbits-past-end.bmp", far});
        Bytes rgb = make_bmp(20, 10, 24, 0, 5);
        Bytes gap = rgb;
        gap.insert(gap.begin() + 54, 10, 0x77);
        put32(gap, 10, 64);
        g.push_back({"rgb24-offbits-gap.bmp", gap});
        put32(rgb, 10, 40);
        g.push_back({"rgb24-offbits-inside-header.bmp", rgb});
    }
    // Every header size, 8 and 24 bits; core files cut inside the table and the rows.
    const Bytes rgb24 = make_bmp(21, 7, 24, 0, 17);
    for (std::uint32_t biSize : {12u, 40u, 52u, 56u, 108u, 124u}) {
        g.push_back({"pal8-header-" + std::to_string(biSize) + ".bmp", with_header(pal8, biSize)});
        g.push_back({"rgb24-header-" + std::to_string(biSize) + ".bmp", with_header(rgb24, biSize)});
    }
    const Bytes core8 = with_header(pal8, 12);
    g.push_back({"pal8-core-cut-in-table.bmp", cut(core8, 26 + 300)});
    g.push_back({"pal8-core-cut-in-rows.bmp", cut(core8, core8.size() - 30)});
    g.push_back({"pal8-core-headers-only.bmp", cut(core8, 26)});
    g.push_back({"rgb24-core-cut-in-rows.bmp", cut(with_header(rgb24, 12), 26 + 64 * 3 + 5)});
    {
        Bytes coreOff = core8;
        put32(coreOff, 10, 26 + 3 * 16);  // bfOffBits inside the core table: 16 entries
        g.push_back({"pal8-core-offbits-inside-table.bmp", coreOff});
    }
    const Bytes bitfields8 = make_bmp(20, 10, 8, 0, 19, 3);
    g.push_back({"pal8-header-40-bitfields.bmp", bitfields8});
    g.push_back({"pal8-header-124-bitfields.bmp", with_header(bitfields8, 124)});
    g.push_back({"rgb24-top-down.bmp", make_bmp(6, -5, 24)});
    return g;
}

// The requests of one picture of w x h: whole, half on each edge, a pixel at
// two corners, and a whole one clipped by a negative destination.
std::vector<std::pair<std::string, DecodeRequest>> requests(std::int32_t w, std::int32_t h) {
    const std::int32_t hw = (w + 1) / 2, hh = (h + 1) / 2;
    return {{"whole", {}},
            {"top", {0, 0, w, hh, 0, 0}},
            {"bottom", {0, h - hh, w, hh, 0, h - hh}},
            {"left", {0, 0, hw, h, 0, 0}},
            {"right", {w - hw, 0, hw, h, w - hw, 0}},
            {"top-right", {w - 1, 0, 1, 1, w - 1, 0}},
            {"bottom-left", {0, h - 1, 1, 1, 0, h - 1}},
            {"clipped", {-2, -1, 0, 0, 0, 0}}};
}

class Golden : public PluginTest {
protected:
    // Appends lines of "file case result" for one file: "info" and its
// result, then "argb/whole" and the like with the result and the hash of
// the whole surface.
    // Each decode is also checked against the model, so the manifest holds right answers, not only shared ones.
    void run_file(const std::string& name, const std::string& path, std::vector<std::string>& lines) {
        const Bytes file = testing_support::read_file(path);
        ImageInfo info{};
        const int infoRc = codec->GetImageInfo(1, path.c_str(), &info);
        std::ostringstream head;
        head << name << " info " << infoRc;
        if (infoRc == 0) head << ' ' << info.width << ' ' << info.height << ' ' << info.bitCount;
        lines.push_back(head.str());
        const std::int64_t rows = info.height < 0 ? -std::int64_t{info.height} : info.height;
        std::int32_t w = info.width, h = static_cast<std::int32_t>(rows > 70000 ? 0 : rows);
        if (infoRc != 0 || w < 1 || h < 1 || w > 4096 || std::int64_t{w} * h > (1 << 22)) w = h = 16;
        for (std::uint32_t format : {SURFACE_ARGB32, SURFACE_8BIT}) {
            for (const auto& r : requests(w, h)) {
                refhost::Surface s(w, h, format);
                const Bytes before = testing_support::pattern(s.byte_size(), 29);
                std::memcpy(s.bits(), before.data(), before.size());
                const int rc = codec->DecodeImage(1, s.image(), path.c_str(), &r.second);
                const ModelResult want = model_decode(file, file.size(), {w, h, s.pitch(), format}, before, r.second);
                EXPECT_EQ(rc, want.rc) << name << ' ' << r.first << ' ' << std::hex << format;
                EXPECT_TRUE(std::memcmp(s.bits(), want.surface.data(), want.surface.size()) == 0)
                    << name << ' ' << r.first << ' ' << std::hex << format;
                char hash[17];
                std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(s.hash()));
                lines.push_back(name + (format == SURFACE_ARGB32 ? " argb/" : " gray/") + r.first + ' ' +
                                std::to_string(rc) + ' ' + hash);
            }
        }
        EXPECT_EQ(host.outstanding(), 0) << name;
    }
};

std::string manifest_path() { return BMPK_GOLDEN_MANIFEST; }

TEST_F(Golden, EveryBuildGivesTheManifestsResults) {
    std::vector<std::string> lines;
    const std::vector<std::string> corpus = testing_support::corpus_files();
    for (const std::string& rel : corpus) run_file("corpus/" + rel, testing_support::corpus_dir() + "/" + rel, lines);
    for (const char* sample : {"gradient-rgb565.bmp", "gray-pal8.bmp", "ramp-rgb24-topdown.bmp", "ramp-rgb24.bmp"})
        run_file(std::string("samples/") + sample, std::string(BMPK_SAMPLES_DIR) + "/" + sample, lines);
    testing_support::TempDir dir;
    for (const Generated& g : generated_files()) {
        const std::string path = dir.path(g.name);
        ASSERT_TRUE(testing_support::write_file(path, g.bytes)) << path;
        run_file("generated/" + g.name, path, lines);
    }

    if (const char* out = std::getenv("BMPK_GOLDEN_WRITE")) {
        std::ofstream f(out, std::ios::binary);
        for (const std::string& l : lines) f << l << '\n';
        ASSERT_TRUE(f.good()) << out;
        std::printf("wrote %zu lines to %s\n", lines.size(), out);
        return;
    }

    std::ifstream f(manifest_path());
    ASSERT_TRUE(f.good()) << "no manifest at " << manifest_path();
    std::map<std::string, std::string> want;  // "name case" -> result
    std::string line;
    const auto key_of = [](const std::string& l) {
        const std::size_t a = l.find(' ');
        const std::size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
        return std::make_pair(l.substr(0, b), b == std::string::npos ? std::string() : l.substr(b + 1));
    };
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        want.insert(key_of(line));
    }
    std::size_t compared = 0;
    for (const std::string& l : lines) {
        const auto kv = key_of(l);
        const auto it = want.find(kv.first);
        if (it == want.end()) {
            ADD_FAILURE() << "not in the manifest: " << l;
            continue;
        }
        EXPECT_EQ(kv.second, it->second) << kv.first;
        want.erase(it);
        ++compared;
    }
    // Without the corpus its lines stay unmatched; anything else must have been met.
    for (const auto& kv : want)
        if (!corpus.empty() || kv.first.rfind("corpus/", 0) != 0) ADD_FAILURE() << "not produced: " << kv.first;
    std::printf("%zu results compared with %s\n", compared, manifest_path().c_str());
}

}  // namespace
