#pragma once
// Public interface of the DIB library: class CDib, the block allocator its
// blocks come from, the palette class, the file error it lets through, and
// the hook that shows its two user messages.
#include "DibTypes.h"
// What differs with the caller's C++ ABI: the file error, the palette class
// and where CDib objects are allocated.
#include "DibCxxAbi.h"

// ---------------------------------------------------------------------------
// Block allocator. Every block that CDib holds, takes through AttachDib or
// hands out through DetachDib comes from DibAlloc and goes back through
// DibFree. DibSize tells the exact byte count a block was allocated with, so
// readers can stay inside it although CDib stores no lengths.
DIB_API unsigned char* DibAlloc(DWORD bytes);  // null when the memory is not there
DIB_API void DibFree(void* block);             // null is ignored
DIB_API DWORD DibSize(const void* block);      // 0 for null

// ---------------------------------------------------------------------------
// User messages. The text and the caption arrive as GBK bytes. The previous
// handler is returned; null restores the default (a message box on Windows,
// one line on standard error elsewhere).
typedef void (*DibMessageHandler)(const char* text, const char* caption);
DIB_API DibMessageHandler DibSetMessageHandler(DibMessageHandler handler);

// ---------------------------------------------------------------------------
// One device-independent bitmap in two blocks: the header block (a
// BITMAPINFOHEADER, then the colour table or the bit-field masks) and the
// bits block (rows bottom-up, each padded to 4 bytes).
class DIB_API CDib {
public:
    CDib();
    CDib(const CDib& other);
    virtual ~CDib();
    CDib& operator=(const CDib& other);
    DIB_CLASS_ALLOCATION

    int AttachDib(unsigned char* header, unsigned char* bits);
    int DetachDib(unsigned char** header, unsigned char** bits);
    void Empty();

    unsigned char* GetBitmapInfo();
    unsigned char* GetBits();
    unsigned short GetBitsCount();
    DWORD Width();
    DWORD Height();
    DWORD WidthBytes();
    DWORD GetBILength();

    int LoadFile2Dib(const char* path);
    int SaveDib2File(const char* path);

    int BitBlt(CDib* source, POINT sourceOrigin, POINT destOrigin, SIZE extent, int unused);
    int CreateSubDib(CDib* target, RECT rect);
    int Convert16To24(CDib* target);
    int PaintDIB(HDC dc, RECT* dest, RECT* source, CPalette* palette);

protected:
    unsigned char* m_pBitmapInfo;
    unsigned char* m_pBits;
};
