// Linux: scratch files in memory where there is /dev/shm, and painting into
// the software device context.
#include <unistd.h>

#include "posix_DibGdi.h"
#include "fuzz_support.h"

namespace fuzz_support {

std::string scratch_path(const char* what) {
    static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/fuzz-dib-" + std::to_string(getpid()) + "-" + what + ".bmp";
}

void paint(CDib& dib) {
    HDC dc = DibCreateSurfaceDC(16, 16);
    if (!dc) return;
    RECT whole{0, 0, 16, 16};
    RECT same{0, 0, 16, 16};
    RECT part{1, 2, 9, 7};
    RECT big{-4, -4, 40, 30};
    dib.PaintDIB(dc, &whole, &same, nullptr);
    dib.PaintDIB(dc, &part, &part, nullptr);
    dib.PaintDIB(dc, &big, &part, nullptr);
    dib.PaintDIB(dc, &part, &whole, nullptr);
    DibDeleteSurfaceDC(dc);
}

}  // namespace fuzz_support
