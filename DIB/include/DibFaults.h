#pragma once
// Fault injection and allocation counts, for tests only. The library counts
// calls at the sites where the system can fail (file opens, reads, length
// queries, writes, flushes, closes, renames, and DibAlloc) and can make the
// n-th of them fail as the system would. Only the test build of the library
// (DIB_faults) exports these functions; the shipped library has the sites but
// nothing that arms them, and programs linked against it cannot reach them.
#include <cstddef>
#include <cstdint>

#include "DibTypes.h"

enum class DibFaultSite : unsigned {
    None = 0,
    FileWrite = 1u << 0,   // one write call to a file being saved
    FileFlush = 1u << 1,   // the flush of the new file to the disk
    FileClose = 1u << 2,   // closing a file
    FileRename = 1u << 3,  // putting the new file in place of the old
    // The steps of a save after the file is created: every failure here
    // raises DibFileError.
    AllFile = (1u << 4) - 1,
    FileOpen = 1u << 4,    // opening a file, for reading or to replace it: reports "cannot open"
    FileRead = 1u << 5,    // one read call
    FileLength = 1u << 6,  // asking an open file for its length
    Alloc = 1u << 7,       // one DibAlloc call: null, as when the memory is not there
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

// What DibAlloc was asked for and what was held while counting. Requests
// count whether they were granted or not; held bytes count DibSize bytes of
// the blocks granted minus those released.
struct DibAllocCounts {
    std::uint64_t calls;      // DibAlloc calls
    std::uint64_t requested;  // bytes asked for, in total
    std::uint64_t largest;    // the largest single request
    std::int64_t held;        // bytes granted minus bytes released
    std::int64_t peak;        // the most that held reached
};
static_assert(sizeof(DibAllocCounts) == 40 && offsetof(DibAllocCounts, requested) == 8 &&
                  offsetof(DibAllocCounts, largest) == 16 && offsetof(DibAllocCounts, held) == 24 &&
                  offsetof(DibAllocCounts, peak) == 32,
              "returned across the library boundary");

// Sets every count to 0 and counts from now on.
DIB_API void DibAllocCountStart();
// The counts since DibAllocCountStart; counting goes on.
DIB_API DibAllocCounts DibAllocCountRead();
// Stops counting; the counts keep their values.
DIB_API void DibAllocCountStop();
