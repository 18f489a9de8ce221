#pragma once
// Points an object at a copy of its own virtual table, so that a test can
// tell whether a call puts the object's real table pointer back. The copy
// holds the two words before the slots as well (where the type of the
// object is found), so calls through it behave exactly as through the real
// table.
#include <cstring>

namespace decoder_test {

class SwappedTable {
public:
    static constexpr std::size_t kSlots = 7;   // the codec's
    static constexpr std::size_t kBefore = 2;  // offset to top, type

    explicit SwappedTable(void* object) : m_object(object) {
        std::memcpy(&m_real, object, sizeof m_real);
        std::memcpy(m_copy, static_cast<void* const*>(m_real) - kBefore, sizeof m_copy);
        void* const copy = m_copy + kBefore;
        std::memcpy(object, &copy, sizeof copy);
    }
    SwappedTable(const SwappedTable&) = delete;
    SwappedTable& operator=(const SwappedTable&) = delete;

    const void* real() const { return m_real; }
    const void* copy() const { return m_copy + kBefore; }
    // The object's table pointer now.
    const void* current() const {
        const void* p;
        std::memcpy(&p, m_object, sizeof p);
        return p;
    }

private:
    void* m_object;
    const void* m_real = nullptr;
    void* m_copy[kBefore + kSlots] = {};
};

}  // namespace decoder_test
