#pragma once
// Pictures in and out of the commands. In: a .bmp file (CDib reads it), a
// PNG file (converted to an 8-bit gray, 24-bit or 32-bit DIB), or "-" for
// standard input (either, told by its first bytes). Out: a .bmp file (CDib's
// save, or the tools' writer for drawn rows), a .png file, or "-" for
// standard output (.bmp; "png:-" for PNG). Each prints its own error line.
#include <string>

#include "Dibdll.h"
#include "bmp_write.h"
#include "header.h"

namespace dibtool {

struct Opened {
    bool png = false;          // converted from PNG
    bool widened = false;      // a 12-byte core header, handed to CDib as a 40-byte one
    HeaderFacts header;        // the header as the file has it
    bool truncated = false;    // fewer bytes of pixels than the header describes
};

// Loads IN into dib. `widenCore`: give CDib a 40-byte header for a core
// header (its operations read fields at the 40-byte header's offsets).
bool open_picture(CDib& dib, const std::string& in, Opened* facts = nullptr, bool widenCore = true);

// Writes what dib holds to OUT; `from` names the input in messages.
bool put_dib(CDib& dib, const std::string& out, const std::string& from);
// Writes drawn rows (32-bit; alpha kept when `alpha`, or 8-bit gray) to OUT.
bool put_rows(const toolio::PictureRows& rows, bool alpha, const std::string& out, const std::string& from);
// The same, the reason returned instead of printed (empty on success).
std::string try_put_rows(const toolio::PictureRows& rows, bool alpha, const std::string& out);
std::string try_put_dib(CDib& dib, const std::string& out);

}  // namespace dibtool
