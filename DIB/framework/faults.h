#pragma once
// The library's side of fault injection and allocation counts (see
// DibFaults.h). Every site asks fault_due just before its system call and,
// when told, fails the way the system would, so the error paths that run are
// the real ones.
#include "DibFaults.h"

namespace dibfw {

struct FaultPlan {
    unsigned sites = 0;  // DibFaultSite bits being counted; 0 when dormant
    unsigned long failAt = 0;
    unsigned long seen = 0;
};

// The one plan of the library, constant-initialised. Tests drive it from one thread.
extern FaultPlan g_faultPlan;

// True when this call at `site` is the one armed to fail.
inline bool fault_due(DibFaultSite site) noexcept {
    FaultPlan& plan = g_faultPlan;
    if ((plan.sites & static_cast<unsigned>(site)) == 0) return false;
    return ++plan.seen == plan.failAt;
}

// The allocator's counts; written only while a test counts, from one thread.
struct AllocCounter {
    bool counting = false;
    DibAllocCounts counts{};
};

extern AllocCounter g_allocCounter;

inline void count_request(DWORD bytes) noexcept {
    AllocCounter& c = g_allocCounter;
    if (!c.counting) return;
    ++c.counts.calls;
    c.counts.requested += bytes;
    if (bytes > c.counts.largest) c.counts.largest = bytes;
}

inline void count_held(DWORD bytes, bool granted) noexcept {
    AllocCounter& c = g_allocCounter;
    if (!c.counting) return;
    c.counts.held += granted ? std::int64_t{bytes} : -std::int64_t{bytes};
    if (c.counts.held > c.counts.peak) c.counts.peak = c.counts.held;
}

}  // namespace dibfw
