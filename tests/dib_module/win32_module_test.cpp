// DIB.dll loaded and unloaded for real; its trace texts are caught on their
// way to the debugger: OutputDebugStringA raises DBG_PRINTEXCEPTION_C, which
// a vectored handler sees first.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Filled by the handler and cleared by each TraceWatch, so it holds only texts sent while one is
// alive.
std::vector<std::string> g_trace;

// For a debug print, the second exception parameter holds the text's address; returning
// CONTINUE_SEARCH lets the exception go on to its usual handling.
LONG CALLBACK catch_debug_output(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2)
        g_trace.emplace_back(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
    return EXCEPTION_CONTINUE_SEARCH;
}

class TraceWatch {
public:
    TraceWatch() {
        g_trace.clear();
        // A first argument of 1 puts this handler ahead of the others registered.
        m_handler = AddVectoredExceptionHandler(1, catch_debug_output);
    }
    ~TraceWatch() { RemoveVectoredExceptionHandler(m_handler); }
    const std::vector<std::string>& texts() const { return g_trace; }

private:
    // Kept to remove exactly this handler.
    void* m_handler;
};

TEST(DibModule, LoadAndUnloadWriteTheTwoTraceTexts) {
    TraceWatch watch;
    HMODULE dll = LoadLibraryA("DIB.dll");
    ASSERT_NE(dll, nullptr) << "error " << GetLastError();
    ASSERT_EQ(watch.texts(), std::vector<std::string>{"DIB.DLL Initializing!\n"});
    EXPECT_NE(GetProcAddress(dll, "_ZN4CDibC1Ev"), nullptr) << "CDib's constructor is exported";
    // The mangled name encodes DibAlloc's parameter as unsigned long.
    EXPECT_NE(GetProcAddress(dll, "_Z8DibAllocm"), nullptr) << "DibAlloc is exported";
    ASSERT_TRUE(FreeLibrary(dll));
    EXPECT_EQ(watch.texts(), (std::vector<std::string>{"DIB.DLL Initializing!\n", "DIB.DLL Terminating!\n"}));
    // A null handle here means the module is no longer loaded.
    EXPECT_EQ(GetModuleHandleA("DIB.dll"), nullptr);
}

// Fault injection is for tests: only their build of the library can be armed.
TEST(DibModule, OnlyTheTestBuildExportsTheFaultSwitches) {
    for (const char* name : {"DIB.dll", "DIB_faults.dll"}) {
        SCOPED_TRACE(name);
        HMODULE dll = LoadLibraryA(name);
        ASSERT_NE(dll, nullptr) << "error " << GetLastError();
        const bool testBuild = std::string(name) == "DIB_faults.dll";
        EXPECT_EQ(GetProcAddress(dll, "_Z14DibFaultDisarmv") != nullptr, testBuild);
        EXPECT_EQ(GetProcAddress(dll, "_Z11DibFaultArm12DibFaultSitem") != nullptr, testBuild);
        FreeLibrary(dll);
    }
}

TEST(DibModule, LoadAgainAfterUnload) {
    for (int i = 0; i < 2; ++i) {
        TraceWatch watch;
        HMODULE dll = LoadLibraryA("DIB.dll");
        ASSERT_NE(dll, nullptr);
        FreeLibrary(dll);
        // Each round must trace both texts again, so the second load runs the start and end once
        // more.
        EXPECT_EQ(watch.texts().size(), 2u);
    }
}

// Unlike the POSIX test, here the load itself fails, yet the start text is traced first and the
// module is not left loaded.
TEST(DibModule, RefusedRegistrationFailsTheLoad) {
    TraceWatch watch;
    HMODULE dll = LoadLibraryA("DIB_refusing.dll");
    EXPECT_EQ(dll, nullptr);
    ASSERT_FALSE(watch.texts().empty());
    EXPECT_EQ(watch.texts()[0], "DIB.DLL Initializing!\n");
    EXPECT_EQ(GetModuleHandleA("DIB_refusing.dll"), nullptr);
}

}  // namespace
