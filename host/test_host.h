#pragma once
// The reference host as a test double: the loader of host.h, which counts
// and records every service call and can be told to fail them, withhold a
// service, or stop in the middle of an attach. For tests only; programs use
// refhost::Host.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host.h"

namespace refhost {

struct Event {
    Op op;
    std::int64_t a;  // Map: offset, Lock: first constant, Open: mode, Free: block != null
    std::int64_t b;  // Map: length, Lock: second constant
};

class TestHost : public Host {
public:
    // Called at each QueryService before it answers (tests stop a host in
    // the middle of an attach with it).
    void on_query(void (*hook)(void* context), void* context) {
        m_queryHook = hook;
        m_queryHookContext = context;
    }

    void withhold_service(int order) { m_withheld[static_cast<std::size_t>(order)] = true; }
    void fail(Op op, int code) { m_failCode[static_cast<std::size_t>(op)] = code; }
    // Only the nth call of op from now on (counting from 1) fails, with code;
    // the calls before and after it work. 0 stops.
    void fail_nth(Op op, int nth, int code) { m_failNth[static_cast<std::size_t>(op)] = NthFailure{nth, 0, code}; }

    // What was asked of the services.
    int count(Op op) const { return m_counts[static_cast<std::size_t>(op)]; }
    std::vector<Event> events() const;
    std::vector<HostGuid> queries() const;
    void clear_events();

protected:
    void called(Op op, std::int64_t a, std::int64_t b) override;
    int failure(Op op) override;
    void before_query() override;
    void queried(const HostGuid& id) override;
    bool withheld(std::size_t order) const override { return m_withheld[order]; }

private:
    void (*m_queryHook)(void*) = nullptr;
    void* m_queryHookContext = nullptr;
    std::array<bool, 4> m_withheld{};
    std::array<int, static_cast<std::size_t>(Op::Count_)> m_failCode{};
    struct NthFailure {
        int nth = 0;
        int seen = 0;
        int code = 0;
    };
    std::array<NthFailure, static_cast<std::size_t>(Op::Count_)> m_failNth{};
    std::array<int, static_cast<std::size_t>(Op::Count_)> m_counts{};
    std::array<Event, 256> m_events{};
    std::size_t m_eventCount = 0;
    std::array<HostGuid, 16> m_queries{};
    std::size_t m_queryCount = 0;
};

}  // namespace refhost
