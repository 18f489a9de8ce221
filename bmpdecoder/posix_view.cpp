#include "plugin_platform.h"

namespace bmpdec {

// The host's view says how long it is.
ViewReach view_reach(const MappedView* view) { return {static_cast<std::size_t>(view->length), true}; }

std::size_t view_file_extent(const MappedView*, std::uint64_t, std::size_t reach) { return reach; }

}  // namespace bmpdec
