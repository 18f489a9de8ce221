// Windows: scratch files in the temporary folder, and painting into a small
// memory device context of the real GDI.
#include "fuzz_support.h"

namespace fuzz_support {

// The folder is looked up once per process. A zero return from GetTempPathA, or one too long for
// the buffer, falls back to the current folder; otherwise the path it gives already ends in a
// separator.
std::string scratch_path(const char* what) {
    static const std::string dir = [] {
        char buffer[MAX_PATH + 1];
        const DWORD n = GetTempPathA(sizeof buffer, buffer);
        return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string(".\\");
    }();
    return dir + "fuzz-dib-" + std::to_string(GetCurrentProcessId()) + "-" + what + ".bmp";
}

// The target is a 16 by 16, 32-bit DIB section, top-down because of the negative height.
void paint(CDib& dib) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // When the section cannot be made, painting goes to the context's default bitmap.
    HGDIOBJ old = bitmap ? SelectObject(dc, bitmap) : nullptr;
    RECT whole{0, 0, 16, 16};
    RECT part{1, 2, 9, 7};
    RECT big{-4, -4, 40, 30};
    dib.PaintDIB(dc, &whole, &whole, nullptr);
    dib.PaintDIB(dc, &big, &part, nullptr);
    // The original bitmap goes back in before the section is deleted, because a bitmap still
    // selected into a context cannot be deleted.
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace fuzz_support
