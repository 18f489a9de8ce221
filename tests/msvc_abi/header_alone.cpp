// Compiled with the Windows headers and nothing else on the include path: the
// public header asks nothing of a C++ library.
#include "DibPalette.h"
#include "Dibdll.h"

int load_or_code(CDib& dib, const char* path) {
    try {
        return dib.LoadFile2Dib(path);
    } catch (const DibFileError& e) {
        return -e.osError();
    }
}

int paint(CDib& dib, HDC dc, CPalette& palette) {
    RECT whole = {0, 0, static_cast<LONG>(dib.Width()), static_cast<LONG>(dib.Height())};
    return dib.PaintDIB(dc, &whole, &whole, &palette);
}
