// Placeholder GDI stand-ins; the software device context replaces them.
#include "DibTypes.h"

// Each of these ignores its arguments and returns null, FALSE or 0, the values the platform's
// contracts give for failure or no previous setting.
HPALETTE CreatePalette(const LOGPALETTE*) { return nullptr; }
BOOL DeleteObject(HPALETTE) { return FALSE; }
HPALETTE SelectPalette(HDC, HPALETTE, BOOL) { return nullptr; }
int SetStretchBltMode(HDC, int) { return 0; }
int SetDIBitsToDevice(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT, const void*, const BITMAPINFO*, UINT) {
    return 0;
}
int StretchDIBits(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT, DWORD) {
    return 0;
}
