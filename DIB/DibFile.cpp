// Loading a .bmp file into a CDib and saving it back, byte for byte.
#include <algorithm>
#include <cstring>

#include "DibHeader.h"
#include "bmp_refusal.h"
#include "framework/framework.h"

namespace {

using bmp::Refusal;

// Shows the user message of a refusal.
void show(Refusal r) { dibfw::show_message(bmp::user_message(r), bmp::kMessageCaption); }

// Reads count bytes into block; bytes the file no longer holds read as zero.
void read_block(dibfw::File& file, unsigned char* block, DWORD count) {
    const DWORD got = file.read(block, count);
    if (got < count) std::memset(block + got, 0, count - got);
}

// Writes count bytes from block, and zeros where the block ends early.
void write_padded(dibfw::File& file, const unsigned char* block, std::uint32_t count) {
    const std::uint32_t held = std::min<std::uint32_t>(count, block ? DibSize(block) : 0);
    if (held) file.write(block, held);
    static const unsigned char zeros[4096] = {};
    for (std::uint32_t left = count - held; left > 0;) {
        const std::uint32_t n = std::min<std::uint32_t>(left, sizeof zeros);
        file.write(zeros, n);
        left -= n;
    }
}

// Reads the file at path into two new blocks stored in header and bits,
// which are null on entry: 1, or 0 with both null again.
int load_blocks(const char* path, unsigned char*& header, unsigned char*& bits) {
    dibfw::File file;
    if (!file.open(path, dibfw::File::Mode::Read)) {
        show(Refusal::CannotOpen);
        return 0;
    }
    unsigned char fileHeader[bmp::file_header::kLength];
    const DWORD got = file.read(fileHeader, sizeof fileHeader);
    const bmp::ByteView fh{fileHeader, got};
    // The length is asked only of a file that starts as a bitmap file does.
    if (bmp::check_file_start(fh) != Refusal::None) {
        show(Refusal::NotBitmap);
        file.close();
        return 0;
    }
    const std::uint64_t length = file.length();
    if (bmp::check_file_head(fh, length) != Refusal::None) return 0;
    const std::uint64_t offBits = fh.u32(bmp::file_header::kOffBits);
    const auto headerSize = static_cast<DWORD>(offBits - bmp::file_header::kLength);
    header = DibAlloc(headerSize);
    if (!header) return 0;
    read_block(file, header, headerSize);

    const auto bitsSize = static_cast<DWORD>(length - offBits);
    bits = DibAlloc(bitsSize);
    if (!bits) {
        DibFree(header);
        header = nullptr;
        return 0;
    }
    read_block(file, bits, bitsSize);
    file.close();
    return 1;
}

}  // namespace

int CDib::LoadFile2Dib(const char* path) {
    Empty();
    // A file error ends the load with the object empty, as every other
    // failure does: its blocks would hold bytes that were never read.
    try {
        return load_blocks(path, m_pBitmapInfo, m_pBits);
    } catch (...) {
        Empty();
        throw;
    }
}

int CDib::SaveDib2File(const char* path) {
    bmp::SavePlan layout;
    // Refused before the file is created, so an existing file survives.
    if (bmp::check_save(dib::block_view(m_pBitmapInfo), dib::block_view(m_pBits), layout) != Refusal::None) return 0;

    // The new file replaces the old one only once it is whole; a failure on
    // the way leaves the old file as it was.
    dibfw::File file;
    if (!file.open(path, dibfw::File::Mode::Replace)) {
        show(Refusal::CannotOpen);
        return 0;
    }
    const std::uint32_t offBits = layout.headerLength + bmp::file_header::kLength;
    unsigned char fileHeader[bmp::file_header::kLength] = {};
    bmp::store_u16(fileHeader + bmp::file_header::kType, bmp::file_header::kSignature);
    // bfSize is the length of the file written.
    bmp::store_u32(fileHeader + bmp::file_header::kSize, offBits + layout.bitsWritten);
    bmp::store_u32(fileHeader + bmp::file_header::kOffBits, offBits);
    file.write(fileHeader, sizeof fileHeader);
    write_padded(file, m_pBitmapInfo, layout.headerLength);
    if (layout.bitsWritten) file.write(m_pBits, layout.bitsWritten);
    file.commit();
    return 1;
}
