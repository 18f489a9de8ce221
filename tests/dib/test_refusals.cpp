// The named reasons: CDib refuses exactly when its check names a reason, and
// the reason a tool gets is the one that made CDib refuse.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bmp_refusal.h"
#include "dib_test_util.h"

namespace {

using bmp::Refusal;
using testing_support::block_of;
using testing_support::Bytes;
using testing_support::InfoHeader;

// Pairs a block with the length DibSize reports for it, so the bmp checks read exactly the bytes
// the CDib holds.
bmp::ByteView view_of(const unsigned char* block) { return {block, DibSize(block)}; }

// A test image: its header fields, the length of the block the header is written into, and the
// length of its bits block.
struct Picture {
    InfoHeader header;
    std::size_t headerBytes = 40;  // of the header block; masks and table are zeros
    // Zero means make attaches no bits block at all.
    std::size_t bitsBytes = 0;
};

// The header is cut or zero-padded to headerBytes, so a header claiming 12 bytes can still sit in
// a 40-byte block. Blocks of 1064 (40 + 256 × 4 table bytes), 104 (40 + 16 × 4) and 52 (40 + 12
// mask bytes) fit 8-bit, 4-bit and bit-field headers.
CDib make(const Picture& p) {
    Bytes h = p.header.bytes();
    h.resize(p.headerBytes);
    CDib dib;
    dib.AttachDib(block_of(h), p.bitsBytes ? block_of(Bytes(p.bitsBytes)) : nullptr);
    return dib;
}

// The size field is set after info_header_of, so a case can claim a header length, such as 12 or
// 124, that differs from its block.
InfoHeader info(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression = 0,
                std::uint32_t size = 40) {
    InfoHeader i = testing_support::info_header_of(w, h, bits, compression);
    i.size = size;
    return i;
}

struct CropCase {
    const char* name;
    Picture picture;
    RECT rect;
    Refusal want;
};

// Each case must get its expected reason from check_crop, and CreateSubDib must return 1 exactly
// when that reason is None. For 4×3 at 24 bits a row is 12 bytes, a multiple of 4, so 36 bytes
// hold every row; 35 is one byte short. In Huge a row of 0x7FFFFFFF × 4 bytes can never fit in 16.
TEST(Refusals, CropRefusesExactlyForItsReason) {
    const CropCase cases[] = {
        {"Whole", {info(4, 3, 24), 40, 36}, {0, 0, 4, 3}, Refusal::None},
        {"Clipped", {info(4, 3, 24), 40, 36}, {2, 1, 10, 10}, Refusal::None},
        {"EmptyRect", {info(4, 3, 24), 40, 36}, {2, 0, 2, 3}, Refusal::RectEmpty},
        {"NoPixels", {info(0, 3, 24), 40, 36}, {0, 0, 1, 1}, Refusal::PictureEmpty},
        {"Outside", {info(4, 3, 24), 40, 36}, {4, 0, 8, 3}, Refusal::RectOutside},
        {"CoreSizedHeader", {info(4, 3, 24, 0, 12), 40, 36}, {0, 0, 1, 1}, Refusal::HeaderTooShort},
        {"NoBits", {info(4, 3, 24), 40, 0}, {0, 0, 1, 1}, Refusal::NoPicture},
        {"RunLength", {info(4, 3, 8, 1), 1064, 36}, {0, 0, 1, 1}, Refusal::Compressed},
        {"FourBits", {info(4, 3, 4), 104, 36}, {0, 0, 1, 1}, Refusal::SubBytePixels},
        {"ShortBits", {info(4, 3, 24), 40, 35}, {0, 0, 1, 1}, Refusal::RowsMissing},
        {"Huge", {info(0x7FFFFFFF, 1, 32), 40, 16}, {0, 0, 0x7FFFFFFF, 1}, Refusal::RowsMissing},
    };
    for (const CropCase& c : cases) {
        CDib dib = make(c.picture);
        // Filled in by the check; only the returned reason is compared here.
        bmp::Rect32 cut{};
        const Refusal why = bmp::check_crop(view_of(dib.GetBitmapInfo()), view_of(dib.GetBits()),
                                            {c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}, cut);
        EXPECT_EQ(why, c.want) << c.name;
        CDib out;
        // A fresh object, so the result depends only on the source picture and the rectangle.
        EXPECT_EQ(dib.CreateSubDib(&out, c.rect), why == Refusal::None ? 1 : 0) << c.name;
    }
}

struct To24Case {
    const char* name;
    Picture picture;
    Refusal want;
};

// For 3×2 at 16 bits a row is 6 bytes padded to 8, so 16 bytes hold both rows and 15 do not.
// HugeWidth needs 0x40000000 × 2 bytes for each row.
TEST(Refusals, To24RefusesExactlyForItsReason) {
    const To24Case cases[] = {
        {"Ordinary", {info(3, 2, 16, 3), 52, 16}, Refusal::None},
        {"TopDown", {info(3, -2, 16, 3), 52, 16}, Refusal::None},
        {"NoBits", {info(3, 2, 16, 3), 52, 0}, Refusal::NoPicture},
        {"TwentyFour", {info(3, 2, 24), 40, 24}, Refusal::NotSixteenBit},
        {"PlainSixteen", {info(3, 2, 16), 40, 16}, Refusal::NoBitFields},
        {"NegativeWidth", {info(-3, 2, 16, 3), 52, 16}, Refusal::NegativeWidth},
        {"ShortBits", {info(3, 2, 16, 3), 52, 15}, Refusal::RowsMissing},
        {"HugeWidth", {info(0x40000000, 2, 16, 3), 52, 16}, Refusal::RowsMissing},
    };
    for (const To24Case& c : cases) {
        CDib dib = make(c.picture);
        const Refusal why = bmp::check_to24(view_of(dib.GetBitmapInfo()), view_of(dib.GetBits()));
        EXPECT_EQ(why, c.want) << c.name;
        CDib out;
        EXPECT_EQ(dib.Convert16To24(&out), why == Refusal::None ? 1 : 0) << c.name;
    }
}

struct SaveCase {
    const char* name;
    Picture picture;
    // When false, the bits block is attached behind a null header.
    bool header;  // false: no header block at all
    Refusal want;
};

// A refused save creates no file; an accepted one writes what the plan says.
TEST(Refusals, SaveRefusesExactlyForItsReason) {
    // RowsCutShort is accepted even though its bits block holds only 20 of 36 bytes; its file
    // length is checked against the plan instead. ImageOver2GiB needs 0x30000 bytes a row times
    // 0x10000 rows, that is 3 × 2^32 bytes.
    const SaveCase cases[] = {
        {"Ordinary", {info(4, 3, 24), 40, 36}, true, Refusal::None},
        {"RowsCutShort", {info(4, 3, 24), 40, 20}, true, Refusal::None},
        {"NoPixelsNoBits", {info(0, 3, 24), 40, 0}, true, Refusal::None},
        {"NoHeader", {info(4, 3, 24), 40, 36}, false, Refusal::NoHeader},
        {"BiSizePastBlock", {info(4, 3, 24, 0, 124), 40, 36}, true, Refusal::HeaderPastBlock},
        {"NegativeImage", {info(-4, 3, 24), 40, 36}, true, Refusal::ImageSizeInvalid},
        {"ImageOver2GiB", {info(0x10000, 0x10000, 24), 40, 36}, true, Refusal::ImageSizeInvalid},
        {"PixelsWithoutBits", {info(4, 3, 24), 40, 0}, true, Refusal::NoBits},
    };
    testing_support::TempDir dir;
    for (const SaveCase& c : cases) {
        CDib dib;
        if (c.header)
            dib = make(c.picture);
        else
            dib.AttachDib(nullptr, block_of(Bytes(c.picture.bitsBytes)));
        bmp::SavePlan plan;
        const Refusal why = bmp::check_save(view_of(dib.GetBitmapInfo()), view_of(dib.GetBits()), plan);
        EXPECT_EQ(why, c.want) << c.name;
        // Each case writes its own file name, so a file left by an earlier case cannot answer for
        // a refused one.
        const std::string path = dir.path(std::string(c.name) + ".bmp");
        testing_support::MessageCapture quiet;
        EXPECT_EQ(dib.SaveDib2File(path.c_str()), why == Refusal::None ? 1 : 0) << c.name;
        EXPECT_EQ(testing_support::file_exists(path), why == Refusal::None) << c.name;
        if (why == Refusal::None)
            EXPECT_EQ(testing_support::read_file(path).size(), 14u + plan.headerLength + plan.bitsWritten) << c.name;
    }
}

TEST(Refusals, FileHeadNamesWhyALoadFails) {
    const Bytes header = info(2, 2, 24).bytes();
    const Bytes good = testing_support::bmp_file(header, Bytes(16));
    // Takes the first 14 bytes, or the whole file when it is shorter, so the two-byte file gives a
    // two-byte view.
    const auto head = [](const Bytes& f) { return bmp::ByteView{f.data(), f.size() < 14 ? f.size() : 14}; };
    EXPECT_EQ(bmp::check_file_head(head(good), good.size()), Refusal::None);
    EXPECT_EQ(bmp::check_file_head(head(Bytes{'B', 'M'}), 2), Refusal::NotBitmap);
    Bytes wrongBytes = good;
    wrongBytes[0] = 'M';
    const Bytes wrong = wrongBytes;
    EXPECT_EQ(bmp::check_file_head(head(wrong), wrong.size()), Refusal::NotBitmap);
    // The header ends at 14 + 40 = 54, so offset 53 points into it. Offset 200 lies past the
    // 70-byte file (54 + 16).
    const Bytes inHeader = testing_support::bmp_file(header, Bytes(16), 53);
    EXPECT_EQ(bmp::check_file_head(head(inHeader), inHeader.size()), Refusal::OffsetInHeader);
    const Bytes pastEnd = testing_support::bmp_file(header, Bytes(16), 200);
    EXPECT_EQ(bmp::check_file_head(head(pastEnd), pastEnd.size()), Refusal::OffsetPastEnd);
    // Only the stated file size changes: 54 + 2^32 leaves more than 2^32 bytes for the bits.
    EXPECT_EQ(bmp::check_file_head(head(good), 54 + (std::uint64_t{1} << 32)), Refusal::BitsTooLarge);

    // A load that fails through them leaves the object empty.
    testing_support::TempDir dir;
    // Every failing file is written to the same path in turn, and each load must return 0 with no
    // header left behind.
    for (const Bytes* f : {&wrong, &inHeader, &pastEnd}) {
        const std::string path = dir.path("x.bmp");
        ASSERT_TRUE(testing_support::write_file(path, *f));
        testing_support::MessageCapture quiet;
        CDib dib;
        EXPECT_EQ(dib.LoadFile2Dib(path.c_str()), 0);
        EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
    }
}

TEST(Refusals, UserMessagesAreTheGbkTextsAndNameTheirReason) {
    EXPECT_EQ(bmp::user_message(Refusal::CannotOpen), testing_support::kCannotOpenGbk);
    EXPECT_EQ(bmp::user_message(Refusal::NotBitmap), testing_support::kNotBitmapGbk);
    // No user text is defined for RowsMissing, so a null pointer comes back.
    EXPECT_EQ(bmp::user_message(Refusal::RowsMissing), nullptr);
    EXPECT_EQ(bmp::message_reason(testing_support::kCannotOpenGbk.c_str()), Refusal::CannotOpen);
    EXPECT_EQ(bmp::message_reason(testing_support::kNotBitmapGbk.c_str()), Refusal::NotBitmap);
    // Any text that is not one of the known messages, and a null pointer, both map back to None.
    EXPECT_EQ(bmp::message_reason("something else"), Refusal::None);
    EXPECT_EQ(bmp::message_reason(nullptr), Refusal::None);
}

TEST(Refusals, EveryReasonHasATextOfItsOwn) {
    std::set<std::string> seen;
    // Every value from 0 up to RowsPastFile must have a non-empty text. A failed set insertion
    // shows that two reasons share the same text.
    for (int r = 0; r <= static_cast<int>(Refusal::RowsPastFile); ++r) {
        const std::string text = bmp::refusal_text(static_cast<Refusal>(r));
        EXPECT_FALSE(text.empty()) << r;
        EXPECT_TRUE(seen.insert(text).second) << "shared text: " << text;
    }
}

}  // namespace
