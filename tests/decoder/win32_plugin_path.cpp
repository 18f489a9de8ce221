#include "plugin_fixture.h"

namespace decoder_test {
// Tests run beside the plug-in, and the loader looks in the program's folder first.
std::string plugin_path() { return "bmpdecoder.dll"; }
}  // namespace decoder_test
