// What the plug-in asks the system before it follows a root: readable
// ranges and code, told apart without touching the memory in question.
#include <gtest/gtest.h>

#include "binding.h"
#include "plugin_platform.h"
#include "host.h"

namespace {

int some_code(int x) { return x + 1; }

// Each case names a start and a length and whether the whole range should count as readable; the
// answer must turn false as soon as one byte of the range is not readable, as with the guard page
// right after the buffer. A null start is refused, a length that wraps past the end of the address
// space is refused rather than treated as a short range, and an empty range counts as readable.
TEST(MemoryQuery, ReadableRangesStopAtTheFirstByteThatIsNot) {
    refhost::GuardedBuffer buf(64);  // ends at a no-access page
    const int onStack = 7;
    struct Case {
        const char* what;
        const void* at;
        std::size_t bytes;
        bool readable;
    };
    const Case cases[] = {
        {"stack", &onStack, sizeof onStack, true},
        {"buffer, whole", buf.data(), buf.size(), true},
        {"buffer, last byte", buf.data() + buf.size() - 1, 1, true},
        {"one byte past the buffer", buf.data(), buf.size() + 1, false},
        {"the guard page", buf.data() + buf.size(), 1, false},
        {"from the slack before the buffer across it", buf.data() - 100, buf.size() + 100, true},
        {"null", nullptr, 4, false},
        {"range that wraps", buf.data(), ~std::size_t{0}, false},
        {"no bytes", buf.data(), 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(bmpdec::memory_readable(c.at, c.bytes), c.readable) << c.what;
}

// Checks the function's address, the buffer, its guard page and null.
TEST(MemoryQuery, CodeIsExecutableAndDataIsNot) {
    refhost::GuardedBuffer buf(16);
    EXPECT_TRUE(bmpdec::memory_executable(reinterpret_cast<const void*>(&some_code)));
    EXPECT_FALSE(bmpdec::memory_executable(buf.data()));
    EXPECT_FALSE(bmpdec::memory_executable(buf.data() + buf.size()));
    EXPECT_FALSE(bmpdec::memory_executable(nullptr));
    EXPECT_EQ(some_code(1), 2);
}

// The host's root is expected to pass for slot 2. The local pointer stands in for an object whose
// first word is the table's address, so slot 2 fails while it is null and passes once it holds a
// function address.
TEST(MemoryQuery, CallableHereFollowsTheTableToTheSlot) {
    refhost::Host host;
    EXPECT_TRUE(bmpdec::callable_here(host.root(), 2));
    const void* table[3] = {nullptr, nullptr, nullptr};
    const void* object = table;  // an object whose table is the array above
    EXPECT_FALSE(bmpdec::callable_here(&object, 2)) << "slot 2 is null";
    table[2] = reinterpret_cast<const void*>(&some_code);
    EXPECT_TRUE(bmpdec::callable_here(&object, 2));
}

}  // namespace
