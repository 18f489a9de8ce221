// Start-up and shut-down: the library registers itself with the framework.
#include "framework/framework.h"
#include "platform/platform.h"

#include <new>

#include "row_kernels.h"

namespace dib {

namespace {
// All zero when the library is loaded.
dibfw::ExtensionModule g_module = {};
}  // namespace

bool process_attach(HINSTANCE instance) {
    // The row kernels for this processor, chosen once before any CDib exists.
    bmpk::rows::choose_best();
    dibfw::trace("%s", "DIB.DLL Initializing!\n");
    if (!dibfw::init_extension_module(g_module, instance)) return false;
    // The chain owns the link object; without memory the library runs without one.
    new (std::nothrow) dibfw::LibraryLink(g_module);
    return true;
}

bool process_detach() {
    dibfw::trace("%s", "DIB.DLL Terminating!\n");
    dibfw::term_extension_module(g_module);
    return true;
}

}  // namespace dib
