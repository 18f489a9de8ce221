// A program that uses the installed DIB library: it loads a .bmp file,
// reports it, converts a 16-bit 5-6-5 picture to 24 bits, cuts a part out,
// saves the part and checks that it loads back to the same blocks, makes a
// picture of its own from DibAlloc blocks, and shows how the library's two
// kinds of failure reach a caller.
//
//   example IN.bmp OUTDIR
#include <cstdio>
#include <cstring>
#include <string>

#include "Dibdll.h"

namespace {

int g_messages = 0;

// The library's user messages (GBK text, caption "error") come here instead
// of a message box or standard error.
void on_message(const char* /*text*/, const char* caption) {
    ++g_messages;
    std::printf("message (caption \"%s\")\n", caption);
}

bool same_block(const unsigned char* a, const unsigned char* b) {
    return DibSize(a) == DibSize(b) && std::memcmp(a, b, DibSize(a)) == 0;
}

void report(const char* what, CDib& dib) {
    std::printf("%s: %lu x %lu, %u bits, %lu bytes a row\n", what, static_cast<unsigned long>(dib.Width()),
                static_cast<unsigned long>(dib.Height()), static_cast<unsigned>(dib.GetBitsCount()),
                static_cast<unsigned long>(dib.WidthBytes()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: example IN.bmp OUTDIR\n");
        return 2;
    }
    const std::string outDir = argv[2];
    DibSetMessageHandler(on_message);

    CDib dib;
    if (!dib.LoadFile2Dib(argv[1])) {  // 0: no file, no "BM", or no memory
        std::fprintf(stderr, "%s: not loaded\n", argv[1]);
        return 1;
    }
    report(argv[1], dib);

    // Convert16To24 makes a new 24-bit picture in its target.
    if (dib.GetBitsCount() == 16) {
        CDib wide;
        if (!dib.Convert16To24(&wide)) return 1;
        dib = wide;  // a copy of both blocks
        report("converted", dib);
    }

    // Up to 8 x 8 pixels from the top left, in picture coordinates.
    const LONG right = dib.Width() < 8 ? static_cast<LONG>(dib.Width()) : 8;
    const LONG bottom = dib.Height() < 8 ? static_cast<LONG>(dib.Height()) : 8;
    CDib part;
    if (!dib.CreateSubDib(&part, RECT{0, 0, right, bottom})) return 1;
    report("part", part);

    // Saving writes a new file and renames it into place once it is whole.
    const std::string partFile = outDir + "/part.bmp";
    try {
        if (!part.SaveDib2File(partFile.c_str())) return 1;
    } catch (const DibFileError& e) {  // a failed write: the old file stays as it was
        std::fprintf(stderr, "%s: %s (system error %d)\n", partFile.c_str(), e.what(), e.osError());
        return 1;
    }
    CDib back;
    if (!back.LoadFile2Dib(partFile.c_str()) || !same_block(back.GetBitmapInfo(), part.GetBitmapInfo()) ||
        !same_block(back.GetBits(), part.GetBits())) {
        std::fprintf(stderr, "%s: does not load back to the same blocks\n", partFile.c_str());
        return 1;
    }

    // A picture of our own: 3 x 2 pixels at 24 bits. The blocks come from
    // DibAlloc; AttachDib hands them to the object, which frees them.
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = 3;
    bih.biHeight = 2;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    unsigned char* header = DibAlloc(sizeof bih);
    unsigned char* bits = DibAlloc(2 * 12);  // rows of 9 bytes padded to 12, bottom row first
    if (!header || !bits) {
        DibFree(header);
        DibFree(bits);
        return 1;
    }
    std::memcpy(header, &bih, sizeof bih);
    for (DWORD i = 0; i < DibSize(bits); ++i) bits[i] = static_cast<unsigned char>(40 * i);
    CDib made;
    made.AttachDib(header, bits);
    report("made", made);
    const std::string madeFile = outDir + "/made.bmp";
    if (!made.SaveDib2File(madeFile.c_str())) return 1;

    // A file that is not there: 0, and one user message through the handler.
    CDib missing;
    const int rc = missing.LoadFile2Dib((outDir + "/no-such-file.bmp").c_str());
    if (rc != 0 || g_messages != 1 || missing.GetBits() != nullptr) {
        std::fprintf(stderr, "a missing file should give 0 and one message\n");
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
