// Any bytes as a .bmp file, through CDib's load, accessors and save, and the
// operations on what was loaded. The sanitizers catch any stray access.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Dibdll.h"

void fuzz_paint(CDib& dib);  // per platform

namespace {

void quiet(const char*, const char*) {}

std::string scratch(const char* what) {
    static const std::string dir = [] {
        const char* shm = "/dev/shm";
        return access(shm, W_OK) == 0 ? std::string(shm) : std::string("/tmp");
    }();
    return dir + "/fuzz-dib-" + std::to_string(getpid()) + "-" + what + ".bmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DibSetMessageHandler(quiet);
    const std::string in = scratch("in");
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    CDib dib;
    if (dib.LoadFile2Dib(in.c_str()) == 1) {
        volatile unsigned long sink = dib.Width() + dib.Height() + dib.WidthBytes() + dib.GetBILength() +
                                      dib.GetBitsCount();
        (void)sink;
        // A save writes no more pixels than the block holds, so every input
        // is saved, and the fuzzer's timeout bounds it too.
        const std::string out = scratch("out");
        dib.SaveDib2File(out.c_str());
        std::remove(out.c_str());

        fuzz_paint(dib);
        CDib copy(dib);
        CDib part;
        dib.CreateSubDib(&part, RECT{1, 1, 5, 4});
        copy.BitBlt(&dib, POINT{0, 0}, POINT{1, 1}, SIZE{3, 3}, 0);
        CDib wide;
        dib.Convert16To24(&wide);
        dib.Convert16To24(&dib);
    }
    std::remove(in.c_str());
    return 0;
}
