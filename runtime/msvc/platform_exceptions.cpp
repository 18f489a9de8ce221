// The platform's exception classes, as far as the modules throw them, laid
// out as the platform's runtime lays them out (table, text, ownership), so a
// caller of any runtime of this ABI catches them by their standard names and
// reads what() through the table. No library header is included here: the
// header-only library parts the other sources use declare classes of the same
// names with another layout.
#include "cxx_support.h"

namespace std {

class exception {
public:
    exception() noexcept : m_what(nullptr), m_doFree(false) {}
    explicit exception(const char* what) noexcept : m_what(what), m_doFree(false) {}
    exception(const exception& other) noexcept : m_what(other.m_what), m_doFree(false) {}
    exception& operator=(const exception& other) noexcept {
        m_what = other.m_what;
        m_doFree = false;
        return *this;
    }
    virtual ~exception() noexcept {}
    virtual const char* what() const { return m_what ? m_what : "Unknown exception"; }

private:
    const char* m_what;  // always a literal here
    bool m_doFree;
};

class bad_alloc : public exception {
public:
    bad_alloc() noexcept : exception("bad allocation") {}
};

}  // namespace std

static_assert(sizeof(std::exception) == 3 * sizeof(void*), "the platform's exception layout");

namespace bmpk_rt {

void throw_bad_alloc() { throw std::bad_alloc(); }

}  // namespace bmpk_rt
