#pragma once
// Start-up and shut-down of the library, called by the platform's module
// notifications (win32_entry.cpp, posix_entry.cpp).
#include "framework/framework.h"

namespace dib {

// Process attach: false when the library must not load.
bool process_attach(HINSTANCE instance);
// Process detach: always true.
bool process_detach();

// The library's one extension-module record.
dibfw::ExtensionModule& extension_module();

}  // namespace dib
