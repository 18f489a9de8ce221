/*
 * Gives the test fixture the path of the plug-in's shared object.
 */
#include "plugin_fixture.h"

namespace decoder_test {
// BMPK_PLUGIN_DIR must come from the build; the file name is fixed.
std::string plugin_path() { return std::string(BMPK_PLUGIN_DIR) + "/bmpdecoder.so"; }
}  // namespace decoder_test
