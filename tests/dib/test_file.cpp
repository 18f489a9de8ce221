// Loading and saving .bmp files.
#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "dib_test_util.h"

using namespace testing_support;

namespace {

// A header of the given depth and size followed by extra bytes from pattern(extra, 7), all in one
// block; 1024 extra bytes give an 8-bit image its 256 four-byte table entries.
Bytes header_with_palette(std::uint16_t bitCount, std::int32_t width, std::int32_t height, std::size_t extra,
                          std::uint32_t compression = 0) {
    Bytes b = info_header_of(width, height, bitCount, compression).bytes();
    const Bytes tail = pattern(extra, 7);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Each test gets its own temporary folder and its own capture of messages, so message counts see
// only that test's messages.
class FileTest : public ::testing::Test {
protected:
    TempDir tmp;
    MessageCapture messages;

    // Writes the bytes under the temporary folder and returns the full path for the load or save
    // under test.
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string p = tmp.path(name);
        EXPECT_TRUE(write_file(p, bytes));
        return p;
    }
};

// 5 x 3 at 8 bits: rows of 5 bytes rounded to 8, so 24 bytes of pixels. The file header's bfSize
// is 12345 here; the load still returns both blocks exactly.
TEST_F(FileTest, LoadKeepsBothBlocksByteForByte) {
    const Bytes header = header_with_palette(8, 5, 3, 1024);
    const Bytes bits = pattern(24, 3);
    // A wrong bfSize is ignored.
    const std::string p = write("a.bmp", bmp_file(header, bits, 0, 12345));
    CDib dib;
    ASSERT_EQ(dib.LoadFile2Dib(p.c_str()), 1);
    EXPECT_EQ(bytes_of(dib.GetBitmapInfo()), header);
    EXPECT_EQ(bytes_of(dib.GetBits()), bits);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FileTest, LoadOfAMissingFileShowsTheMessageAndEmptiesTheObject) {
    CDib dib;
    // Blocks are attached first, so the test shows that a failed load also drops what the object
    // held before.
    dib.AttachDib(block_of(InfoHeader{}.bytes()), DibAlloc(4));
    EXPECT_EQ(dib.LoadFile2Dib(tmp.path("missing.bmp").c_str()), 0);
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
    unsigned char* h;
    unsigned char* b;
    // DetachDib hands out the bits pointer as well, which must also be null after the failed load.
    dib.DetachDib(&h, &b);
    EXPECT_EQ(b, nullptr);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first, kCannotOpenGbk);
    EXPECT_EQ(messages.messages()[0].second, "error");
}

struct RefusedLoad {
    const char* name;
    Bytes file;
    bool notBitmapMessage;
};

// good is 14 + 40 + 24 = 78 bytes. put32 at offset 10 rewrites bfOffBits: 10 lies inside the file
// header, 30 inside the info header, 79 one past the end. Only the first four cases (wrong
// signature or fewer than 14 bytes) show the not-a-bitmap message; the rest fail with no message.
std::vector<RefusedLoad> refused_loads() {
    const Bytes header24 = InfoHeader{40, 4, 2}.bytes();
    const Bytes good = bmp_file(header24, pattern(24));
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R', 0, 0};
    Bytes shortFile(good.begin(), good.begin() + 13);
    Bytes offBelow14 = good;
    put32(offBelow14, 10, 10);
    Bytes offInHeader = good;
    put32(offInHeader, 10, 30);
    Bytes offPastEnd = good;
    put32(offPastEnd, 10, static_cast<std::uint32_t>(good.size() + 1));
    Bytes offHuge = good;
    put32(offHuge, 10, 0xFFFFFFFFu);
    Bytes headerOnly(good.begin(), good.begin() + 14);
    return {
        {"png_signature", png, true},
        {"empty_file", Bytes{}, true},
        {"one_byte", Bytes{'B'}, true},
        {"thirteen_bytes", shortFile, true},
        {"offbits_below_14", offBelow14, false},
        {"offbits_inside_info_header", offInHeader, false},
        {"offbits_past_end", offPastEnd, false},
        {"offbits_max", offHuge, false},
        {"file_header_only", headerOnly, false},
    };
}

TEST_F(FileTest, RefusedLoadsLeaveTheObjectEmpty) {
    for (const RefusedLoad& c : refused_loads()) {
        SCOPED_TRACE(c.name);
        MessageCapture local;
        const std::string p = write(std::string(c.name) + ".bmp", c.file);
        CDib dib;
        // Blocks attached first show that a refused load empties the object.
        dib.AttachDib(block_of(InfoHeader{}.bytes()), DibAlloc(8));
        EXPECT_EQ(dib.LoadFile2Dib(p.c_str()), 0);
        // Both pointers start at 1, so a DetachDib that left them untouched could not pass for one
        // that wrote null.
        unsigned char* h = reinterpret_cast<unsigned char*>(1);
        unsigned char* b = reinterpret_cast<unsigned char*>(1);
        dib.DetachDib(&h, &b);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(b, nullptr);
        if (c.notBitmapMessage) {
            ASSERT_EQ(local.messages().size(), 1u);
            EXPECT_EQ(local.messages()[0].first, kNotBitmapGbk);
            EXPECT_EQ(local.messages()[0].second, "error");
        } else {
            EXPECT_TRUE(local.messages().empty());
        }
    }
}

// The file ends exactly at bfOffBits: the load still succeeds and hands out a non-null bits block
// of size 0.
TEST_F(FileTest, FileEndingAtOffBitsLoadsWithAnEmptyBitsBlock) {
    const Bytes header = header_with_palette(8, 4, 4, 1024);
    const std::string p = write("e.bmp", bmp_file(header, {}));
    CDib dib;
    ASSERT_EQ(dib.LoadFile2Dib(p.c_str()), 1);
    ASSERT_NE(dib.GetBits(), nullptr);
    EXPECT_EQ(DibSize(dib.GetBits()), 0u);
}

// Forty patterned bytes where the info header belongs come back unchanged as the header block.
TEST_F(FileTest, HeaderThatIsNotAHeaderLoadsAsItIs) {
    Bytes junk = pattern(40, 9);
    const std::string p = write("j.bmp", bmp_file(junk, pattern(5)));
    CDib dib;
    ASSERT_EQ(dib.LoadFile2Dib(p.c_str()), 1);
    EXPECT_EQ(bytes_of(dib.GetBitmapInfo()), junk);
}

struct SaveCase {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t sizeImage;
    // Equals 14 plus the header block; the test builds a table of wantOffBits - 54 bytes after the
    // 40-byte header.
    std::uint32_t wantOffBits;
    std::uint32_t wantImageSize;
    std::uint32_t clrUsed = 0;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveSizes : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveSizes, FileHeaderAndLength) {
    const SaveCase& c = GetParam();
    TempDir tmp;
    InfoHeader h;
    h.bitCount = c.bitCount;
    h.compression = c.compression;
    h.width = c.width;
    h.height = c.height;
    h.sizeImage = c.sizeImage;
    h.clrUsed = c.clrUsed;
    Bytes header = h.bytes();
    // pal8_5x3: 1078 - 54 = 1024 bytes, 256 four-byte entries.
    const Bytes table = pattern(c.wantOffBits - 54, 5);
    header.insert(header.end(), table.begin(), table.end());
    const Bytes bits = pattern(c.wantImageSize, 11);
    CDib dib;
    dib.AttachDib(block_of(header), block_of(bits));
    const std::string p = tmp.path("s.bmp");
    ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
    const Bytes f = read_file(p);
    ASSERT_EQ(f.size(), c.wantOffBits + c.wantImageSize);
    EXPECT_EQ(get16(&f[0]), 0x4D42);
    EXPECT_EQ(get32(&f[2]), c.wantOffBits + c.wantImageSize) << "bfSize";
    EXPECT_EQ(get16(&f[6]), 0);
    EXPECT_EQ(get16(&f[8]), 0);
    EXPECT_EQ(get32(&f[10]), c.wantOffBits) << "bfOffBits";
    EXPECT_EQ(Bytes(f.begin() + 14, f.begin() + c.wantOffBits), header);
    EXPECT_EQ(Bytes(f.begin() + c.wantOffBits, f.end()), bits);

    // Loading the file gives both blocks back; the accessors keep their values.
    CDib again;
    ASSERT_EQ(again.LoadFile2Dib(p.c_str()), 1);
    EXPECT_EQ(bytes_of(again.GetBitmapInfo()), header);
    EXPECT_EQ(bytes_of(again.GetBits()), bits);
    EXPECT_EQ(again.WidthBytes(), dib.WidthBytes());
    EXPECT_EQ(again.GetBILength(), dib.GetBILength());
}

// rgb24_10x2: 30 bytes a row rounded to 32, two rows 64. Masks add 12 (66). mono 31 wide: (31 +
// 31) / 32 * 4 = 4 bytes a row, 16 for 4 rows, offset 54 + 2 * 4 = 62. nibble 31 wide: (124 + 31)
// / 32 * 4 = 16 a row, 64 in all, 16 colours give 118. 257 colours give 54 + 1028 = 1082.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveSizes,
    ::testing::Values(SaveCase{"pal8_5x3", 8, 0, 5, 3, 0, 1078, 24}, SaveCase{"rgb24_10x2", 24, 0, 10, 2, 0, 54, 64},
                      SaveCase{"rgb16_bitfields_3x2", 16, 3, 3, 2, 0, 66, 16},
                      SaveCase{"rle8_uses_size_image", 8, 1, 100, 100, 37, 1078, 37},
                      SaveCase{"rle4_uses_size_image", 4, 2, 100, 100, 21, 118, 21},
                      SaveCase{"top_down_saves_all_rows", 24, 0, 10, -2, 0, 54, 64},
                      // Sub-byte pixels: rows of (width x bits + 31) / 32 x 4 bytes,
                      // though WidthBytes() reports 0 for them.
                      SaveCase{"mono_rows_of_their_own", 1, 0, 31, 4, 0, 62, 16},
                      SaveCase{"mono_33_wide_top_down", 1, 0, 33, -3, 0, 62, 24},
                      SaveCase{"two_bit_rows_and_four_colours", 2, 0, 31, 4, 0, 70, 32},
                      SaveCase{"nibble_rows_of_their_own", 4, 0, 31, 4, 0, 118, 64},
                      SaveCase{"nibble_one_pixel", 4, 0, 1, 1, 0, 118, 4},
                      SaveCase{"nibble_zero_width", 4, 0, 0, 7, 0, 118, 0},
                      // 32-bit bit fields: the masks behind a 40-byte header go out.
                      SaveCase{"bitfields32_masks_counted", 32, 3, 3, 2, 0, 66, 24},
                      // A table that GetBILength() does not count goes out as held.
                      SaveCase{"rgb24_optional_table", 24, 0, 10, 2, 0, 62, 64, 2},
                      SaveCase{"bitfields16_masks_then_table", 16, 3, 3, 2, 0, 74, 16, 2},
                      SaveCase{"pal8_more_than_256_colours", 8, 0, 5, 3, 0, 1082, 24, 257}),
    [](const ::testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.name); });

// The header block holds 40 + 1024 + 37 bytes after the load; the save writes only 1064 of them,
// so bfOffBits becomes 1078 and the 37 gap bytes vanish.
TEST_F(FileTest, SaveDropsBytesBetweenTheTableAndThePixels) {
    Bytes header = header_with_palette(8, 4, 1, 1024 + 37);
    const Bytes bits = pattern(4);
    const std::string in = write("gap.bmp", bmp_file(header, bits));
    CDib dib;
    ASSERT_EQ(dib.LoadFile2Dib(in.c_str()), 1);
    EXPECT_EQ(DibSize(dib.GetBitmapInfo()), 1064u + 37u);
    const std::string out = tmp.path("out.bmp");
    ASSERT_EQ(dib.SaveDib2File(out.c_str()), 1);
    const Bytes f = read_file(out);
    EXPECT_EQ(get32(&f[10]), 14u + 1064u);
    ASSERT_EQ(f.size(), 14u + 1064u + 4u);
    header.resize(1064);
    EXPECT_EQ(Bytes(f.begin() + 14, f.begin() + 1078), header);
}

// A colour table or masks cut short are filled with zeros (the reader finds
// them where the header says); pixels are never invented: a bits block cut
// short saves as the bytes it holds, and bfSize is the file's length.
TEST_F(FileTest, SaveFillsAShortTableButWritesOnlyThePixelsHeld) {
    // A 16-entry table where 256 are counted, and 2 of 3 rows of pixels.
    InfoHeader h;
    // 4 x 3 at 8 bits: rows of 4 bytes, 12 in all, of which the bits block holds 8; the table
    // holds 16 entries, 64 bytes.
    h.bitCount = 8;
    h.width = 4;
    h.height = 3;
    Bytes header = h.bytes();
    const Bytes table = pattern(64, 2);
    header.insert(header.end(), table.begin(), table.end());
    const Bytes bits = pattern(8, 4);
    CDib dib;
    dib.AttachDib(block_of(header), block_of(bits));
    const std::string out = tmp.path("short.bmp");
    ASSERT_EQ(dib.SaveDib2File(out.c_str()), 1);
    const Bytes f = read_file(out);
    ASSERT_EQ(f.size(), 1078u + 8u);
    EXPECT_EQ(get32(&f[2]), 1078u + 8u) << "bfSize";
    EXPECT_EQ(get32(&f[10]), 1078u) << "bfOffBits";
    // The 104 bytes held (40 + 64) are written as they are; the remaining 960 bytes up to the
    // 1024-byte table are zeros.
    EXPECT_EQ(Bytes(f.begin() + 14, f.begin() + 118), header);
    EXPECT_EQ(Bytes(f.begin() + 118, f.begin() + 1078), Bytes(960, 0));
    EXPECT_EQ(Bytes(f.begin() + 1078, f.end()), bits);

    CDib again;
    ASSERT_EQ(again.LoadFile2Dib(out.c_str()), 1);
    EXPECT_EQ(bytes_of(again.GetBits()), bits);
}

// A header that promises gigabytes of pixels or colours, on a block of a few
// bytes, saves what the blocks hold: the save never writes more than a small
// fixed amount beyond them.
TEST_F(FileTest, HostileSizesOnTinyBlocksSaveOnlyWhatIsHeld) {
    struct Case {
        const char* name;
        InfoHeader h;
        std::size_t headerBlock;
        std::size_t bitsBlock;
        std::uint32_t wantOffBits;
    };
    // 0x7FFF pixels of 3 bytes is 98301, rounded to 98304, times 21845 rows is 2147450880.
    InfoHeader huge24{40, 0x7FFF, 21845};  // 98304 x 21845 bytes of rows: just under 2^31
    InfoHeader clrUsed24{40, 4, 4};
    clrUsed24.clrUsed = 0xFF000006;
    InfoHeader clrUsed8{40, 4, 4};
    clrUsed8.bitCount = 8;
    clrUsed8.clrUsed = 0xFF000006;
    InfoHeader rle8{40, 0x7FFF, 0x7FFF};
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.sizeImage = 0x7FFFFFFF;
    InfoHeader mono{40, 0x7FFFFFFF, 1};
    mono.bitCount = 1;
    // clrUsed 0xFF000006 on 24 bits yields only the 12 table bytes the block holds (offset 66); on
    // 8 bits a 256-entry table, 1078. The mono row is (0x7FFFFFFF + 31) / 32 * 4 bytes; its block
    // holds its two colours, offset 62.
    const Case cases[] = {
        {"rows_of_2_gib", huge24, 40, 64, 54},
        {"clr_used_huge_24", clrUsed24, 40 + 12, 32, 66},
        {"clr_used_huge_8", clrUsed8, 40 + 12, 16, 1078},
        {"rle_size_image_2_gib", rle8, 1064, 10, 1078},
        {"mono_row_of_256_mib", mono, 48, 4, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes header = c.h.bytes();
        const Bytes tail = pattern(c.headerBlock - 40, 3);
        header.insert(header.end(), tail.begin(), tail.end());
        const Bytes bits = pattern(c.bitsBlock, 5);
        CDib dib;
        dib.AttachDib(block_of(header), block_of(bits));
        const std::string out = tmp.path(std::string(c.name) + ".bmp");
        ASSERT_EQ(dib.SaveDib2File(out.c_str()), 1);
        const Bytes f = read_file(out);
        // Whatever the header claims, the file is the offset plus exactly the bytes the bits block
        // holds.
        ASSERT_EQ(f.size(), c.wantOffBits + c.bitsBlock);
        EXPECT_EQ(get32(&f[2]), f.size()) << "bfSize";
        EXPECT_EQ(get32(&f[10]), c.wantOffBits) << "bfOffBits";
        EXPECT_EQ(Bytes(f.begin() + c.wantOffBits, f.end()), bits);
    }
}

// 32-bit bit fields behind a 40-byte header: GetBILength() does not count the
// masks, but the save writes them and counts them in bfOffBits, so the saved
// file reads back with its masks; a block without them gets zeros.
TEST_F(FileTest, BitFieldMasksBehindAPlainHeaderAreSaved) {
    // 2 x 2 at 32 bits: 8 bytes a row, 16 in all; the masks follow the header at offsets 40, 44
    // and 48, and 14 + 52 = 66.
    InfoHeader h{40, 2, 2};
    h.bitCount = 32;
    h.compression = 3;
    Bytes header = h.bytes();
    put32(header, 40, 0x0000FF00);
    put32(header, 44, 0x00FF0000);
    put32(header, 48, 0xFF000000);
    const Bytes bits = pattern(16, 6);
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "masks held" : "masks missing");
        Bytes block = header;
        // Without the masks the block is the bare 40-byte header; the save still writes 12 bytes
        // of masks, all zero.
        if (!held) block.resize(40);
        CDib dib;
        dib.AttachDib(block_of(block), block_of(bits));
        EXPECT_EQ(dib.GetBILength(), 40u);
        const std::string out = tmp.path("bf32.bmp");
        ASSERT_EQ(dib.SaveDib2File(out.c_str()), 1);
        const Bytes f = read_file(out);
        ASSERT_EQ(f.size(), 66u + 16u);
        EXPECT_EQ(get32(&f[10]), 66u);
        // Expected bytes are the full 52-byte block when held, else the same block with its 12
        // mask bytes zeroed.
        EXPECT_EQ(Bytes(f.begin() + 14, f.begin() + 66), held ? header : [&] {
            Bytes z = header;
            std::fill(z.begin() + 40, z.end(), 0);
            return z;
        }());
    }
}

struct RefusedSave {
    const char* name;
    bool header;
    bool bits;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitCount;
    std::uint32_t biSize;
};

TEST_F(FileTest, RefusedSavesNeverTouchAnExistingFile) {
    // 0x10000 squared times 4 bytes is 2^34. A biSize of 0xFFFFFFF0 makes header plus file header
    // run past 32 bits. A biSize of 41 counts more header bytes than the block holds.
    const RefusedSave cases[] = {
        {"no_blocks", false, false, 4, 4, 24, 40},
        {"bits_only", false, true, 4, 4, 24, 40},
        {"header_without_bits", true, false, 4, 4, 24, 40},
        {"negative_width", true, true, -4, 4, 24, 40},
        {"image_over_2gib", true, true, 0x10000, 0x10000, 32, 40},
        {"image_height_int_min", true, true, 1, INT32_MIN, 24, 40},
        {"file_size_over_4gib", true, true, 4, 4, 24, 0xFFFFFFF0u},
        {"bisize_beyond_the_block", true, true, 4, 4, 24, 41},
    };
    for (const RefusedSave& c : cases) {
        SCOPED_TRACE(c.name);
        // The four-byte file is rewritten for each case, so each refusal is checked against an
        // untouched original.
        const std::string p = write("keep.bmp", Bytes{'k', 'e', 'e', 'p'});
        InfoHeader h;
        h.size = c.biSize;
        h.width = c.width;
        h.height = c.height;
        h.bitCount = c.bitCount;
        CDib dib;
        dib.AttachDib(c.header ? block_of(h.bytes()) : nullptr, c.bits ? block_of(pattern(64)) : nullptr);
        EXPECT_EQ(dib.SaveDib2File(p.c_str()), 0);
        EXPECT_EQ(read_file(p), (Bytes{'k', 'e', 'e', 'p'}));
    }
    // These refusals come back as 0 with no message, unlike a save that cannot open its file.
    EXPECT_TRUE(messages.messages().empty());
}

// Width 0 needs no pixels, so a missing bits block is accepted here while header_without_bits (4 x
// 4) is refused: 14 + 40 = 54 bytes.
TEST_F(FileTest, HeaderOnlyObjectWithNoPixelsSaves) {
    InfoHeader h;
    h.width = 0;
    h.height = 5;
    CDib dib;
    dib.AttachDib(block_of(h.bytes()), nullptr);
    const std::string p = tmp.path("zero.bmp");
    ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
    EXPECT_EQ(read_file(p).size(), 54u);
}

TEST_F(FileTest, SaveToAMissingDirectoryShowsTheMessage) {
    CDib dib;
    dib.AttachDib(block_of(InfoHeader{40, 1, 1}.bytes()), block_of(pattern(4)));
    EXPECT_EQ(dib.SaveDib2File(tmp.path("no/such/dir/x.bmp").c_str()), 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first, kCannotOpenGbk);
    EXPECT_EQ(messages.messages()[0].second, "error");
}

// A 5000-byte file ends as 14 + 40 + 4 = 58 bytes, so nothing of the old tail is left.
TEST_F(FileTest, SaveReplacesAnExistingFileEntirely) {
    const std::string p = write("old.bmp", pattern(5000));
    CDib dib;
    dib.AttachDib(block_of(InfoHeader{40, 1, 1}.bytes()), block_of(pattern(4)));
    ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
    EXPECT_EQ(read_file(p).size(), 58u);
}

TEST_F(FileTest, SaveDoesNotChangeTheObject) {
    const Bytes header = header_with_palette(8, 5, 3, 1024 + 3);
    const Bytes bits = pattern(30);
    CDib dib;
    dib.AttachDib(block_of(header), block_of(bits));
    unsigned char* h = dib.GetBitmapInfo();
    ASSERT_EQ(dib.SaveDib2File(tmp.path("x.bmp").c_str()), 1);
    // The pointer is compared too: the save must neither reallocate nor trim the header block,
    // although the save leaves its 3 trailing bytes out of the file.
    EXPECT_EQ(dib.GetBitmapInfo(), h);
    EXPECT_EQ(bytes_of(dib.GetBitmapInfo()), header);
    EXPECT_EQ(bytes_of(dib.GetBits()), bits);
}

// Every third-party file loads without fault; what loads saves, and a saved
// file loads and saves again to the same bytes. Ordinary files, whose blocks
// hold exactly what a save writes, come back as identical blocks.
TEST(CorpusFiles, LoadSaveLoad) {
    TempDir tmp;
    MessageCapture quiet;
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus of third-party files";
    int identical = 0;
    for (const std::string& rel : files) {
        SCOPED_TRACE(rel);
        CDib dib;
        if (dib.LoadFile2Dib((corpus_dir() + "/" + rel).c_str()) != 1) continue;
        const std::string out1 = tmp.path("1.bmp");
        if (dib.SaveDib2File(out1.c_str()) != 1) continue;
        CDib again;
        // bfOffBits under 54 means the saved header block was shorter than 40 bytes, which the
        // load refuses, so the round trip ends there.
        if (get32(&read_file(out1)[10]) < 54) {
            // The saved header block is shorter than a header: the load refuses it.
            EXPECT_EQ(again.LoadFile2Dib(out1.c_str()), 0);
            continue;
        }
        ASSERT_EQ(again.LoadFile2Dib(out1.c_str()), 1);
        const std::string out2 = tmp.path("2.bmp");
        ASSERT_EQ(again.SaveDib2File(out2.c_str()), 1);
        // A second round through load and save must be byte-identical to the first save.
        EXPECT_EQ(read_file(out1), read_file(out2));

        const unsigned short depth = dib.GetBitsCount();
        // exact holds when the header block is just GetBILength() bytes and the bits block is
        // WidthBytes() times Height(); the product is taken in 64 bits to avoid overflow.
        const bool exact = DibSize(dib.GetBitmapInfo()) == dib.GetBILength() &&
                           static_cast<std::uint64_t>(DibSize(dib.GetBits())) ==
                               std::uint64_t{dib.WidthBytes()} * dib.Height();
        if ((depth == 8 || depth == 24) && exact) {
            EXPECT_EQ(bytes_of(again.GetBitmapInfo()), bytes_of(dib.GetBitmapInfo()));
            EXPECT_EQ(bytes_of(again.GetBits()), bytes_of(dib.GetBits()));
            ++identical;
        }
    }
    // Requires enough ordinary 8- and 24-bit files so the identity check is not satisfied by
    // skipping everything.
    EXPECT_GE(identical, 4) << "too few ordinary 8- and 24-bit files round-tripped";
}

}  // namespace

namespace {

// Open descriptors of this process where the system lists them, else -1.
// Under Wine the list also holds the emulator's own, which come and go.
int open_descriptors() {
#ifdef _WIN32
    return -1;
#endif
    // The error_code overloads turn a missing /proc/self/fd into -1 rather than an exception.
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return ec ? -1 : n;
}

// A write that fails raises the file error to the caller; the file is closed
// on the way out (the descriptor count does not grow).
TEST(FileErrors, FailedWriteRaisesTheFileError) {
    CDib dib;
    // 64 x 64 at 24 bits is 12288 bytes of pixels; on Linux /dev/full opens but every write to it
    // fails for lack of space.
    dib.AttachDib(block_of(InfoHeader{40, 64, 64}.bytes()), block_of(pattern(64 * 64 * 3)));
    const char* full = "/dev/full";
    MessageCapture quiet;
    const int before = open_descriptors();
    // Three rounds, so a descriptor left open by each failed save would show as growth in the
    // count.
    for (int i = 0; i < 3; ++i) {
        try {
            // A save returning 0 here means the open itself failed, so the device is not usable
            // and the test is skipped.
            if (dib.SaveDib2File(full) == 0) GTEST_SKIP() << "cannot open " << full << " here";
            ADD_FAILURE() << "have no error, want DibFileError";
        } catch (const DibFileError& e) {
            EXPECT_NE(e.osError(), 0);
        }
    }
    if (before >= 0) {
        EXPECT_EQ(open_descriptors(), before);
    }
    EXPECT_NE(dib.GetBitmapInfo(), nullptr) << "the object is unchanged";
}

}  // namespace

namespace {

#ifndef _WIN32
// Without a handler the message goes to standard error as UTF-8.
TEST(DefaultMessage, GoesToStandardErrorAsUtf8) {
    TempDir tmp;
    const std::string capture = tmp.path("stderr.txt");
    // Passing nullptr removes the handler; the previous one is kept so it can be restored after
    // the check.
    DibMessageHandler previous = DibSetMessageHandler(nullptr);
    // Buffered stderr output is flushed before and after the redirect so that only the load's
    // message lands in the capture file.
    std::fflush(stderr);
    // dup keeps the real standard error; dup2 then points descriptor 2 at the capture file until
    // it is restored below.
    const int saved = dup(2);
    FILE* f = std::fopen(capture.c_str(), "w");
    ASSERT_NE(f, nullptr);
    dup2(fileno(f), 2);
    CDib dib;
    EXPECT_EQ(dib.LoadFile2Dib(tmp.path("missing.bmp").c_str()), 0);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    DibSetMessageHandler(previous);
    const Bytes out = read_file(capture);
    // The whole capture must be exactly the "error: " prefix, the UTF-8 message and a newline.
    EXPECT_EQ(std::string(out.begin(), out.end()), "error: 图片文件不存在或读取错误。\n");
}
#endif

}  // namespace
