// Builds without a page path for large blocks: Windows, whose heap already
// maps large blocks whole, and sanitizer builds, whose heap checks every block.
#include "platform/platform.h"

namespace dibfw {

void* large_block_alloc(std::size_t) { return nullptr; }
void large_block_free(void*, std::size_t) {}

}  // namespace dibfw
