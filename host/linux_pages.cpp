// Transparent huge pages for large buffers: a fresh 64 MiB surface then
// takes 32 faults instead of 16384.
#include <sys/mman.h>

#include "host_platform.h"

namespace refhost::platform {

void pages_prefer_large(void* at, std::size_t bytes) { madvise(at, bytes, MADV_HUGEPAGE); }

}  // namespace refhost::platform
