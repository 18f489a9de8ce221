// Loading the plug-in: the attach sequence as the host sees it, detach,
// reloading, attach without a usable region, and the codec's fixed slots.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "plugin_fixture.h"
#include "table_swap.h"

using namespace decoder_test;

namespace {

TEST(Binding, HostMediaSubObjectsSitAtTheirOffsets) {
    refhost::TestHost host;
    EXPECT_EQ(host.media().file_offset(), static_cast<std::ptrdiff_t>(kAbi32 ? 40 : 80));
    EXPECT_EQ(host.media().surface_offset(), static_cast<std::ptrdiff_t>(kAbi32 ? 64 : 128));
}

TEST(Binding, AttachQueriesFourServicesPublishesAndLetsGoOfTheRegion) {
    refhost::TestHost host;
    ASSERT_TRUE(host.create_region());
    std::uint8_t hostBytes[20];
    std::memcpy(hostBytes, host.record()->host, 20);
    ASSERT_TRUE(host.load(plugin_path()));

    const std::vector<HostGuid> q = host.queries();
    ASSERT_EQ(q.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(q[i] == kServiceOrder[i]) << "query " << i;
    // Attach asks for services and nothing else.
    for (const refhost::Event& e : host.events()) EXPECT_EQ(e.op, refhost::Op::Query);
    EXPECT_NE(host.codec(), nullptr);
    EXPECT_EQ(std::memcmp(hostBytes, host.record()->host, 20), 0);
    EXPECT_EQ(host.region_foreign_users(), 0) << "the plug-in must unmap and close the region";
}

TEST(Binding, DetachLeavesTheRegionAlone) {
    refhost::TestHost host;
    ASSERT_TRUE(host.create_region());
    ASSERT_TRUE(host.load(plugin_path()));
    RendezvousRecord before;
    std::memcpy(&before, host.record(), sizeof before);
    host.clear_events();
    host.unload();
    EXPECT_EQ(std::memcmp(&before, host.record(), sizeof before), 0);
    EXPECT_TRUE(host.events().empty()) << "detach called the host";
}

TEST(Binding, LoadUnloadLoadAttachesAgain) {
    refhost::TestHost host;
    ASSERT_TRUE(host.create_region());
    for (int round = 0; round < 2; ++round) {
        host.clear_events();
        host.record()->codec = nullptr;
        ASSERT_TRUE(host.load(plugin_path())) << "round " << round;
        EXPECT_EQ(host.count(refhost::Op::Query), 4) << "round " << round;
        ASSERT_NE(host.codec(), nullptr);
        EXPECT_EQ(host.codec()->SupportsFormat(0x40), 1);
        host.unload();
    }
}

TEST(Binding, NoRegionMeansNoCodec) {
    refhost::TestHost host;
    EXPECT_FALSE(host.load(plugin_path()));
    EXPECT_EQ(host.count(refhost::Op::Query), 0);
}

TEST(Binding, NullRootPublishesNothing) {
    refhost::TestHost host;
    ASSERT_TRUE(host.create_region());
    host.record()->root = nullptr;
    EXPECT_FALSE(host.load(plugin_path()));
    EXPECT_EQ(host.record()->codec, nullptr);
    EXPECT_EQ(host.count(refhost::Op::Query), 0);
}

// Roots that are no host object of this process, as a region written by
// another process or left by a dead one holds: the plug-in refuses to
// publish where following them would fault or jump into data.
TEST(Binding, RootThatIsNoObjectHerePublishesNothing) {
    const std::size_t word = sizeof(void*);
    refhost::GuardedBuffer ends(4 * word);           // a no-access page right after its bytes
    const auto* guard = ends.data() + ends.size();  // never readable
    refhost::GuardedBuffer data(16 * word);          // readable, never executable
    std::memset(data.data(), 0, data.size());
    refhost::TestHost real;
    const void* realTable = *reinterpret_cast<void* const*>(real.root());
    const void* code = reinterpret_cast<void* const*>(realTable)[2];

    // Objects and tables laid out in `data` and `ends`.
    struct Case {
        const char* what;
        const void* root;
    };
    auto* words = reinterpret_cast<const void**>(data.data());
    words[0] = &words[1];  // object 0: table at words 1-3, slot 2 points into data
    words[3] = data.data();
    words[4] = nullptr;    // object 4: no table
    words[5] = &words[6];  // object 5: table at words 6-8, slot 2 on the guard page
    words[8] = guard;
    auto* tail = reinterpret_cast<const void**>(ends.data());
    tail[0] = &tail[2];  // object: a table of two readable slots, the third on the guard page
    tail[2] = code;
    tail[3] = code;
    const Case cases[] = {{"root on a no-access page", guard},
                          {"root in the last bytes before a no-access page", ends.data() + ends.size() - 1},
                          {"null table", &words[4]},
                          {"table cut off before slot 2", tail},
                          {"slot 2 on a no-access page", &words[5]},
                          {"slot 2 points at data", &words[0]}};
    for (const Case& c : cases) {
        refhost::TestHost host;
        ASSERT_TRUE(host.create_region());
        host.record()->root = static_cast<_IHost*>(const_cast<void*>(c.root));
        EXPECT_FALSE(host.load(plugin_path())) << c.what;
        EXPECT_EQ(host.record()->codec, nullptr) << c.what;
        EXPECT_EQ(host.codec(), nullptr) << c.what;
    }
    EXPECT_TRUE(ends.slack_untouched());
}

// The way hosts load the plug-in: under the attach lock, with the region
// gone and the lock free again once the codec is in hand.
TEST(Binding, AttachLeavesNoRegionAndFreesTheLock) {
    refhost::TestHost host;
    ASSERT_EQ(host.attach(plugin_path()), refhost::AttachStatus::Attached);
    EXPECT_EQ(host.count(refhost::Op::Query), 4);
    EXPECT_EQ(host.record(), nullptr);
    EXPECT_FALSE(host.holds_attach_lock());
    EXPECT_FALSE(region_left_over());
    ImageInfo info{};
    EXPECT_EQ(host.codec()->GetImageInfo(1, "missing.bmp", &info), -1);
    EXPECT_EQ(host.count(refhost::Op::Open), 1);

    refhost::TestHost other;  // no waiting: the lock must be free now
    other.set_attach_timeout(0);
    EXPECT_TRUE(other.create_region());
}

// A second host of the same thread cannot wait for the first one, which
// holds the lock: it is told at once that the decoder is busy.
TEST(Binding, SecondHostOfTheLockingThreadIsBusyAtOnce) {
    refhost::TestHost first;
    ASSERT_TRUE(first.create_region());
    refhost::TestHost second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.attach(plugin_path()), refhost::AttachStatus::Busy);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(second.loaded());
    EXPECT_NE(first.record()->root, nullptr);
}

// Another thread waits for the lock and attaches once the first host is done.
TEST(Binding, HostOfAnotherThreadWaitsForTheAttach) {
    refhost::TestHost first;
    ASSERT_TRUE(first.create_region());
    refhost::AttachStatus status = refhost::AttachStatus::Busy;
    std::atomic<bool> returned{false};
    refhost::TestHost second;
    std::thread other([&] {
        status = second.attach(plugin_path());
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned) << "attached while the first host held the lock";
    first.destroy_region();
    other.join();
    EXPECT_EQ(status, refhost::AttachStatus::Attached) << refhost::describe(status);
}

TEST(Binding, WithheldMediaServiceMakesCallsRefuse) {
    refhost::TestHost host;
    host.withhold_service(3);
    ASSERT_TRUE(host.create_region());
    ASSERT_TRUE(host.load(plugin_path()));
    ImageInfo info{};
    EXPECT_EQ(host.codec()->GetImageInfo(1, "x.bmp", &info), -1);
    refhost::Surface s(4, 4, SURFACE_ARGB32);
    DecodeRequest req{};
    EXPECT_EQ(host.codec()->DecodeImage(1, s.image(), "x.bmp", &req), -1);
    EXPECT_EQ(host.count(refhost::Op::Open), 0);
}

// The plug-in's operator delete serves the plug-in alone: the program's own
// delete still reaches the program's allocator, never the host's Free.
TEST_F(PluginTest, HostDeleteAfterLoadingStaysWithTheHost) {
    const long deletes = global_deletes();
    int* volatile block = new int(5);  // volatile: the pair must not be folded away
    delete block;
    EXPECT_EQ(global_deletes(), deletes + 1);
    EXPECT_EQ(host.count(refhost::Op::Free), 0);
}

struct SupportsCase {
    unsigned flags;
    int want;
};

TEST_F(PluginTest, SupportsFormatAndReservedSlots) {
    const SupportsCase cases[] = {{0x40, 1},    {0x100000, 1}, {0x100040, 1}, {0xFFFFFFFF, 1},
                                  {0x10000, 0}, {0x10, 0},     {0, 0},        {0xFFEFFFBF, 0}};
    for (const SupportsCase& c : cases) EXPECT_EQ(codec->SupportsFormat(c.flags), c.want) << std::hex << c.flags;
    EXPECT_EQ(codec->Reserved1(123), 0);
    EXPECT_EQ(codec->Reserved2(), 0);
    EXPECT_EQ(codec->Reserved3(), 0);
    EXPECT_TRUE(host.events().empty());
}

// Slot 0 on the one static instance ends it, puts the object's table pointer
// back and returns its address, but never hands static storage to Free;
// unloading afterwards must not end it a second time. The object is first
// pointed at a copy of its table, so a slot that leaves the pointer alone
// shows. The ended object still answers through its table.
TEST_F(PluginTest, DeletingDestructorPutsTheTableBackAndFreesNothing) {
    for (unsigned flags : {0u, 1u}) {
        SwappedTable swapped(codec);
        ASSERT_NE(swapped.current(), swapped.real());
        EXPECT_EQ(codec->DeletingDestructor(flags), static_cast<void*>(codec)) << "flags " << flags;
        EXPECT_EQ(swapped.current(), swapped.real()) << "flags " << flags;
        EXPECT_EQ(codec->SupportsFormat(0x40), 1);
    }
    EXPECT_EQ(host.count(refhost::Op::Free), 0);
    host.unload();
    EXPECT_EQ(host.count(refhost::Op::Free), 0);
}

}  // namespace
