#pragma once
// Test helpers: BMP headers and files built byte by byte, temporary files,
// and the corpus of third-party files.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A BITMAPINFOHEADER; extra bytes (colour table, masks) are appended by the caller.
struct InfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPels = 0;
    std::int32_t yPels = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;

    Bytes bytes() const {
        Bytes b(40);
        put32(b, 0, size);
        put32(b, 4, static_cast<std::uint32_t>(width));
        put32(b, 8, static_cast<std::uint32_t>(height));
        put16(b, 12, planes);
        put16(b, 14, bitCount);
        put32(b, 16, compression);
        put32(b, 20, sizeImage);
        put32(b, 24, static_cast<std::uint32_t>(xPels));
        put32(b, 28, static_cast<std::uint32_t>(yPels));
        put32(b, 32, clrUsed);
        put32(b, 36, clrImportant);
        return b;
    }
};

// A 40-byte header with the fields most tests vary; the rest keep their defaults.
inline InfoHeader info_header_of(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                                 std::uint32_t compression = 0) {
    InfoHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = bitCount;
    h.compression = compression;
    return h;
}

// A whole .bmp file: file header, header block, bits.
inline Bytes bmp_file(const Bytes& headerBlock, const Bytes& bits, std::uint32_t offBits = 0,
                      std::uint32_t fileSize = 0) {
    Bytes f(14);
    f[0] = 'B';
    f[1] = 'M';
    const std::uint32_t off = offBits ? offBits : static_cast<std::uint32_t>(14 + headerBlock.size());
    put32(f, 2, fileSize ? fileSize : static_cast<std::uint32_t>(14 + headerBlock.size() + bits.size()));
    put32(f, 10, off);
    f.insert(f.end(), headerBlock.begin(), headerBlock.end());
    f.insert(f.end(), bits.begin(), bits.end());
    return f;
}

// Rows of a bottom-up image filled with a recognisable pattern.
inline Bytes pattern(std::size_t n, std::uint32_t seed = 1) {
    Bytes b(n);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& v : b) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

Bytes read_file(const std::string& path);
bool write_file(const std::string& path, const Bytes& bytes);
bool file_exists(const std::string& path);

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
};

// ---- One picture, two header layouts -------------------------------------------
// A file of a 40-byte header puts its masks (BI_BITFIELDS), colour table and
// rows one after the other. Longer headers hold the masks themselves, and any
// file may leave bytes between the table and the rows that bfOffBits skips.

// The same picture behind a header of biSize bytes (40 or more) with gap
// bytes of filler between the colour table and the rows: the 40 header bytes
// of file40 followed by zeros, except that a BI_BITFIELDS picture's three
// masks move into the header at byte 40 when it is long enough.
Bytes with_longer_header(const Bytes& file40, std::uint32_t biSize, std::size_t gap = 0,
                         std::uint8_t filler = 0xA7);

// The picture of a file with a header of 40 bytes or more, stored with a
// 40-byte header: masks (BI_BITFIELDS), the colour table (biClrUsed entries,
// or 2^bits up to 8 bits) and everything from bfOffBits on, one after the
// other. Bytes the file lacks are zeros.
Bytes with_info_header(const Bytes& file);

// The third-party files, relative paths under the corpus directory.
std::string corpus_dir();
std::vector<std::string> corpus_files();  // every .bmp, sorted

}  // namespace testing_support
