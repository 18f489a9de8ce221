// What the platform compiler's C++ ABI asks of the library beyond CDib's
// operations: the file error as a class of its own, CDib's allocation in the
// library's heap, and out-of-memory as the platform's std::bad_alloc.
#include <cstdlib>
#include <cstring>

#include "cxx_support.h"
#include "framework.h"

namespace {

// The text is the library's own copy, so the error outlives the buffer it was
// made from; without memory it points at a fixed text instead.
char* copy_text(const char* text, bool& owned) {
    static char fallback[] = "file error";
    owned = false;
    if (!text) return fallback;
    const std::size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (!copy) return fallback;
    std::memcpy(copy, text, length);
    owned = true;
    return copy;
}

}  // namespace

DibFileError::DibFileError(const char* what, int osError) : m_osError(osError) {
    m_text.what = copy_text(what, m_text.owned);
}

DibFileError::DibFileError(const DibFileError& other) : m_osError(other.m_osError) {
    m_text.what = copy_text(other.m_text.what, m_text.owned);
}

DibFileError& DibFileError::operator=(const DibFileError& other) {
    if (this == &other) return *this;
    bool owned = false;
    char* text = copy_text(other.m_text.what, owned);
    if (m_text.owned) std::free(m_text.what);
    m_text = {text, owned};
    m_osError = other.m_osError;
    return *this;
}

DibFileError::~DibFileError() {
    if (m_text.owned) std::free(m_text.what);
}

const char* DibFileError::what() const { return m_text.what; }

// The caller reads osError at the place the platform's exception classes leave for it.
static_assert(sizeof(DibFileError) == 4 * sizeof(void*), "table, text, ownership, error code");

// ---------------------------------------------------------------------------
// `new CDib` in a caller lands here, and `delete p` reaches the matching
// operator delete through the class table's deleting destructor, which the
// library emits: both sides of an object's life use the library's heap.
void* CDib::operator new(size_t bytes) { return ::operator new(bytes); }
void CDib::operator delete(void* object) { ::operator delete(object); }
void* CDib::operator new[](size_t bytes) { return ::operator new[](bytes); }
void CDib::operator delete[](void* objects) { ::operator delete[](objects); }

namespace dibfw {

void throw_out_of_memory() { bmpk_rt::throw_bad_alloc(); }

}  // namespace dibfw
