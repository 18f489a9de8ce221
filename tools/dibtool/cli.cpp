#include "cli.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace dibtool {

namespace {

bool listed(std::initializer_list<const char*> names, const std::string& s) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

std::vector<std::int32_t> parse_list(const std::string& text, const std::string& what, std::size_t count,
                                     const char* form) {
    std::vector<std::int32_t> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        out.push_back(parse_int(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), what));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (out.size() != count)
        throw UsageError(what + ": '" + text + "' is not " + form);
    return out;
}

}  // namespace

Args::Args(int argc, char** argv, std::initializer_list<const char*> flags,
           std::initializer_list<const char*> valued) {
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            m_help = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (listed(flags, a)) {
                m_options.emplace_back(a, std::string());
            } else if (listed(valued, a)) {
                if (i + 1 >= argc) throw UsageError(a + " needs a value");
                m_options.emplace_back(a, argv[++i]);
            } else {
                throw UsageError("unknown option " + a);
            }
        } else {
            m_operands.push_back(a);
        }
    }
}

bool Args::has(const std::string& name) const { return value(name) != nullptr; }

const std::string* Args::value(const std::string& name) const {
    const std::string* found = nullptr;
    for (const auto& o : m_options)
        if (o.first == name) found = &o.second;  // the last one given wins
    return found;
}

void Args::expect(std::size_t min, std::size_t max, const char* names) const {
    const std::size_t n = m_operands.size();
    if (n >= min && n <= max) return;
    std::string want = min == max ? std::to_string(min) : max == static_cast<std::size_t>(-1)
                                                              ? "at least " + std::to_string(min)
                                                              : std::to_string(min) + " to " + std::to_string(max);
    throw UsageError(std::string(n < min ? "missing operands" : "too many operands") + ": expected " + want + " (" +
                     names + "), got " + std::to_string(n));
}

std::int32_t parse_int(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0')
        throw UsageError(what + ": '" + text + "' is not a whole number");
    if (errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw UsageError(what + ": " + text + " is out of range (32-bit)");
    return static_cast<std::int32_t>(v);
}

RECT parse_rect(const std::string& text, const std::string& what) {
    const std::vector<std::int32_t> v = parse_list(text, what, 4, "LEFT,TOP,RIGHT,BOTTOM");
    return RECT{v[0], v[1], v[2], v[3]};
}

void parse_pair(const std::string& text, const std::string& what, std::int32_t* a, std::int32_t* b) {
    const std::vector<std::int32_t> v = parse_list(text, what, 2, "two numbers A,B");
    *a = v[0];
    *b = v[1];
}

}  // namespace dibtool
