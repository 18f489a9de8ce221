#pragma once
// The codec object the plug-in publishes, and the checks behind its slots.
#include <cstddef>
#include <cstdint>

#include "bmp_refusal.h"
#include "host_abi.h"

namespace bmpdec {

// True when the text after the last '.' (position 0 never counts) is ".bmp",
// ignoring ASCII case; a name without such a '.' is compared whole.
bool has_bmp_extension(const char* name);

// Why a call is refused: one of the toolkit's named reasons (bmp_refusal.h).
using CallFault = bmp::Refusal;

class BmpCodec final : public _ICodec {
public:
    BmpCodec(const BmpCodec&) = delete;
    BmpCodec& operator=(const BmpCodec&) = delete;
    BmpCodec();
    ~BmpCodec() = default;

    void* BMPK_CALL DeletingDestructor(unsigned flags) override;
    int BMPK_CALL Reserved1(std::uint32_t) override { return 0; }
    int BMPK_CALL Reserved2() override { return 0; }
    int BMPK_CALL Reserved3() override { return 0; }
    int BMPK_CALL GetImageInfo(int version, const char* name, ImageInfo* info) override;
    int BMPK_CALL DecodeImage(int version, HostImage* target, const char* name,
                              const DecodeRequest* request) override;
    int BMPK_CALL SupportsFormat(unsigned flags) override { return (flags & kSupportedFormatFlags) ? 1 : 0; }
};

// Ends the object, as the exit list and slot 0 do, and puts back the table
// pointer it was made with, so that a host that calls it afterwards still
// reaches the same slots.
void end_codec_object(BmpCodec* codec);

// The one instance, in static storage; null until constructed.
BmpCodec* codec_instance();
BmpCodec* construct_codec();

}  // namespace bmpdec
