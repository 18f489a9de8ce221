#include "framework.h"

namespace dibfw {

// A module without an instance handle cannot be told apart from the program
// itself, so the framework refuses it. Registering twice is harmless.
bool init_extension_module(ExtensionModule& module, HINSTANCE instance) {
    if (instance == nullptr) return false;
    if (module.initialized) return true;
    module.initialized = true;
    module.instance = instance;
    return true;
}

}  // namespace dibfw
