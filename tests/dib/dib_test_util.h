#pragma once
// Helpers for tests of CDib: blocks from bytes, and a captured message handler.
#include <string>
#include <utility>
#include <vector>

#include "Dibdll.h"
#include "bmp_builder.h"

namespace testing_support {

inline unsigned char* block_of(const Bytes& bytes) {
    unsigned char* b = DibAlloc(static_cast<DWORD>(bytes.size()));
    if (!bytes.empty()) std::memcpy(b, bytes.data(), bytes.size());
    return b;
}

inline Bytes bytes_of(const unsigned char* block) {
    if (!block) return {};
    return Bytes(block, block + DibSize(block));
}

// Collects every message the library shows while it lives.
class MessageCapture {
public:
    MessageCapture() { m_previous = DibSetMessageHandler(&MessageCapture::handle); s_current = this; }
    ~MessageCapture() {
        DibSetMessageHandler(m_previous);
        s_current = nullptr;
    }
    const std::vector<std::pair<std::string, std::string>>& messages() const { return m_messages; }

private:
    static void handle(const char* text, const char* caption) {
        if (s_current) s_current->m_messages.emplace_back(text, caption);
    }
    static inline MessageCapture* s_current = nullptr;
    DibMessageHandler m_previous;
    std::vector<std::pair<std::string, std::string>> m_messages;
};

// The two texts as GBK bytes, written out independently of the library.
inline const std::string kCannotOpenGbk =
    "\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA\xBB\xF2\xB6\xC1\xC8\xA1\xB4\xED\xCE\xF3\xA1\xA3";
inline const std::string kNotBitmapGbk = std::string("\xB2\xBB\xCA\xC7") + "bitmap" + "\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE.";

}  // namespace testing_support
