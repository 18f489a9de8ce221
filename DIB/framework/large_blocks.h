#pragma once
// Whole pages for large blocks, where the system offers something better for
// them than the heap: on Linux, 2 MiB-aligned mappings on transparent huge
// pages, which a fresh block faults in 512 times less often.
#include <cstddef>

namespace dibfw {

// Pages for `bytes` bytes, or null when this build has no such path or the
// system refuses (the caller then takes the heap). Pages start zero.
void* large_block_alloc(std::size_t bytes);
// Returns what large_block_alloc gave for the same byte count.
void large_block_free(void* base, std::size_t bytes);

}  // namespace dibfw
