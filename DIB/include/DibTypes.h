#pragma once
// The records, handles and calls CDib's interface names: the system's own on
// Windows, ours with the same names and layout elsewhere. The one place the
// public headers choose a platform, so that a caller needs this folder alone.
#if defined(_WIN32)
#include "win32_DibTypes.h"
#else
#include "posix_DibTypes.h"
#endif
