// libDIB.so loaded and unloaded for real, its trace texts caught by a
// listener on the trace sink library, which is loaded first.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "posix_DibTrace.h"

namespace {

std::vector<std::string> g_trace;
void record(const char* text) { g_trace.emplace_back(text); }

std::string beside_this_program(const char* name) {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return name;
    std::string dir(path, static_cast<std::size_t>(n));
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

class TraceWatch {
public:
    TraceWatch() {
        g_trace.clear();
        m_previous = DibTraceSetListener(record);
    }
    ~TraceWatch() { DibTraceSetListener(m_previous); }
    const std::vector<std::string>& texts() const { return g_trace; }

private:
    DibTraceListener m_previous;
};

TEST(DibModule, LoadAndUnloadWriteTheTwoTraceTexts) {
    TraceWatch watch;
    void* lib = dlopen(beside_this_program("libDIB.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    ASSERT_EQ(watch.texts(), std::vector<std::string>{"DIB.DLL Initializing!\n"});
    EXPECT_NE(dlsym(lib, "_ZN4CDibC1Ev"), nullptr) << "CDib's constructor is exported";
    EXPECT_NE(dlsym(lib, "_Z8DibAllocj"), nullptr) << "DibAlloc is exported";
    ASSERT_EQ(dlclose(lib), 0);
    EXPECT_EQ(watch.texts(), (std::vector<std::string>{"DIB.DLL Initializing!\n", "DIB.DLL Terminating!\n"}));
}

// Fault injection is for tests: only their build of the library can be armed.
TEST(DibModule, OnlyTheTestBuildExportsTheFaultSwitches) {
    for (const char* name : {"libDIB.so", "libDIB_faults.so"}) {
        SCOPED_TRACE(name);
        void* lib = dlopen(beside_this_program(name).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        const bool testBuild = std::string(name) == "libDIB_faults.so";
        EXPECT_EQ(dlsym(lib, "_Z14DibFaultDisarmv") != nullptr, testBuild);
        EXPECT_EQ(dlsym(lib, "_Z11DibFaultArm12DibFaultSitem") != nullptr, testBuild);
        dlclose(lib);
    }
}

TEST(DibModule, LoadAgainAfterUnload) {
    for (int i = 0; i < 2; ++i) {
        TraceWatch watch;
        void* lib = dlopen(beside_this_program("libDIB.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        dlclose(lib);
        EXPECT_EQ(watch.texts().size(), 2u);
    }
}

// An ELF constructor cannot fail dlopen: with a refusing framework the library
// loads, traces its start, and stays unregistered.
TEST(DibModule, RefusedRegistrationStillTracesTheStart) {
    TraceWatch watch;
    void* lib = dlopen(beside_this_program("libDIB_refusing.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    ASSERT_EQ(watch.texts(), std::vector<std::string>{"DIB.DLL Initializing!\n"});
    dlclose(lib);
}

}  // namespace
