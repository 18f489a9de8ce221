#pragma once
// The attach sequence, apart from how the region is reached (<p>_module.cpp).
#include <cstddef>

#include "host_abi.h"

namespace bmpdec {

enum class BindFault { None, NullRoot, ForeignRoot };

// Takes the root from the record, queries the four services, constructs the
// codec once and publishes it. On a fault nothing is published. ForeignRoot:
// the root is no object of this process that can be called (a region another
// process wrote, or garbage).
BindFault bind_host(RendezvousRecord& record);

// Whether an object here has a table whose given slot holds code: its table
// pointer, the table up to that slot and the first byte of the function are
// checked without touching memory that may not be there.
bool callable_here(const void* object, std::size_t slot);

}  // namespace bmpdec
