// The file error and out-of-memory exceptions of GCC's C++ ABI.
#include <new>

#include "framework.h"

DibFileError::DibFileError(const char* what, int osError) : std::runtime_error(what), m_osError(osError) {}
DibFileError::~DibFileError() = default;

namespace dibfw {

void throw_out_of_memory() { throw std::bad_alloc(); }

}  // namespace dibfw
