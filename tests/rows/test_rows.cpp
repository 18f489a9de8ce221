// Every kernel of every level the processor runs, bit for bit against plain
// loops, for every row length up to a few vectors and some long ones, with
// destinations at every alignment and with streaming stores on and off.
// Sources and destinations end at a guard page, so a load or store past a
// row's last pixel faults; bytes before a destination are checked unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "host.h"
#include "row_kernels.h"

namespace {

using bmpk::rows::Kernels;
using bmpk::rows::Variant;
using refhost::GuardedBuffer;
using testing_support::Bytes;

// Row lengths: every one up to past the widest loop body and its tail, then
// some long rows with odd remainders.
std::vector<std::size_t> lengths() {
    std::vector<std::size_t> n;
    for (std::size_t i = 0; i <= 140; ++i) n.push_back(i);
    for (std::size_t i : {191u, 255u, 256u, 257u, 1021u, 4099u}) n.push_back(i);
    return n;
}

// A source row of `bytes` bytes whose last byte abuts a guard page.
struct Row {
    Row(std::size_t bytes, std::uint32_t seed) : buffer(bytes) {
        const Bytes p = testing_support::pattern(bytes, seed);
        if (bytes) std::memcpy(buffer.data(), p.data(), bytes);
    }
    const std::uint8_t* data() const { return buffer.data(); }
    GuardedBuffer buffer;
};

// A destination of `bytes` bytes starting `skew` bytes into a buffer that ends
// at a guard page `tailGap` bytes after it; filled with a pattern first.
struct Target {
    Target(std::size_t bytes, std::size_t skew, std::size_t tailGap, std::uint32_t seed)
        : buffer(skew + bytes + tailGap), skew(skew), bytes(bytes) {
        const Bytes p = testing_support::pattern(buffer.size(), seed);
        if (buffer.size()) std::memcpy(buffer.data(), p.data(), buffer.size());
        before = Bytes(buffer.data(), buffer.data() + buffer.size());
    }
    std::uint8_t* data() { return buffer.data() + skew; }
    // The whole buffer: the row as expected, the bytes around it as they were.
    Bytes expect(const Bytes& row) const {
        Bytes all = before;
        std::copy(row.begin(), row.end(), all.begin() + static_cast<std::ptrdiff_t>(skew));
        return all;
    }
    Bytes now() const { return Bytes(buffer.data(), buffer.data() + buffer.size()); }
    GuardedBuffer buffer;
    std::size_t skew, bytes;
    Bytes before;
};

// Destination placements: ending at the guard page (every alignment comes
// up as the length varies), and off a 4-byte boundary with a byte to spare.
struct Placement {
    std::size_t skew, tailGap;
};
constexpr Placement kPlacements[] = {{0, 0}, {1, 1}, {3, 2}};

class RowKernels : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        if (!bmpk::rows::cpu_supports(GetParam()))
            GTEST_SKIP() << "this processor cannot run " << bmpk::rows::variant_name(GetParam());
        k = bmpk::rows::kernels_of(GetParam());
        ASSERT_NE(k, nullptr);
    }
    const Kernels* k = nullptr;
};

Bytes random_table(std::size_t bytes, std::uint32_t seed) { return testing_support::pattern(bytes, seed); }

TEST_P(RowKernels, Bgr24ToBgrx32) {
    for (std::uint8_t alpha : {std::uint8_t{0xFF}, std::uint8_t{0}})
        for (std::size_t n : lengths())
            for (const Placement& at : kPlacements)
                for (bool stream : {false, true}) {
                    const Row src(3 * n, static_cast<std::uint32_t>(n));
                    Target dst(4 * n, at.skew, at.tailGap, 7);
                    Bytes want(4 * n);
                    for (std::size_t i = 0; i < n; ++i) {
                        want[4 * i] = src.data()[3 * i];
                        want[4 * i + 1] = src.data()[3 * i + 1];
                        want[4 * i + 2] = src.data()[3 * i + 2];
                        want[4 * i + 3] = alpha;
                    }
                    k->bgr24_to_bgrx32(dst.data(), src.data(), n, alpha, stream);
                    ASSERT_EQ(dst.now(), dst.expect(want))
                        << "n " << n << " skew " << at.skew << " stream " << stream << " alpha " << int(alpha);
                }
}

TEST_P(RowKernels, Lookup8) {
    const Bytes table = random_table(256, 3);
    for (std::size_t n : lengths())
        for (const Placement& at : kPlacements)
            for (bool stream : {false, true}) {
                const Row src(n, static_cast<std::uint32_t>(n) + 1);
                Target dst(n, at.skew, at.tailGap, 8);
                Bytes want(n);
                for (std::size_t i = 0; i < n; ++i) want[i] = table[src.data()[i]];
                k->lookup8(dst.data(), src.data(), n, table.data(), stream);
                ASSERT_EQ(dst.now(), dst.expect(want)) << "n " << n << " skew " << at.skew << " stream " << stream;
            }
}

// Every index in every position of a vector.
TEST_P(RowKernels, Lookup8EveryIndex) {
    const Bytes table = random_table(256, 4);
    for (std::size_t shift = 0; shift < 64; shift += 7) {
        Row src(256 + shift, 1);
        for (std::size_t i = 0; i < 256 + shift; ++i) src.buffer.data()[i] = static_cast<std::uint8_t>(i - shift);
        Target dst(256 + shift, 0, 0, 9);
        Bytes want(256 + shift);
        for (std::size_t i = 0; i < want.size(); ++i) want[i] = table[src.data()[i]];
        k->lookup8(dst.data(), src.data(), want.size(), table.data(), false);
        ASSERT_EQ(dst.now(), dst.expect(want)) << "shift " << shift;
    }
}

TEST_P(RowKernels, Lookup8Alpha32KeepsColour) {
    const Bytes table = random_table(256, 5);
    for (std::size_t n : lengths())
        for (const Placement& at : kPlacements) {
            const Row src(n, static_cast<std::uint32_t>(n) + 2);
            Target dst(4 * n, at.skew, at.tailGap, 10);
            Bytes want(dst.data(), dst.data() + 4 * n);
            for (std::size_t i = 0; i < n; ++i) want[4 * i + 3] = table[src.data()[i]];
            k->lookup8_alpha32(dst.data(), src.data(), n, table.data());
            ASSERT_EQ(dst.now(), dst.expect(want)) << "n " << n << " skew " << at.skew;
        }
}

TEST_P(RowKernels, Lookup8To32) {
    const Bytes table = random_table(1024, 6);
    std::uint32_t words[256];
    std::memcpy(words, table.data(), sizeof words);
    for (std::size_t n : lengths())
        for (const Placement& at : kPlacements)
            for (bool stream : {false, true}) {
                const Row src(n, static_cast<std::uint32_t>(n) + 3);
                Target dst(4 * n, at.skew, at.tailGap, 11);
                Bytes want(4 * n);
                for (std::size_t i = 0; i < n; ++i) std::memcpy(&want[4 * i], &table[4 * src.data()[i]], 4);
                k->lookup8_to32(dst.data(), src.data(), n, words, stream);
                ASSERT_EQ(dst.now(), dst.expect(want)) << "n " << n << " skew " << at.skew << " stream " << stream;
            }
}

TEST_P(RowKernels, Rgb565ToBgr24) {
    for (std::size_t n : lengths())
        for (const Placement& at : kPlacements)
            for (bool stream : {false, true}) {
                const Row src(2 * n, static_cast<std::uint32_t>(n) + 4);
                Target dst(3 * n, at.skew, at.tailGap, 12);
                Bytes want(3 * n);
                for (std::size_t i = 0; i < n; ++i) {
                    const unsigned p = src.data()[2 * i] | (src.data()[2 * i + 1] << 8);
                    want[3 * i] = static_cast<std::uint8_t>(((p & 0x1F) << 3) | 7);
                    want[3 * i + 1] = static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2);
                    want[3 * i + 2] = static_cast<std::uint8_t>(((p >> 11) << 3) | 7);
                }
                k->rgb565_to_bgr24(dst.data(), src.data(), n, stream);
                ASSERT_EQ(dst.now(), dst.expect(want)) << "n " << n << " skew " << at.skew << " stream " << stream;
            }
}

TEST_P(RowKernels, Gather32ReachesTheLastPixel) {
    for (std::size_t n : lengths())
        for (const Placement& at : kPlacements)
            for (bool stream : {false, true}) {
                // A source row of m pixels ending at the guard page; the columns
                // include its last pixel.
                const std::size_t m = n / 2 + 1;
                const Row row(4 * m, static_cast<std::uint32_t>(n) + 5);
                std::vector<std::int32_t> columns(n);
                for (std::size_t i = 0; i < n; ++i)
                    columns[i] = static_cast<std::int32_t>(i % 3 == 0 ? m - 1 : (i * 7) % m);
                Target dst(4 * n, at.skew, at.tailGap, 13);
                Bytes want(4 * n);
                for (std::size_t i = 0; i < n; ++i)
                    std::memcpy(&want[4 * i], row.data() + 4 * static_cast<std::size_t>(columns[i]), 4);
                k->gather32(dst.data(), row.data(), columns.data(), n, stream);
                ASSERT_EQ(dst.now(), dst.expect(want)) << "n " << n << " skew " << at.skew << " stream " << stream;
            }
}

// The column maps of a stretch: enlarged (each source column repeated, the
// last one reached at the row's end), shrunk, and mirrored.
TEST_P(RowKernels, Gather32StretchMaps) {
    struct Map {
        const char* name;
        std::int32_t (*column)(std::size_t i, std::size_t n, std::size_t m);
        std::size_t (*width)(std::size_t n);
    };
    const Map maps[] = {
        {"2x", [](std::size_t i, std::size_t, std::size_t) { return static_cast<std::int32_t>(i / 2); },
         [](std::size_t n) { return (n + 1) / 2; }},
        {"1.5x", [](std::size_t i, std::size_t n, std::size_t m) { return static_cast<std::int32_t>(i * m / n); },
         [](std::size_t n) { return n * 2 / 3 + 1; }},
        {"17x", [](std::size_t i, std::size_t, std::size_t) { return static_cast<std::int32_t>(i / 17); },
         [](std::size_t n) { return n / 17 + 1; }},
        {"half", [](std::size_t i, std::size_t, std::size_t) { return static_cast<std::int32_t>(2 * i + 1); },
         [](std::size_t n) { return 2 * n + 2; }},
        {"mirrored 2x", [](std::size_t i, std::size_t, std::size_t m) { return static_cast<std::int32_t>(m - 1 - i / 2); },
         [](std::size_t n) { return (n + 1) / 2; }},
    };
    for (const Map& map : maps)
        for (std::size_t n : lengths())
            for (bool stream : {false, true}) {
                const std::size_t m = map.width(n) ? map.width(n) : 1;
                const Row row(4 * m, static_cast<std::uint32_t>(n) + 9);
                std::vector<std::int32_t> columns(n);
                for (std::size_t i = 0; i < n; ++i) columns[i] = map.column(i, n, m);
                Target dst(4 * n, 0, 0, 15);
                Bytes want(4 * n);
                for (std::size_t i = 0; i < n; ++i) {
                    ASSERT_LT(static_cast<std::size_t>(columns[i]), m) << map.name;
                    std::memcpy(&want[4 * i], row.data() + 4 * static_cast<std::size_t>(columns[i]), 4);
                }
                k->gather32(dst.data(), row.data(), columns.data(), n, stream);
                ASSERT_EQ(dst.now(), dst.expect(want)) << map.name << " n " << n << " stream " << stream;
            }
}

TEST_P(RowKernels, Copy) {
    for (std::size_t n : lengths())
        for (std::size_t bytes : {n, 4 * n + 3})
            for (const Placement& at : kPlacements)
                for (bool stream : {false, true}) {
                    const Row src(bytes, static_cast<std::uint32_t>(bytes) + 6);
                    Target dst(bytes, at.skew, at.tailGap, 14);
                    const Bytes want(src.data(), src.data() + bytes);
                    k->copy(dst.data(), src.data(), bytes, stream);
                    ASSERT_EQ(dst.now(), dst.expect(want)) << "bytes " << bytes << " stream " << stream;
                }
}

TEST_P(RowKernels, GrayTable) {
    const Bytes palette = random_table(1024, 7);
    std::uint8_t gray[256];
    k->gray_table(gray, palette.data());
    for (int i = 0; i < 256; ++i) {
        const unsigned b = palette[4 * i], g = palette[4 * i + 1], r = palette[4 * i + 2];
        ASSERT_EQ(gray[i], (r + g + 2 * b) >> 2) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, RowKernels,
                         ::testing::Values(Variant::Scalar, Variant::Sse2, Variant::Ssse3, Variant::Avx2,
                                           Variant::Avx512, Variant::Avx512Vbmi),
                         [](const auto& info) { return std::string(bmpk::rows::variant_name(info.param)); });

// The choice a module makes: the best level is one the processor runs, and a
// level it cannot run is refused without changing the choice.
TEST(RowKernelChoice, BestIsRunnableAndRefusalsKeepTheChoice) {
    const Variant best = bmpk::rows::best_variant();
    EXPECT_TRUE(bmpk::rows::cpu_supports(best));
    ASSERT_TRUE(bmpk::rows::choose(Variant::Scalar));
    EXPECT_EQ(bmpk::rows::active(), bmpk::rows::kernels_of(Variant::Scalar));
    bmpk::rows::choose_best();
    EXPECT_EQ(bmpk::rows::active_variant(), best);
    for (int i = 0; i < bmpk::rows::kVariantCount; ++i) {
        const auto v = static_cast<Variant>(i);
        if (bmpk::rows::cpu_supports(v)) continue;
        EXPECT_FALSE(bmpk::rows::choose(v)) << bmpk::rows::variant_name(v);
        EXPECT_EQ(bmpk::rows::active_variant(), best);
    }
    std::printf("best level on this processor: %s\n", bmpk::rows::variant_name(best));
}

}  // namespace
