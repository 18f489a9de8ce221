#include "plugin_platform.h"

namespace bmpdec {

// The host's view says how long it is.
std::size_t view_extent(const MappedView* view, std::uint64_t) { return static_cast<std::size_t>(view->length); }

}  // namespace bmpdec
