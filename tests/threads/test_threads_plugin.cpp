// Conversions into different surfaces may run at the same time: several
// threads decode different files into their own surfaces through the one
// loaded plug-in and get exactly what a single thread gets.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bmp_builder.h"
#include "plugin_fixture.h"

using namespace testing_support;

namespace {

// A bottom-up picture of the given depth (8 with a full grey-ish palette, or 24).
Bytes picture(std::uint16_t bitCount, int width, int height, std::uint32_t seed) {
    InfoHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = bitCount;
    Bytes header = h.bytes();
    if (bitCount == 8) {
        const Bytes palette = pattern(1024, seed + 1);
        header.insert(header.end(), palette.begin(), palette.end());
    }
    const std::size_t stride = (bitCount / 8u * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    return bmp_file(header, pattern(stride * static_cast<std::size_t>(height), seed));
}

struct Job {
    std::string name;
    std::int32_t width, height;
    std::uint32_t format;
    DecodeRequest request;
};

int decode(_ICodec* codec, const Job& job, std::uint64_t& hash) {
    refhost::Surface surface(job.width, job.height, job.format);
    surface.fill(0x3C);
    DecodeRequest req = job.request;
    const int rc = codec->DecodeImage(1, surface.image(), job.name.c_str(), &req);
    hash = surface.hash();
    return rc;
}

TEST(ThreadsPlugin, DifferentFilesIntoDifferentSurfacesAtOnce) {
    // The plug-in stays loaded until the process ends: ThreadSanitizer's
    // runtime keeps exit-list entries of modules unloaded before then and
    // would call into unmapped code at exit.
    static refhost::Host& host = *new refhost::Host();
    ASSERT_EQ(host.attach(decoder_test::plugin_path()), refhost::AttachStatus::Attached);
    _ICodec* codec = host.codec();

    std::vector<Job> jobs;
    for (int i = 0; i < 6; ++i) {
        const std::uint16_t depth = i % 2 ? 24 : 8;
        const int w = 150 + 13 * i, h = 90 + 7 * i;
        const std::string name = "picture" + std::to_string(i) + ".bmp";
        const Bytes file = picture(depth, w, h, 40 + i);
        host.add_memory_file(name, file.data(), file.size());
        jobs.push_back(Job{name, w, h, SURFACE_ARGB32, {}});
        // A clipped rectangle into an 8-bit surface where the depth allows it.
        if (depth == 8) jobs.push_back(Job{name, 64, 48, SURFACE_8BIT, {3, 2, 60, 40, 11, 9}});
    }
    std::vector<std::uint64_t> alone(jobs.size());
    for (std::size_t j = 0; j < jobs.size(); ++j) ASSERT_EQ(decode(codec, jobs[j], alone[j]), 0) << jobs[j].name;

    constexpr int kThreads = 4;
    constexpr int kRounds = 30;
    std::atomic<int> same{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::size_t j = static_cast<std::size_t>(t + i) % jobs.size();
                std::uint64_t hash = 0;
                if (decode(codec, jobs[j], hash) == 0 && hash == alone[j]) ++same;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(same.load(), kThreads * kRounds);
    EXPECT_EQ(host.outstanding(), 0);
}

}  // namespace
