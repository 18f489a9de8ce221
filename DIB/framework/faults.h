#pragma once
// The library's side of fault injection (see DibFaults.h). Every site asks
// fault_due just before its system call and, when told, fails the way the
// system would, so the error paths that run are the real ones.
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

}  // namespace dibfw
