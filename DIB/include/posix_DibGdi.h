#pragma once
// Linux only: memory device contexts for CDib::PaintDIB and the GDI-named
// calls. A device context draws into a surface of 32-bit pixels (bytes blue,
// green, red, alpha; top row first), zero-filled when it is created.
#include "DibTypes.h"

struct DibSurfaceInfo {
    int width;
    int height;
    long stride;  // bytes from one row to the row below it
};

// Null when a side is not positive or the surface would exceed 2^31 bytes.
DIB_API HDC DibCreateSurfaceDC(int width, int height);
DIB_API void DibDeleteSurfaceDC(HDC dc);  // null is ignored
// The first pixel of the top row; `info` (may be null) receives the geometry.
DIB_API unsigned char* DibSurfacePixels(HDC dc, DibSurfaceInfo* info);
// The palette selected into the device context (a stock palette at first).
DIB_API HPALETTE DibSurfacePalette(HDC dc);
