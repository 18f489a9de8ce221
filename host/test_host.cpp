/*
 * The host's hooks record into fixed arrays while the host holds its lock. The reading methods
 * take that same lock and copy out a snapshot. clear_events resets the records and counts but
 * leaves the failure settings as they are.
 */
#include "test_host.h"

#include <mutex>

namespace refhost {

// Counts keep rising past 256 calls, but events after the 256th are dropped.
void TestHost::called(Op op, std::int64_t a, std::int64_t b) {
    ++m_counts[static_cast<std::size_t>(op)];
    if (m_eventCount < m_events.size()) m_events[m_eventCount++] = Event{op, a, b};
}

int TestHost::failure(Op op) {
    NthFailure& f = m_failNth[static_cast<std::size_t>(op)];
    // With nth 2, the second call returns code, and every other call falls back to the fail()
    // code.
    if (f.nth != 0 && ++f.seen == f.nth) return f.code;
    return m_failCode[static_cast<std::size_t>(op)];
}

void TestHost::before_query() {
    if (m_queryHook) m_queryHook(m_queryHookContext);
}

void TestHost::queried(const HostGuid& id) {
    if (m_queryCount < m_queries.size()) m_queries[m_queryCount++] = id;
}

std::vector<Event> TestHost::events() const {
    const std::lock_guard<std::mutex> guard(m_mutex);
    return {m_events.begin(), m_events.begin() + m_eventCount};
}

std::vector<HostGuid> TestHost::queries() const {
    const std::lock_guard<std::mutex> guard(m_mutex);
    return {m_queries.begin(), m_queries.begin() + m_queryCount};
}

void TestHost::clear_events() {
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_eventCount = 0;
    m_queryCount = 0;
    m_counts.fill(0);
}

}  // namespace refhost
