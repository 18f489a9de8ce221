#pragma once
// The decoder plug-in, driven through the reference host: found beside the
// program, asked for image information, made to decode into a fresh surface
// that goes straight to a file, and its refusals explained from the file.
#include <cstdint>
#include <string>

#include "host.h"

namespace dibtool {

enum class Mode { Argb, Gray };
const char* mode_name(Mode m);

class Decoder {
public:
    // Loads the plug-in from the program's folder, waiting at most waitMs for
    // another program's attach. False, after one plain error line, when it
    // cannot; when `optional`, that line is a warning (-q hides it).
    bool start(std::uint32_t waitMs, bool optional);
    _ICodec* codec() { return m_host.codec(); }

private:
    refhost::Host m_host;
};

struct ImageFacts {
    int code = -1;  // GetImageInfo's result
    ImageInfo info{};
};
ImageFacts image_info(_ICodec* codec, const std::string& path);
// Why GetImageInfo refused the file.
std::string why_no_info(const std::string& path);

// Decodes the file into a surface of the picture's size and writes the
// surface to `out`. Empty on success, else what went wrong.
std::string decode_to_file(_ICodec* codec, const std::string& in, const std::string& out, Mode mode,
                           const ImageInfo& info, const DecodeRequest& req);

// An uncompressed bottom-up 8- or 24-bit file whose rows are all there: one
// the plug-in must decode.
bool ordinary_file(const std::string& path);

}  // namespace dibtool
