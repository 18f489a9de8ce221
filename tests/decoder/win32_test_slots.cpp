// The Windows plug-in driven through its slots the way the platform's own
// compiler calls them (slot_call.h), so that what is tested is the binary
// contract and not g++'s own way of calling members.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_fixture.h"
#include "slot_call.h"
#include "table_swap.h"

using namespace decoder_test;

namespace {

std::uintptr_t word(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

class Slots : public PluginTest {
protected:
    // The full return register: slot 0 returns an address.
    std::uintptr_t call_word(CodecSlot slot, std::initializer_list<std::uintptr_t> args) {
        const SlotResult r = call_slot(codec, static_cast<unsigned>(slot), args);
        EXPECT_TRUE(r.stackBalanced) << "slot " << static_cast<unsigned>(slot) << " left bytes on the stack";
        return r.value;
    }
    // An int result: the low 32 bits.
    std::uint32_t call(CodecSlot slot, std::initializer_list<std::uintptr_t> args) {
        return static_cast<std::uint32_t>(call_word(slot, args));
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
    for (std::uintptr_t flags : {0u, 1u}) {
        SwappedTable swapped(codec);
        EXPECT_EQ(call_word(CodecSlot::DeletingDestructor, {flags}), word(codec)) << "flags " << flags;
        EXPECT_EQ(swapped.current(), swapped.real()) << "flags " << flags;
    }
    EXPECT_EQ(call(CodecSlot::SupportsFormat, {0x40}), 1u);
    EXPECT_EQ(host.count(refhost::Op::Free), 0);
}

}  // namespace
