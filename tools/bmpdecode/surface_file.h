#pragma once
// Writes a host surface as a .bmp file with plain file I/O: an ARGB surface as
// a 32-bit BI_RGB bottom-up file, an 8-bit one as an 8-bit file whose colour
// table is a gray ramp.
#include <string>

#include "host.h"

namespace bmpdecode {

// False, with the reason in *why, when the file could not be written.
bool write_surface(const refhost::Surface& surface, const std::string& path, std::string* why);

}  // namespace bmpdecode
