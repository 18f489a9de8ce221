#pragma once
// The parts of the public interface that follow the caller's C++ ABI: the
// platform compiler's (it defines _MSC_VER) or GCC's. The one place the
// public headers choose between them.
#if defined(_MSC_VER)
#include "msvc_DibCxx.h"
#else
#include "gnu_DibCxx.h"
#endif
