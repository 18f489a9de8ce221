#include "pipes.h"

namespace dibtool {

// Standard streams carry bytes unchanged here.
void binary_stdio() {}

}  // namespace dibtool
