// Many hosts at once: processes that load the plug-in side by side, and
// hosts that die in the middle of their attach. The program is its own
// child: "--worker LOADS" loads the plug-in LOADS times and decodes the
// samples after each load; "--stall WHERE FLAG" stops in the middle of an
// attach, creates FLAG and waits to be killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "decode_model.h"
#include "test_host.h"
#include "plugin_fixture.h"

using decoder_test::Bytes;
using host_test::ChildProcess;
using refhost::AttachStatus;

namespace {

std::string plugin_path() { return host_test::self_dir() + "/" + refhost::plugin_file_name(); }
std::string sample(const char* name) { return std::string(BMPK_SAMPLES_DIR) + "/" + name; }

// ---- Decoding the samples, checked against the model -----------------------------

// What the plug-in can see of a mapped file: exactly its bytes, on every build.
std::size_t visible_length(std::size_t size) { return size; }

struct Expected {
    std::string path;
    std::uint32_t format;
    std::int32_t width, height;  // of the surface: the picture's, height's magnitude
    Bytes file;
    decoder_test::ModelResult want;
};

constexpr std::uint8_t kFill = 0x5A;

// Every sample into the surfaces it goes into, and one it is refused for.
std::vector<Expected> expectations() {
    struct Case {
        const char* file;
        std::uint32_t format;
    };
    static constexpr Case kCases[] = {{"ramp-rgb24.bmp", SURFACE_ARGB32},
                                      {"gray-pal8.bmp", SURFACE_8BIT},
                                      {"gray-pal8.bmp", SURFACE_ARGB32},
                                      {"ramp-rgb24-topdown.bmp", SURFACE_ARGB32},
                                      {"gradient-rgb565.bmp", SURFACE_ARGB32}};
    std::vector<Expected> out;
    for (const Case& c : kCases) {
        Expected e{sample(c.file), c.format, 0, 0, testing_support::read_file(sample(c.file)), {}};
        if (e.file.size() < 54) continue;
        e.width = static_cast<std::int32_t>(decoder_test::get32(&e.file[18]));
        const auto h = static_cast<std::int32_t>(decoder_test::get32(&e.file[22]));
        e.height = h < 0 ? -h : h;
        const decoder_test::SurfaceShape shape{e.width, e.height,
                                               e.width * static_cast<std::int32_t>((c.format & SURFACE_ARGB32) ? 4 : 1),
                                               c.format};
        e.want = decoder_test::model_decode(e.file, visible_length(e.file.size()), shape, Bytes(shape.bytes(), kFill),
                                            DecodeRequest{});
        out.push_back(std::move(e));
    }
    return out;
}

// Decodes every expectation through the codec; the number that came out wrong.
int check_decodes(refhost::TestHost& host, const std::vector<Expected>& all) {
    int wrong = 0;
    for (const Expected& e : all) {
        ImageInfo info{};
        const int infoRc = host.codec()->GetImageInfo(1, e.path.c_str(), &info);
        refhost::Surface s(e.width, e.height, e.format);
        s.fill(kFill);
        DecodeRequest req{};
        const int rc = host.codec()->DecodeImage(1, s.image(), e.path.c_str(), &req);
        const bool ok = infoRc == 0 && info.width == e.width && rc == e.want.rc &&
                        std::memcmp(s.bits(), e.want.surface.data(), s.byte_size()) == 0 && s.slack_untouched() &&
                        host.outstanding() == 0;
        if (!ok) {
            std::fprintf(stderr, "%s into 0x%x: GetImageInfo %d, DecodeImage %d (want %d), pixels %s\n", e.path.c_str(),
                         static_cast<unsigned>(e.format), infoRc, rc, e.want.rc,
                         std::memcmp(s.bits(), e.want.surface.data(), s.byte_size()) == 0 ? "right" : "wrong");
            ++wrong;
        }
    }
    return wrong;
}

// ---- The child's parts ---------------------------------------------------------------

// Loads and unloads the plug-in again and again; the exit status is the
// number of loads that failed or decoded wrongly (at most 100).
int worker(int loads) {
    const std::vector<Expected> all = expectations();
    if (all.empty()) return 100;
    int failed = 0;
    for (int i = 0; i < loads; ++i) {
        refhost::TestHost host;
        const AttachStatus status = host.attach(plugin_path());
        if (status != AttachStatus::Attached) {
            std::fprintf(stderr, "load %d: %s\n", i, refhost::describe(status));
            ++failed;
            continue;
        }
        if (check_decodes(host, all) != 0) ++failed;
    }
    return std::min(failed, 100);
}

void touch(const std::string& path) { std::ofstream(path) << "stalled\n"; }

[[noreturn]] void sleep_forever() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Stops a host with the attach lock held: right after it made the region,
// or inside the plug-in's attach at its first query (on Windows under the
// loader lock).
int stall(const std::string& where, const std::string& flag) {
    refhost::TestHost host;
    if (where == "region") {
        if (!host.create_region()) return 3;
        touch(flag);
        sleep_forever();
    }
    if (where == "attach") {
        host.on_query(
            [](void* f) {
                touch(*static_cast<const std::string*>(f));
                sleep_forever();
            },
            const_cast<std::string*>(&flag));
        host.attach(plugin_path());
        return 4;
    }
    return 5;
}

// ---- Tests -----------------------------------------------------------------------------

// Waits for a stalled child's flag; false when the child ended first.
bool wait_until_stalled(ChildProcess& child, const std::string& flag) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (testing_support::file_exists(flag)) return true;
        if (!child.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string read_text(const std::string& path) {
    const Bytes b = testing_support::read_file(path);
    return std::string(b.begin(), b.end());
}

TEST(ManyHosts, EightProcessesLoadAndDecodeAtOnce) {
    constexpr int kProcesses = 8, kLoadsEach = 40;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{host_test::self_path(), "--worker", std::to_string(kLoadsEach)}));
        ASSERT_TRUE(children.back()->started()) << "process " << i;
    }
    int failedLoads = 0, crashed = 0;
    for (int i = 0; i < kProcesses; ++i) {
        const int status = children[static_cast<std::size_t>(i)]->wait();
        EXPECT_EQ(status, 0) << "process " << i << " (exit status: loads that failed; above 100: it crashed)";
        if (status >= 0 && status <= 100) {
            failedLoads += status;
        } else {
            ++crashed;
            failedLoads += kLoadsEach;
        }
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d processes, %d loads, %d failed, %d crashed, %lld ms\n", kProcesses, kProcesses * kLoadsEach,
                failedLoads, crashed, static_cast<long long>(ms));
    EXPECT_EQ(failedLoads, 0);
}

class KilledHost : public ::testing::TestWithParam<const char*> {};

// A host dies with the lock held and its region made. Until it is gone the
// next host waits its time and gives up without touching that region; once
// it is gone nothing it left stops the next one.
TEST_P(KilledHost, LeavesNothingThatStopsTheNextOne) {
    testing_support::TempDir dir;
    const std::string flag = dir.path("stalled");
    ChildProcess child({host_test::self_path(), "--stall", GetParam(), flag});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(wait_until_stalled(child, flag)) << "the child did not stop where it should; status " << child.wait();
    {
        refhost::TestHost blocked;
        blocked.set_attach_timeout(300);
        const AttachStatus status = blocked.attach(plugin_path());
        EXPECT_EQ(status, AttachStatus::Busy) << refhost::describe(status);
        EXPECT_FALSE(blocked.loaded());
        EXPECT_EQ(blocked.codec(), nullptr);
        EXPECT_TRUE(refhost::platform::region_exists()) << "the live region of another host was removed";
    }
    child.kill();

    refhost::TestHost next;
    const AttachStatus status = next.attach(plugin_path());
    ASSERT_EQ(status, AttachStatus::Attached) << refhost::describe(status);
    EXPECT_EQ(check_decodes(next, expectations()), 0);
    EXPECT_FALSE(next.holds_attach_lock());
    EXPECT_FALSE(decoder_test::region_left_over()) << "an attach leaves no region behind";
}

INSTANTIATE_TEST_SUITE_P(ManyHosts, KilledHost, ::testing::Values("region", "attach"));

#ifdef DIBTOOL_NAME
std::string dibtool_path() { return host_test::self_dir() + "/" + DIBTOOL_NAME; }

// The command-line host: while another program holds the attach, it gives
// up after its wait with a message and writes nothing; afterwards it works.
TEST(ManyHosts, DibtoolReportsABusyDecoderAndWritesNothing) {
    testing_support::TempDir dir;
    const std::string flag = dir.path("stalled"), out = dir.path("out.bmp"), log = dir.path("log.txt");
    ChildProcess staller({host_test::self_path(), "--stall", "attach", flag});
    ASSERT_TRUE(wait_until_stalled(staller, flag));

    ChildProcess busy({dibtool_path(), "decode", "--wait", "300", sample("ramp-rgb24.bmp"), out, "argb"}, log);
    ASSERT_TRUE(busy.started());
    EXPECT_EQ(busy.wait(), 1);
    EXPECT_NE(read_text(log).find("another program is loading the decoder"), std::string::npos) << read_text(log);
    EXPECT_FALSE(testing_support::file_exists(out));

    staller.kill();
    ChildProcess after({dibtool_path(), "decode", sample("ramp-rgb24.bmp"), out, "argb"}, log);
    EXPECT_EQ(after.wait(), 0) << read_text(log);
    EXPECT_TRUE(testing_support::file_exists(out));
}

// Eight runs of the command-line host started together, as `xargs -P` would:
// every one succeeds and writes the same files.
TEST(ManyHosts, EightDibtoolRunsAtOnceWriteTheSameFiles) {
    constexpr int kRuns = 8;
    testing_support::TempDir dir;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{dibtool_path(), "samples", BMPK_SAMPLES_DIR, dir.path("out" + std::to_string(i))},
            dir.path("log" + std::to_string(i))));
    for (int i = 0; i < kRuns; ++i)
        EXPECT_EQ(runs[static_cast<std::size_t>(i)]->wait(), 0) << read_text(dir.path("log" + std::to_string(i)));
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path("out0/decoded")))
        names.push_back("decoded/" + e.path().filename().string());
    EXPECT_EQ(names.size(), 3u) << "ramp-rgb24 argb, gray-pal8 argb and gray";
    for (const std::string& name : names) {
        const Bytes first = testing_support::read_file(dir.path("out0/" + name));
        for (int i = 1; i < kRuns; ++i)
            EXPECT_TRUE(testing_support::read_file(dir.path("out" + std::to_string(i) + "/" + name)) == first)
                << name << " of run " << i;
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--worker") == 0) return worker(std::atoi(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--stall") == 0) return stall(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
