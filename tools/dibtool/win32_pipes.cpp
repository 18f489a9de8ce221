#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "pipes.h"

namespace dibtool {

// Text mode would turn every 0A byte of a picture into 0D 0A.
void binary_stdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace dibtool
