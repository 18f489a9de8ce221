// The Windows plug-in driven through its slots by a hand-made call sequence
// (win32_thiscall.S), so that what is tested is the binary contract and not
// g++'s own way of calling members.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_fixture.h"
#include "table_swap.h"

extern "C" std::uint32_t msvc_thiscall(void* self, unsigned slot, const std::uint32_t* args, unsigned count,
                                       std::int32_t* stackLeft);

using namespace decoder_test;

namespace {

std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

class Slots : public PluginTest {
protected:
    std::uint32_t call(CodecSlot slot, std::initializer_list<std::uint32_t> args) {
        std::int32_t left = -1;
        const std::uint32_t rc =
            msvc_thiscall(codec, static_cast<unsigned>(slot), args.begin(), static_cast<unsigned>(args.size()), &left);
        EXPECT_EQ(left, 0) << "slot " << static_cast<unsigned>(slot) << " left bytes on the stack";
        return rc;
    }
};

TEST_F(Slots, FixedSlotsAnswerThroughTheTable) {
    EXPECT_EQ(call(CodecSlot::Reserved1, {12345}), 0u);
    EXPECT_EQ(call(CodecSlot::Reserved2, {}), 0u);
    EXPECT_EQ(call(CodecSlot::Reserved3, {}), 0u);
    EXPECT_EQ(call(CodecSlot::SupportsFormat, {0x40}), 1u);
    EXPECT_EQ(call(CodecSlot::SupportsFormat, {0x100000}), 1u);
    EXPECT_EQ(call(CodecSlot::SupportsFormat, {0x10}), 0u);
}

TEST_F(Slots, ImageInfoAndDecodeThroughTheTable) {
    serve("s.bmp", make_bmp(6, 5, 24));
    ImageInfo info{};
    EXPECT_EQ(call(CodecSlot::GetImageInfo, {1, word("s.bmp"), word(&info)}), 0u);
    EXPECT_EQ(info.kind, KIND_IMAGE);
    EXPECT_EQ(info.width, 6);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.bitCount, 24u);
    EXPECT_EQ(call(CodecSlot::GetImageInfo, {2, word("s.bmp"), word(&info)}), static_cast<std::uint32_t>(-1));

    refhost::Surface s(6, 5, SURFACE_ARGB32);
    DecodeRequest req{};
    EXPECT_EQ(call(CodecSlot::DecodeImage, {1, word(s.image()), word("s.bmp"), word(&req)}), 0u);
    const Bytes file = make_bmp(6, 5, 24);
    const ModelResult want = model_decode(file, file.size(), {6, 5, 24, SURFACE_ARGB32}, Bytes(120, 0), req);
    EXPECT_EQ(std::memcmp(s.bits(), want.surface.data(), 120), 0);
    host.fail(refhost::Op::Lock, 7);
    EXPECT_EQ(call(CodecSlot::DecodeImage, {1, word(s.image()), word("s.bmp"), word(&req)}), 7u);
}

// Through a copy of the table, so that putting the real one back shows.
TEST_F(Slots, SlotZeroReturnsTheObjectAndPutsItsTableBack) {
    for (std::uint32_t flags : {0u, 1u}) {
        SwappedTable swapped(codec);
        EXPECT_EQ(call(CodecSlot::DeletingDestructor, {flags}), word(codec)) << "flags " << flags;
        EXPECT_EQ(swapped.current(), swapped.real()) << "flags " << flags;
    }
    EXPECT_EQ(call(CodecSlot::SupportsFormat, {0x40}), 1u);
    EXPECT_EQ(host.count(refhost::Op::Free), 0);
}

}  // namespace
