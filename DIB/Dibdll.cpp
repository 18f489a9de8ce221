// CDib: the object, its two blocks, and the accessors that read its header.
#include "Dibdll.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "DibHeader.h"
#include "framework/framework.h"

namespace {

// A copy of a block, DibSize bytes long; null for null.
unsigned char* duplicate_block(const unsigned char* block) {
    if (!block) return nullptr;
    const DWORD size = DibSize(block);
    unsigned char* copy = DibAlloc(size);
    if (!copy) dibfw::throw_out_of_memory();
    std::memcpy(copy, block, size);
    return copy;
}

}  // namespace

CDib::CDib() : m_pBitmapInfo(nullptr), m_pBits(nullptr) {
    // Callers of either C++ ABI find the two blocks right after the table
    // pointer, header first; derived classes of theirs rely on it.
    static_assert(sizeof(CDib) == 3 * sizeof(void*), "a table pointer and two block pointers");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(CDib, m_pBitmapInfo) == sizeof(void*), "the header block after the table");
    static_assert(offsetof(CDib, m_pBits) == 2 * sizeof(void*), "the bits block after the header block");
#pragma GCC diagnostic pop
}

CDib::CDib(const CDib& other) : m_pBitmapInfo(nullptr), m_pBits(nullptr) { *this = other; }

CDib::~CDib() { Empty(); }

CDib& CDib::operator=(const CDib& other) {
    if (this == &other) return *this;
    // Both copies first, so a failed allocation leaves this object as it was.
    unsigned char* header = duplicate_block(other.m_pBitmapInfo);
    unsigned char* bits = nullptr;
    try {
        bits = duplicate_block(other.m_pBits);
    } catch (...) {
        DibFree(header);
        throw;
    }
    AttachDib(header, bits);
    return *this;
}

void CDib::Empty() {
    if (m_pBitmapInfo) {
        DibFree(m_pBitmapInfo);
        m_pBitmapInfo = nullptr;
    }
    if (m_pBits) {
        DibFree(m_pBits);
        m_pBits = nullptr;
    }
}

int CDib::AttachDib(unsigned char* header, unsigned char* bits) {
    Empty();
    m_pBitmapInfo = header;
    m_pBits = bits;
    return 1;
}

int CDib::DetachDib(unsigned char** header, unsigned char** bits) {
    *header = m_pBitmapInfo;
    m_pBitmapInfo = nullptr;
    *bits = m_pBits;
    m_pBits = nullptr;
    return 1;
}

unsigned char* CDib::GetBitmapInfo() { return m_pBitmapInfo; }

unsigned char* CDib::GetBits() { return m_pBitmapInfo ? m_pBits : nullptr; }

// The three single fields are read alone, at the offsets the header reader
// uses: the region calls ask for them several times each.
unsigned short CDib::GetBitsCount() { return dib::block_view(m_pBitmapInfo).u16(bmp::info_header::kBitCount); }

DWORD CDib::Width() { return static_cast<DWORD>(dib::block_view(m_pBitmapInfo).i32(bmp::info_header::kWidth)); }

DWORD CDib::Height() { return static_cast<DWORD>(dib::block_view(m_pBitmapInfo).i32(bmp::info_header::kHeight)); }

DWORD CDib::WidthBytes() {
    if (!m_pBitmapInfo) return 0;
    const dib::HeaderFields h = dib::read_header(m_pBitmapInfo);
    return dib::width_bytes(h.bitCount, h.width);
}

DWORD CDib::GetBILength() {
    if (!m_pBitmapInfo) return 0;
    const dib::HeaderFields h = dib::read_header(m_pBitmapInfo);
    return dib::header_length(h.size, h.bitCount, h.compression);
}
