// The Linux plug-in's answer where /proc is missing: the bytes written into
// a pipe, which the system refuses with EFAULT instead of a fault.
#include <gtest/gtest.h>

#include "binding.h"
#include "plugin_platform.h"
#include "host.h"

namespace {

TEST(MemoryQuery, WithoutProcThePipeTellsReadableBytes) {
    refhost::GuardedBuffer buf(32);
    const int onStack = 3;
    EXPECT_TRUE(bmpdec::readable_by_the_system(&onStack, sizeof onStack));
    EXPECT_TRUE(bmpdec::readable_by_the_system(buf.data(), buf.size()));
    EXPECT_FALSE(bmpdec::readable_by_the_system(buf.data(), buf.size() + 1));
    EXPECT_FALSE(bmpdec::readable_by_the_system(buf.data() + buf.size(), 1));
}

}  // namespace
