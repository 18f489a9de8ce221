#pragma once
// Fault injection, for tests only. The library counts calls at a few sites
// where the system can fail (file writes, flushes, closes, renames) and can
// make the n-th of them fail as the system would. Only the test build of the
// library (DIB_faults) exports these functions; the shipped library has the
// sites but nothing that arms them, and programs linked against it cannot
// reach them.
#include "DibTypes.h"

enum class DibFaultSite : unsigned {
    None = 0,
    FileWrite = 1u << 0,   // one write call to a file being saved
    FileFlush = 1u << 1,   // the flush of the new file to the disk
    FileClose = 1u << 2,   // closing a file
    FileRename = 1u << 3,  // putting the new file in place of the old
    AllFile = (1u << 4) - 1,
};
static_assert(sizeof(DibFaultSite) == 4, "passed by value across the library boundary");

constexpr DibFaultSite operator|(DibFaultSite a, DibFaultSite b) {
    return static_cast<DibFaultSite>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// From now on count the calls at the given sites; the failAt-th of them (from
// 1) fails, and every other call works. failAt 0 only counts.
DIB_API void DibFaultArm(DibFaultSite sites, unsigned long failAt);
// Calls counted at the armed sites since DibFaultArm, the failed one included.
DIB_API unsigned long DibFaultCount();
// Stops counting; no call fails any more.
DIB_API void DibFaultDisarm();
