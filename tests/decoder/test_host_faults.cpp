// The plug-in through a host whose Open, Map or Lock fails at its n-th call,
// for every n of a run of calls; and hostile headers, which must be refused
// without anything being allocated.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "plugin_fixture.h"

using namespace decoder_test;
using refhost::Op;
using refhost::Surface;

namespace {

// One call of the run: an information request or a decode.
struct Call {
    const char* name;
    bool decode;
    std::int32_t surfaceW, surfaceH;
    std::uint32_t format;
    DecodeRequest request;
};

// What one call gave.
struct Result {
    int rc = 0;
    ImageInfo info{};
    std::uint64_t surface = 0;  // hash of the surface afterwards
};

constexpr std::uint8_t kFill = 0x5C;
constexpr ImageInfo kUntouched{0xDEAD, -1, -2, 0xBEEF};

class HostFaults : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        serve("a.bmp", make_bmp(8, 6, 24));
        serve("b.bmp", make_bmp(7, 5, 8, 0, 3));
        disk = tmp.path("c.bmp");
        ASSERT_TRUE(testing_support::write_file(disk, make_bmp(5, 4, 24, 0, 9)));
        calls = {
            {"a.bmp", false, 0, 0, 0, {}},
            {"a.bmp", true, 8, 6, SURFACE_ARGB32, {}},
            {"b.bmp", false, 0, 0, 0, {}},
            {"b.bmp", true, 7, 5, SURFACE_8BIT, {}},
            {"b.bmp", true, 7, 5, SURFACE_ARGB32, {1, 1, 3, 2, 2, 1}},
            {disk.c_str(), false, 0, 0, 0, {}},
            {disk.c_str(), true, 5, 4, SURFACE_ARGB32, {}},
        };
    }

    // Runs the call on a fresh surface filled with kFill.
    Result run(const Call& c) {
        Result r;
        r.info = kUntouched;
        if (!c.decode) {
            r.rc = codec->GetImageInfo(1, c.name, &r.info);
            return r;
        }
        Surface s(c.surfaceW, c.surfaceH, c.format);
        s.fill(kFill);
        DecodeRequest req = c.request;
        r.rc = codec->DecodeImage(1, s.image(), c.name, &req);
        r.surface = s.hash();
        return r;
    }

    static std::uint64_t untouched_surface(const Call& c) {
        Surface s(c.surfaceW, c.surfaceH, c.format);
        s.fill(kFill);
        return s.hash();
    }

    testing_support::TempDir tmp;
    std::string disk;
    std::vector<Call> calls;
};

struct FailingOp {
    const char* name;
    Op op;
    int code;  // what the host answers
};

TEST_F(HostFaults, EveryFailingCallOfTheHostIsRefusedAndReleased) {
    std::vector<Result> want;
    for (const Call& c : calls) want.push_back(run(c));
    for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(want[i].rc, 0) << "call " << i;

    // Open and Map report failure with any non-zero code; a failed Lock's
    // code comes back unchanged.
    for (const FailingOp& f : {FailingOp{"Open", Op::Open, 3}, FailingOp{"Map", Op::Map, 5},
                               FailingOp{"Lock", Op::Lock, 77}}) {
        host.clear_events();
        for (const Call& c : calls) run(c);
        const int total = host.count(f.op);
        ASSERT_GT(total, 0) << f.name;

        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE(std::string(f.name) + " call " + std::to_string(n) + " of " + std::to_string(total) +
                         " fails");
            host.clear_events();
            host.fail_nth(f.op, n, f.code);
            int hits = 0;
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const Call& c = calls[i];
                const int before = host.count(f.op);
                const Result have = run(c);
                const bool hit = before < n && n <= host.count(f.op);
                if (!hit) {
                    EXPECT_EQ(have.rc, want[i].rc) << "call " << i << " " << c.name;
                    EXPECT_EQ(have.surface, want[i].surface) << "call " << i << " " << c.name;
                    EXPECT_EQ(have.info.width, want[i].info.width) << "call " << i;
                    continue;
                }
                ++hits;
                EXPECT_EQ(have.rc, f.op == Op::Lock ? f.code : -1) << "call " << i << " " << c.name;
                EXPECT_EQ(have.info.kind, kUntouched.kind) << "a failed call wrote the record";
                EXPECT_EQ(have.info.width, kUntouched.width);
                if (c.decode) {
                    EXPECT_EQ(have.surface, untouched_surface(c)) << "a failed call wrote the surface";
                }
            }
            host.fail_nth(f.op, 0, 0);
            EXPECT_EQ(hits, 1);
            // Whatever was opened is closed, mapped unmapped, locked unlocked.
            EXPECT_EQ(host.outstanding(), 0);
            EXPECT_EQ(host.count(Op::Open), host.count(Op::Close) + (f.op == Op::Open ? 1 : 0));
            EXPECT_EQ(host.count(Op::Map), host.count(Op::Unmap) + (f.op == Op::Map ? 1 : 0));
            EXPECT_EQ(host.count(Op::Lock), host.count(Op::Unlock) + (f.op == Op::Lock ? 1 : 0));
            EXPECT_EQ(host.count(Op::Alloc), 0);
            EXPECT_EQ(host.count(Op::Free), 0);
        }
    }
}

// ---- Hostile headers -------------------------------------------------------------------

struct HostileCase {
    const char* name;
    std::int32_t width, height;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t clrUsed;
    std::size_t pixelBytes;  // bytes after the headers, never reaching the top row
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileHeaders : public PluginTest, public ::testing::WithParamInterface<HostileCase> {};

// The header is reported as stored; every decode is refused before the
// target is written, and neither the host's memory service nor the
// program's heap is asked for anything.
TEST_P(HostileHeaders, AreRefusedWithoutAllocating) {
    const HostileCase& c = GetParam();
    testing_support::InfoHeader ih;
    ih.width = c.width;
    ih.height = c.height;
    ih.bitCount = c.bitCount;
    ih.compression = c.compression;
    ih.clrUsed = c.clrUsed;
    // bfOffBits into the file header, so the rows follow the table the header counts.
    serve("h.bmp", testing_support::bmp_file(ih.bytes(), testing_support::pattern(c.pixelBytes, 4), 10));

    Surface argb(16, 16, SURFACE_ARGB32);
    Surface gray(16, 16, SURFACE_8BIT);
    argb.fill(kFill);
    gray.fill(kFill);
    const std::uint64_t argbBefore = argb.hash(), grayBefore = gray.hash();
    const DecodeRequest requests[] = {{}, {0, 0, 16, 16, 0, 0}, {0, 0, 1, 1, 0, 0}, {-8, -8, 0, 0, 0, 0}};

    host.clear_events();
    int results[2 * std::size(requests)];
    int* result = results;
    ImageInfo info{};
    const long news = global_allocations();
    const int infoResult = codec->GetImageInfo(1, "h.bmp", &info);
    for (const DecodeRequest& r : requests) {
        *result++ = decode(argb, "h.bmp", r);
        *result++ = decode(gray, "h.bmp", r);
    }
    EXPECT_EQ(global_allocations(), news);
    EXPECT_EQ(infoResult, 0);

    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitCount, c.bitCount);
    for (int rc : results) EXPECT_EQ(rc, -1);
    EXPECT_EQ(argb.hash(), argbBefore);
    EXPECT_EQ(gray.hash(), grayBefore);
    EXPECT_EQ(host.count(Op::Alloc), 0);
    EXPECT_EQ(host.outstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileHeaders,
                         ::testing::Values(HostileCase{"square_40000_24", 40000, 40000, 24, 0, 0, 64},
                                           HostileCase{"square_40000_8", 40000, 40000, 8, 0, 0, 1024 + 64},
                                           HostileCase{"width_near_2_31_24", INT_MAX - 3, 2, 24, 0, 0, 64},
                                           HostileCase{"width_near_2_31_8", INT_MAX, 2, 8, 0, 0, 1024 + 64},
                                           HostileCase{"width_int_min", INT_MIN, 4, 24, 0, 0, 64},
                                           HostileCase{"height_int_min_24", 4, INT_MIN, 24, 0, 0, 64},
                                           HostileCase{"height_int_min_8", 4, INT_MIN, 8, 0, 0, 1024 + 64},
                                           HostileCase{"clr_used_huge", 16, 16, 8, 0, 0xFFFFFFFFu, 1024 + 256},
                                           HostileCase{"bit_fields_huge", 40000, 40000, 24, 3, 0, 76}),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

}  // namespace
