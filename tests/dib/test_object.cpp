// The object, its blocks and its accessors.
#include <gtest/gtest.h>

#include "dib_test_util.h"

using namespace testing_support;

namespace {

// Exposes the two fields to check their place in the object.
struct CDibProbe : CDib {
    unsigned char** header_field() { return &m_pBitmapInfo; }
    unsigned char** bits_field() { return &m_pBits; }
};

// Fixes the binary layout: one pointer-sized slot comes first, the header pointer sits at offset
// sizeof(void*) and the bits pointer at twice that, with nothing after them. On a 64-bit build
// that gives offsets 8 and 16 and a size of 24.
TEST(CDibObject, LayoutIsVtableThenTheTwoPointers) {
    CDibProbe probe;
    // The offsets are measured from the CDib base subobject rather than from the probe, so they
    // describe CDib itself.
    auto* base = reinterpret_cast<unsigned char*>(static_cast<CDib*>(&probe));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(probe.header_field()) - base, static_cast<long>(sizeof(void*)));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(probe.bits_field()) - base, static_cast<long>(2 * sizeof(void*)));
    EXPECT_EQ(sizeof(CDib), 3 * sizeof(void*));
}

// A default-constructed object holds no blocks, and every accessor must answer from that empty
// state without reading through a null header.
TEST(CDibObject, NewObjectAnswersZeroOrNull) {
    CDib dib;
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetBitsCount(), 0);
    EXPECT_EQ(dib.Width(), 0u);
    EXPECT_EQ(dib.Height(), 0u);
    EXPECT_EQ(dib.WidthBytes(), 0u);
    EXPECT_EQ(dib.GetBILength(), 0u);
}

// One row of the accessor table: the header fields to set, then the row width and header length
// the accessors must report.
struct AccessorCase {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t clrUsed;
    std::uint32_t wantWidthBytes;
    std::uint32_t wantBILength;
};

class CDibAccessors : public ::testing::TestWithParam<AccessorCase> {};

// Only the listed header fields are set, and the rest keep InfoHeader's defaults. The 4-byte bits
// block is never read here; GetBits only hands it back.
TEST_P(CDibAccessors, ReadTheHeader) {
    const AccessorCase& c = GetParam();
    InfoHeader h;
    h.bitCount = c.bitCount;
    h.compression = c.compression;
    h.width = c.width;
    h.height = c.height;
    h.clrUsed = c.clrUsed;
    CDib dib;
    unsigned char* bits = DibAlloc(4);
    ASSERT_EQ(dib.AttachDib(block_of(h.bytes()), bits), 1);
    EXPECT_EQ(dib.GetBits(), bits);
    EXPECT_EQ(dib.GetBitsCount(), c.bitCount);
    EXPECT_EQ(dib.Width(), static_cast<DWORD>(c.width));
    EXPECT_EQ(dib.Height(), static_cast<DWORD>(c.height));
    // The expected row widths follow width × (bitCount / 8), rounded up to a multiple of 4 in
    // 32-bit unsigned arithmetic. So 10 × 3 = 30 gives 32, and depth 12 gives 5 × 1 = 5, then 8.
    // Depths 1, 2 and 4 have 0 whole bytes per pixel and give 0. Width -5 at 8 bits gives
    // 0xFFFFFFFB, which rounds to 0xFFFFFFFC.
    EXPECT_EQ(dib.WidthBytes(), c.wantWidthBytes);
    // The expected length is 40 bytes plus a colour table sized by depth alone: 2 entries at depth
    // 1 (48), 16 at depth 4 (104), and 256 at depth 8 (1064, even with biClrUsed 2). The 12 mask
    // bytes are added only at 16 bits with compression 3 (52); 32-bit bit fields stay at 40.
    EXPECT_EQ(dib.GetBILength(), c.wantBILength);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CDibAccessors,
    ::testing::Values(AccessorCase{"rgb24_w10", 24, 0, 10, 3, 0, 32, 40},
                      AccessorCase{"pal8_w5_clrused2", 8, 0, 5, 3, 2, 8, 1064},
                      AccessorCase{"rgb16_bitfields", 16, 3, 3, 2, 0, 8, 52},
                      AccessorCase{"rgb16_rgb", 16, 0, 3, 2, 0, 8, 40},
                      AccessorCase{"rgb32_bitfields", 32, 3, 7, 1, 0, 28, 40},
                      AccessorCase{"mono_any_width", 1, 0, 1000, 1, 0, 0, 48},
                      AccessorCase{"nibble_any_width", 4, 0, 999, 1, 0, 0, 104},
                      AccessorCase{"depth12_w5", 12, 0, 5, 1, 0, 8, 40},
                      AccessorCase{"depth2", 2, 0, 9, 1, 0, 0, 40},
                      AccessorCase{"height_minus_one", 24, 0, 1, -1, 0, 4, 40},
                      // 4 x 0x40000000 wraps to 0 in 32 bits, as the row rule computes it.
                      AccessorCase{"width_wraps", 32, 0, 0x40000000, 1, 0, 0, 40},
                      AccessorCase{"negative_width", 8, 0, -5, 1, 0, 0xFFFFFFFCu, 1064}),
    [](const ::testing::TestParamInfo<AccessorCase>& i) { return std::string(i.param.name); });

// The signed biHeight comes back as a DWORD, so -1 reads as the largest 32-bit value.
TEST(CDibObject, HeightMinusOneReadsAsUnsigned) {
    InfoHeader h;
    h.height = -1;
    CDib dib;
    dib.AttachDib(block_of(h.bytes()), nullptr);
    EXPECT_EQ(dib.Height(), 4294967295u);
}

// Cutting the block to 12 bytes keeps width and height inside it, while biBitCount lies past its
// end. The object must then answer 0 for the depth, and so 0 for the row width.
TEST(CDibObject, HeaderBlockShorterThanAHeaderReadsMissingFieldsAsZero) {
    InfoHeader h;
    h.width = 7;
    h.height = 9;
    h.bitCount = 8;
    Bytes shortBlock = h.bytes();
    shortBlock.resize(12);  // biSize, biWidth, biHeight only
    CDib dib;
    dib.AttachDib(block_of(shortBlock), nullptr);
    EXPECT_EQ(dib.Width(), 7u);
    EXPECT_EQ(dib.Height(), 9u);
    EXPECT_EQ(dib.GetBitsCount(), 0);
    EXPECT_EQ(dib.WidthBytes(), 0u);
}

TEST(CDibObject, AttachAndDetachStates) {
    InfoHeader h;
    h.width = 2;
    h.height = 2;
    CDib dib;
    // Attaching two nulls is accepted and leaves the object empty.
    EXPECT_EQ(dib.AttachDib(nullptr, nullptr), 1);
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);

    // Header without bits: the header is read, GetBits is null.
    unsigned char* header = block_of(h.bytes());
    EXPECT_EQ(dib.AttachDib(header, nullptr), 1);
    EXPECT_EQ(dib.GetBitmapInfo(), header);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.Width(), 2u);

    // Bits without header: everything answers as empty, GetBits included.
    unsigned char* bits = DibAlloc(16);
    EXPECT_EQ(dib.AttachDib(nullptr, bits), 1);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.Width(), 0u);
    // Seeded with a non-null dummy to prove that DetachDib writes null rather than leaving the
    // output untouched.
    unsigned char* outHeader = reinterpret_cast<unsigned char*>(1);
    unsigned char* outBits = nullptr;
    // Detaching hands back the bits block even though GetBits hid it. The caller now owns it,
    // hence the DibFree below.
    EXPECT_EQ(dib.DetachDib(&outHeader, &outBits), 1);
    EXPECT_EQ(outHeader, nullptr);
    EXPECT_EQ(outBits, bits);
    DibFree(outBits);

    // Detaching an empty object writes null twice.
    outHeader = reinterpret_cast<unsigned char*>(1);
    outBits = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(dib.DetachDib(&outHeader, &outBits), 1);
    EXPECT_EQ(outHeader, nullptr);
    EXPECT_EQ(outBits, nullptr);
}

// After freeing them, Empty must leave both pointers null, so that a second call finds nothing to
// release.
TEST(CDibObject, EmptyTwiceReleasesOnce) {
    CDib dib;
    dib.AttachDib(DibAlloc(40), DibAlloc(8));
    dib.Empty();
    dib.Empty();  // the sanitizer build would report a double free
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
}

TEST(CDibObject, CopyDuplicatesBothBlocksExactly) {
    InfoHeader h;
    h.width = 3;
    h.height = 2;
    const Bytes header = h.bytes();
    const Bytes bits = pattern(24);
    CDib a;
    a.AttachDib(block_of(header), block_of(bits));

    // Copy construction makes new blocks with the same contents, so the two objects share no
    // pointer.
    CDib b(a);
    EXPECT_NE(b.GetBitmapInfo(), a.GetBitmapInfo());
    EXPECT_NE(b.GetBits(), a.GetBits());
    EXPECT_EQ(bytes_of(b.GetBitmapInfo()), header);
    EXPECT_EQ(bytes_of(b.GetBits()), bits);

    CDib c;
    // c already owns two 100-byte blocks, and assignment must replace them with copies of a's
    // blocks.
    c.AttachDib(DibAlloc(100), DibAlloc(100));
    c = a;
    EXPECT_EQ(bytes_of(c.GetBitmapInfo()), header);
    EXPECT_EQ(bytes_of(c.GetBits()), bits);

    unsigned char* before = a.GetBitmapInfo();
    CDib& self = a;
    // Self-assignment must keep the very same header block rather than free it before copying from
    // it.
    a = self;
    EXPECT_EQ(a.GetBitmapInfo(), before);
    EXPECT_EQ(bytes_of(a.GetBits()), bits);
}

// The bits block is copied even with no header, though GetBits on either object answers null; only
// DetachDib shows it.
TEST(CDibObject, CopyOfBitsOnlyObjectKeepsTheBitsBlock) {
    CDib a;
    a.AttachDib(nullptr, block_of(pattern(8)));
    CDib b(a);
    unsigned char* h = nullptr;
    unsigned char* bits = nullptr;
    b.DetachDib(&h, &bits);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(bytes_of(bits), pattern(8));
    DibFree(bits);
}

// DibSize must report exactly the requested count, zero included, and even a zero request returns
// a non-null block. A null block measures 0, and DibFree accepts null.
TEST(DibAllocator, SizeIsTheRequestedCount) {
    for (DWORD n : {0u, 1u, 3u, 40u, 1078u, 65536u}) {
        unsigned char* b = DibAlloc(n);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(DibSize(b), n);
        DibFree(b);
    }
    EXPECT_EQ(DibSize(nullptr), 0u);
    DibFree(nullptr);
}

// At the top of the 32-bit range the size prefix would carry a 32-bit size_t
// past its top: the block would be a few bytes while DibSize tells ~4 GiB.
// There such sizes are refused; with a 64-bit size_t the block is whole.
TEST(DibAllocator, SizesWhosePrefixWouldWrapAreRefused) {
    if (sizeof(std::size_t) == 4) {
        for (DWORD n : {0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFF1u, 0xFFFFFFF0u}) EXPECT_EQ(DibAlloc(n), nullptr) << n;
        return;
    }
    // With a 64-bit size_t, a size just under the 32-bit top must give a block that DibSize
    // measures at n, with its first and last bytes writable.
    const DWORD n = 0xFFFFFFF0u;
    unsigned char* b = DibAlloc(n);
    if (!b) return;  // the memory is not there: a refusal too
    EXPECT_EQ(DibSize(b), n);
    b[0] = 1;
    b[n - 1] = 2;  // the last byte DibSize promises is the block's own
    DibFree(b);
}

}  // namespace
