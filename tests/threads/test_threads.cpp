// Distinct CDib objects share nothing: threads that each load, convert, cut,
// copy, save and paint their own objects get exactly what one thread alone
// gets. And the message handler can be replaced while other threads show
// messages.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bmp_builder.h"
#include "paint_surface.h"
#include "Dibdll.h"

using namespace testing_support;

namespace {

constexpr int kThreads = 4;

Bytes block_bytes(const unsigned char* block) {
    return block ? Bytes(block, block + DibSize(block)) : Bytes{};
}

// A 16-bit 5-6-5 picture whose pixels depend on the seed.
Bytes picture565(int width, int height, std::uint32_t seed) {
    InfoHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = 16;
    h.compression = 3;
    Bytes header = h.bytes();
    put32(header, 40, 0xF800);
    put32(header, 44, 0x07E0);
    put32(header, 48, 0x001F);
    const std::size_t stride = (2 * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    return bmp_file(header, pattern(stride * static_cast<std::size_t>(height), seed));
}

// What one round of work on one thread's own objects produced.
struct Outcome {
    bool ok = false;
    Bytes saved;   // the sub-image as saved
    Bytes wide;    // the 24-bit bits block
    Bytes copied;  // the copy after a region copy
    std::vector<std::uint8_t> painted;
    bool operator==(const Outcome& o) const {
        return ok == o.ok && saved == o.saved && wide == o.wide && copied == o.copied && painted == o.painted;
    }
};

Outcome work(const std::string& in, const std::string& out) {
    Outcome r;
    CDib dib;
    if (dib.LoadFile2Dib(in.c_str()) != 1) return r;
    CDib wide;
    if (dib.Convert16To24(&wide) != 1) return r;
    const auto w = static_cast<LONG>(wide.Width());
    const auto h = static_cast<LONG>(wide.Height());
    CDib part;
    if (wide.CreateSubDib(&part, RECT{3, 2, w - 5, h - 1}) != 1) return r;
    CDib copy(wide);
    if (copy.BitBlt(&part, POINT{0, 0}, POINT{7, 5}, SIZE{w, h}, 0) != 1) return r;
    CDib assigned;
    assigned = copy;
    if (part.SaveDib2File(out.c_str()) != 1) return r;
    CDib back;
    if (back.LoadFile2Dib(out.c_str()) != 1) return r;
    PaintSurface surface(40, 30);
    RECT dest{0, 0, 40, 30};
    RECT source{0, 0, w / 2, h / 2};
    if (assigned.PaintDIB(surface.dc(), &dest, &source, nullptr) == 0) return r;
    r.saved = read_file(out);
    r.wide = block_bytes(wide.GetBits());
    r.copied = block_bytes(assigned.GetBits());
    r.painted = surface.pixels();
    r.ok = block_bytes(back.GetBits()) == block_bytes(part.GetBits());
    return r;
}

TEST(Threads, EachThreadWorksOnItsOwnObjects) {
    TempDir tmp;
    std::vector<std::string> inputs;
    std::vector<Outcome> alone;
    for (int t = 0; t < kThreads; ++t) {
        inputs.push_back(tmp.path("in" + std::to_string(t) + ".bmp"));
        ASSERT_TRUE(write_file(inputs.back(), picture565(61 + 10 * t, 47 + 3 * t, 100 + t)));
        alone.push_back(work(inputs.back(), tmp.path("alone" + std::to_string(t) + ".bmp")));
        ASSERT_TRUE(alone.back().ok);
    }
    // The pictures differ, so a mix-up between threads would show.
    ASSERT_NE(alone[0].saved, alone[1].saved);

    constexpr int kRounds = 12;
    std::atomic<int> same{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string out = tmp.path("out" + std::to_string(t) + ".bmp");
                if (work(inputs[t], out) == alone[t]) ++same;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(same.load(), kThreads * kRounds);
}

std::atomic<int> g_shownByFirst{0};
std::atomic<int> g_shownBySecond{0};
void first_handler(const char*, const char*) { ++g_shownByFirst; }
void second_handler(const char*, const char*) { ++g_shownBySecond; }

TEST(Threads, MessageHandlerReplacedWhileOthersLoadMissingFiles) {
    TempDir tmp;
    const std::string missing = tmp.path("missing.bmp");
    const DibMessageHandler previous = DibSetMessageHandler(first_handler);
    g_shownByFirst = 0;
    g_shownBySecond = 0;

    constexpr int kLoaders = 3;
    constexpr int kLoads = 300;
    std::atomic<int> loadersLeft{kLoaders};
    std::atomic<int> refused{0};
    std::atomic<int> replacements{0};
    std::thread replacer([&] {
        // Replace until every loader is done, and at least a few times.
        for (int i = 0; loadersLeft.load() > 0 || i < 10; ++i) {
            DibSetMessageHandler(i % 2 ? first_handler : second_handler);
            ++replacements;
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> loaders;
    for (int t = 0; t < kLoaders; ++t) {
        loaders.emplace_back([&] {
            for (int i = 0; i < kLoads; ++i) {
                CDib dib;
                if (dib.LoadFile2Dib(missing.c_str()) == 0 && !dib.GetBitmapInfo()) ++refused;
            }
            --loadersLeft;
        });
    }
    for (auto& th : loaders) th.join();
    replacer.join();
    DibSetMessageHandler(previous);

    EXPECT_EQ(refused.load(), kLoaders * kLoads);
    // Every load showed its message exactly once, through one of the two.
    EXPECT_EQ(g_shownByFirst.load() + g_shownBySecond.load(), kLoaders * kLoads);
    EXPECT_GE(replacements.load(), 10);
}

}  // namespace
