#pragma once
// The host contract's platform part: the member calling convention and the
// mapped-view record. The one place the contract chooses a platform, so that
// a host needs this folder alone.
#if defined(_WIN64)
#include "win64_abi_platform.h"
#elif defined(_WIN32)
#include "win32_abi_platform.h"
#else
#include "posix_abi_platform.h"
#endif
