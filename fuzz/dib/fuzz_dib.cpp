// Any bytes as a .bmp file, through CDib's load, accessors and save, and the
// operations on what was loaded. The sanitizers catch any stray access.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"

namespace {
void quiet(const char*, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DibSetMessageHandler(quiet);
    const std::string in = fuzz_support::scratch_path("in");
    if (!fuzz_support::write_file(in, data, size)) return 0;
    CDib dib;
    if (dib.LoadFile2Dib(in.c_str()) == 1) fuzz_support::exercise(dib, nullptr, 0);
    std::remove(in.c_str());
    return 0;
}
