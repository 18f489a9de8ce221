// Painting what was loaded, unscaled, banded and stretched, into a small
// software device context.
#include "posix_DibGdi.h"
#include "Dibdll.h"

void fuzz_paint(CDib& dib) {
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
