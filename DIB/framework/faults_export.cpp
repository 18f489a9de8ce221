// Linked only into the test build of the library: the exported switches of
// fault injection and allocation counts.
#include "faults.h"

void DibFaultArm(DibFaultSite sites, unsigned long failAt) {
    dibfw::FaultPlan& plan = dibfw::g_faultPlan;
    plan.sites = static_cast<unsigned>(sites);
    plan.failAt = failAt;
    plan.seen = 0;
}

unsigned long DibFaultCount() { return dibfw::g_faultPlan.seen; }

void DibFaultDisarm() { dibfw::g_faultPlan = dibfw::FaultPlan{}; }

void DibAllocCountStart() {
    dibfw::g_allocCounter.counts = DibAllocCounts{};
    dibfw::g_allocCounter.counting = true;
}

DibAllocCounts DibAllocCountRead() { return dibfw::g_allocCounter.counts; }

void DibAllocCountStop() { dibfw::g_allocCounter.counting = false; }
