#pragma once
// Helpers of the fault-injection tests: armed faults and allocation counts
// that end with their scope, open descriptors, and a leak check.
#include <gtest/gtest.h>

#include <filesystem>

#include "DibFaults.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testing_support {

// Open descriptors of this process where the system lists them, else -1.
// Under Wine the list holds the emulator's own, which come and go.
inline int open_descriptors() {
#ifdef _WIN32
    return -1;
#else
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
#endif
}

// Armed while it lives, so that a failed check never leaves faults armed.
class ArmedFaults {
public:
    ArmedFaults(DibFaultSite sites, unsigned long failAt) { DibFaultArm(sites, failAt); }
    ~ArmedFaults() { DibFaultDisarm(); }
    ArmedFaults(const ArmedFaults&) = delete;
    ArmedFaults& operator=(const ArmedFaults&) = delete;
    unsigned long count() const { return DibFaultCount(); }
};

// Counts DibAlloc while it lives.
class AllocCount {
public:
    AllocCount() { DibAllocCountStart(); }
    ~AllocCount() { DibAllocCountStop(); }
    AllocCount(const AllocCount&) = delete;
    AllocCount& operator=(const AllocCount&) = delete;
    DibAllocCounts read() const { return DibAllocCountRead(); }
};

// LeakSanitizer's verdict on the process so far, where the build has it:
// true when nothing leaked.
inline bool no_leaks_found() {
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

}  // namespace testing_support
