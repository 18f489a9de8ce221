#pragma once
// The four GDI calls that CDib::PaintDIB makes, as a table that a test or a
// tracing tool may replace to watch them. By default the table holds the
// platform's own calls (gdi32 on Windows, the software device context on
// Linux). Replacing it affects every CDib in the process; callers restore
// the previous table when done and never swap it while PaintDIB runs.
#include "DibTypes.h"

struct DibGdiCalls {
    HPALETTE (*selectPalette)(HDC dc, HPALETTE palette, BOOL forceBackground);
    int (*setStretchBltMode)(HDC dc, int mode);
    int (*setDIBitsToDevice)(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                             UINT colorUse);
    int (*stretchDIBits)(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT colorUse,
                         DWORD rop);
};

// The platform's own calls.
DIB_API const DibGdiCalls* DibPlatformGdiCalls();
// Installs `calls` (null: the platform's own) and returns the table in use before.
DIB_API const DibGdiCalls* DibSetGdiCalls(const DibGdiCalls* calls);
