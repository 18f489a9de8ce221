/*
 * Fixed-width typedefs and 2-byte packing give each record its 32-bit Windows layout, and the
 * static asserts stop the build if a size drifts, so bitmap headers in a file map onto these
 * structs directly. HDC and HPALETTE are opaque pointers to the software objects, and the
 * constants keep the platform's values.
 */
#pragma once
// Linux: the Windows records and handles that CDib's interface uses, with the
// same names, sizes and fields as on 32-bit Windows, and the few platform
// calls it relies on, served by our own software device context.
#include <cstdint>

// Default visibility exports these calls from the shared library even when it is built with hidden
// symbols.
#define DIB_API __attribute__((visibility("default")))

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef unsigned int UINT;
typedef int BOOL;
typedef void* HINSTANCE;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};

#pragma pack(push, 2)
// Packing at 2 puts bfSize at offset 2, right after bfType, so the fields sit at 0, 2, 6, 8 and 10
// and the record is 14 bytes; natural alignment would pad it to 16.
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The color table continues past the one declared entry, so a header with a table needs more
// storage than sizeof(BITMAPINFO).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(RGBQUAD) == 4 && sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(SIZE) == 8,
              "records keep their 32-bit Windows sizes");

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int GDI_ERROR = -1;

// Handles of the software device context (see DibGdi.h).
typedef struct DibSoftDC* HDC;
// Two distinct incomplete struct types, so a device context and a palette cannot be passed for
// each other.
typedef struct DibSoftPalette* HPALETTE;

// The user-interface and GDI calls that CDib makes, with the platform's contracts.
DIB_API BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
DIB_API BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b);
DIB_API HPALETTE CreatePalette(const LOGPALETTE* palette);
DIB_API BOOL DeleteObject(HPALETTE palette);
DIB_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
DIB_API int SetStretchBltMode(HDC dc, int mode);
DIB_API int GetStretchBltMode(HDC dc);
DIB_API int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                              UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                              UINT colorUse);
// On Linux the bits are read for every row the header declares; SetDIBitsToDevice reads only
// scanLines rows, capped at the height.
DIB_API int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                          int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT colorUse,
                          DWORD rop);
