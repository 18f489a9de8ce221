/*
 * Reads and writes whole files, makes a uniquely named temporary directory for each test, moves a
 * BMP picture between a 40-byte header and longer ones, and lists the corpus files. Both header
 * rewrites read fields at fixed file offsets (bfOffBits at 10, biSize at 14, biBitCount at 28,
 * biCompression at 30, biClrUsed at 46), build a new header block and pass it to bmp_file with no
 * explicit offset. The new file's bfOffBits is therefore 14 plus the new block's size, whatever
 * gap the old file had.
 */
#include "bmp_builder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace testing_support {

// A file that cannot be opened gives an empty vector, not an error.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Success is the stream's state after the write, so a failed open or short write gives false.
    return static_cast<bool>(out);
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

TempDir::TempDir() {
    // The counter is shared by all threads, so two names differ even when random_device repeats a
    // value.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    // A name that is already taken, or any other failure, just moves on to the next name.
    for (;;) {
        fs::path p = base / ("bmpk-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            m_dir = p.generic_string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload ignores removal failures instead of throwing from a destructor.
    fs::remove_all(m_dir, ec);
}

namespace {

constexpr std::uint32_t kBitFields = 3;

// Bytes [from, from + n) of the file, zeros where it ends.
Bytes slice(const Bytes& file, std::uint64_t from, std::uint64_t n) {
    Bytes out(static_cast<std::size_t>(n), 0);
    // For a 50-byte file, slice(file, 40, 20) gives the 10 remaining bytes followed by 10 zeros.
    for (std::uint64_t i = 0; i < n && from + i < file.size(); ++i) out[i] = file[from + i];
    return out;
}

// biClrUsed when it is nonzero, else 2^bits up to 8 bits, else none: 8 bits without biClrUsed
// gives 256 entries (1024 bytes), 24 bits gives 0.
std::uint64_t table_entries(const Bytes& file) {
    const std::uint32_t clrUsed = get32(&file[46]);
    const std::uint16_t bits = get16(&file[28]);
    if (clrUsed) return clrUsed;
    return bits <= 8 ? std::uint64_t{1} << bits : 0;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

Bytes with_longer_header(const Bytes& file40, std::uint32_t biSize, std::size_t gap, std::uint8_t filler) {
    const bool bitFields = get32(&file40[30]) == kBitFields;
    // In a 40-byte-header file the three masks follow the header at byte 54, which moves the table
    // 12 bytes on.
    const std::uint64_t tableAt = 54 + (bitFields ? 12 : 0);
    Bytes header = slice(file40, 14, 40);
    put32(header, 0, biSize);
    // With biSize 56 the header is the 40 original bytes then 16 zeros; a BI_BITFIELDS picture's
    // masks then fill bytes 40 to 51.
    header.resize(biSize, 0);
    if (bitFields && biSize >= 52) {
        const Bytes masks = slice(file40, 54, 12);
        std::copy(masks.begin(), masks.end(), header.begin() + 40);
    } else if (bitFields) {
        // A header shorter than 52 bytes cannot hold the masks, so they follow it as in the
        // 40-byte layout.
        append(header, slice(file40, 54, 12));
    }
    append(header, slice(file40, tableAt, 4 * table_entries(file40)));
    header.insert(header.end(), gap, filler);
    const std::uint32_t offBits = get32(&file40[10]);
    // The rows are everything from the old bfOffBits on; min turns an offset past the end into an
    // empty bits block instead of an out-of-range iterator.
    return bmp_file(header, Bytes(file40.begin() + std::min<std::size_t>(offBits, file40.size()), file40.end()));
}

Bytes with_info_header(const Bytes& file) {
    const std::uint32_t biSize = get32(&file[14]);
    const bool bitFields = get32(&file[30]) == kBitFields;
    Bytes header = slice(file, 14, 40);
    // Only the first 40 header bytes are kept, and biSize is rewritten to say so.
    put32(header, 0, 40);
    // Masks sit inside a header of 52 bytes or more, else right after it.
    if (bitFields) append(header, slice(file, biSize >= 52 ? 54 : 14 + std::uint64_t{biSize}, 12));
    // The table follows the old header, and also the masks when they sat outside a header under 52
    // bytes.
    const std::uint64_t tableAt = 14 + std::uint64_t{biSize} + (bitFields && biSize < 52 ? 12 : 0);
    append(header, slice(file, tableAt, 4 * table_entries(file)));
    const std::uint32_t offBits = get32(&file[10]);
    return bmp_file(header, Bytes(file.begin() + std::min<std::size_t>(offBits, file.size()), file.end()));
}

std::string corpus_dir() { return BMPK_CORPUS_DIR; }

std::vector<std::string> corpus_files() {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(corpus_dir(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // An iteration error ends the listing and returns the files found so far.
        if (ec) break;
        if (it->is_regular_file() && it->path().extension() == ".bmp")
            out.push_back(fs::relative(it->path(), corpus_dir()).generic_string());
    }
    // Sorted so that every run sees the files in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testing_support
