#include "framework.h"

namespace dibfw {

// Linked only into the test build of the library that shows what happens when
// the framework refuses the extension module.
bool init_extension_module(ExtensionModule&, HINSTANCE) { return false; }

}  // namespace dibfw
