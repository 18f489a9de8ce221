/*
 * Turns a subcommand's words into operands and options, and parses the numbers, points and
 * rectangles they carry; any malformed input ends in a UsageError. parse_args walks the words
 * once, sorting each into the operand list or the option list, with flags stored under an empty
 * value, and applies -q and -v at once through set_verbosity. Args keeps the two lists and answers
 * lookups by a linear scan. parse_rect and parse_pair each accept an "x" form or a comma list,
 * hand the comma list to parse_list, and pass every number through parse_int's 32-bit check.
 */
#include "cli.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "report.h"

namespace dibtool {

namespace {

// A linear equality search; it serves both the initializer_list<const char*> and the
// vector<string> forms, since comparing a std::string with either compares the characters.
template <class List>
bool listed(const List& names, const std::string& s) {
    for (const auto& n : names)
        if (s == n) return true;
    return false;
}

// Splits at every comma and parses each piece, so an empty piece such as the middle of "1,,2"
// fails in parse_int. The count is checked only after all pieces parse: "0,0,10,20" with count 4
// gives {0,0,10,20}, while "1,2,3" with count 2 reports `form`.
std::vector<std::int32_t> parse_list(const std::string& text, const std::string& what, std::size_t count,
                                     const char* form) {
    std::vector<std::int32_t> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        // For the last piece comma is npos, and substr then takes the rest of the text.
        out.push_back(parse_int(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), what));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (out.size() != count)
        throw UsageError(what + ": '" + text + "' is not " + form);
    return out;
}

template <class List>
void parse_args(const std::vector<std::string>& argv, const List& flags, const List& valued,
                std::vector<std::string>* operands, std::vector<std::pair<std::string, std::string>>* options,
                bool* help) {
    bool optionsEnd = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // After "--" every word is an operand, even "-x"; a lone "-" and an empty word are always
        // operands.
        if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
            operands->push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--help" || a == "-h") {
            *help = true;
        } else if (a == "-q" || a == "--quiet") {
            // Verbosity changes while parsing, so when both -q and -v are given the later one
            // wins.
            set_verbosity(Verbosity::Quiet);
        } else if (a == "-v" || a == "--verbose") {
            set_verbosity(Verbosity::Verbose);
        } else {
            // Only a word starting "--" with more than two characters may carry "=VALUE"; for a
            // short word such as "-o=3" the whole word is the name.
            const bool longName = a.size() > 2 && a.compare(0, 2, "--") == 0;
            const std::size_t eq = longName ? a.find('=') : std::string::npos;
            const std::string name = a.substr(0, eq);
            if (listed(flags, name)) {
                if (eq != std::string::npos) throw UsageError(name + " takes no value");
                options->emplace_back(name, std::string());
            } else if (listed(valued, name)) {
                if (eq != std::string::npos) {
                    options->emplace_back(name, a.substr(eq + 1));
                } else {
                    // The next word is taken as the value whatever it looks like, so "--at -5,3"
                    // gives the value "-5,3".
                    if (i + 1 >= argv.size()) throw UsageError(name + " needs a value");
                    options->emplace_back(name, argv[++i]);
                }
            } else if (longName || (a[1] < '0' || a[1] > '9')) {
                throw UsageError("unknown option " + name);
            } else {
                operands->push_back(a);  // a negative number
            }
        }
    }
}

}  // namespace

// Each of the argc words is parsed, starting with argv[0].
Args::Args(int argc, char** argv, std::initializer_list<const char*> flags,
           std::initializer_list<const char*> valued) {
    parse_args(std::vector<std::string>(argv, argv + argc), flags, valued, &m_operands, &m_options, &m_help);
}

Args::Args(const std::vector<std::string>& argv, const std::vector<std::string>& flags,
           const std::vector<std::string>& valued) {
    parse_args(argv, flags, valued, &m_operands, &m_options, &m_help);
}

// This holds for flags too, because they are stored with an empty value rather than none.
bool Args::has(const std::string& name) const { return value(name) != nullptr; }

const std::string* Args::value(const std::string& name) const {
    const std::string* found = nullptr;
    for (const auto& o : m_options)
        if (o.first == name) found = &o.second;  // the last one given wins
    return found;
}

// A max of size_t(-1) means no upper limit. With min and max both 2 and three operands the message
// reads "too many operands: expected 2 (IN OUT), got 3".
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
    // strtoll sets errno only on overflow, so it is cleared first; a stale ERANGE from earlier
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll skips leading spaces and takes a sign. Trailing characters fail the *end check
    // ("12px"), and a text with no digits, such as "+", leaves end at the start.
    if (text.empty() || end == text.c_str() || *end != '\0')
        throw UsageError(what + ": '" + text + "' is not a whole number");
    if (errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw UsageError(what + ": " + text + " is out of range (32-bit)");
    return static_cast<std::int32_t>(v);
}

RECT parse_rect(const std::string& text, const std::string& what) {
    // The WxH form is chosen when the text has an x and no comma; otherwise it must be four
    // comma-separated edges.
    const std::size_t x = text.find_first_of("xX");
    if (x != std::string::npos && text.find(',') == std::string::npos) {
        // WxH, then +X or -X, then +Y or -Y.
        const std::size_t sign1 = text.find_first_of("+-", x + 1);
        // The Y sign is searched after the X sign, so one sign is never taken for both. For
        // "10x20+5-3": sign1 is 5, sign2 is 7, w 10, h 20, left +5 and top -3, giving the
        // rectangle 5,-3,15,17.
        const std::size_t sign2 = sign1 == std::string::npos ? sign1 : text.find_first_of("+-", sign1 + 1);
        if (sign1 != std::string::npos && sign2 == std::string::npos)
            throw UsageError(what + ": '" + text + "' is not WxH+X+Y (an X offset needs a Y offset)");
        const std::string form = what + " (WxH+X+Y)";
        const std::int32_t w = parse_int(text.substr(0, x), form);
        // With no offsets, the height runs to the end of the text.
        const std::int32_t h = parse_int(text.substr(x + 1, sign1 == std::string::npos ? sign1 : sign1 - x - 1), form);
        std::int32_t left = 0, top = 0;
        if (sign1 != std::string::npos) {
            left = parse_int(text.substr(sign1, sign2 - sign1), form);
            top = parse_int(text.substr(sign2), form);
        }
        // A sign before W is not treated as an offset, so "-10x20" parses W as -10 and ends here.
        if (w < 0 || h < 0) throw UsageError(what + ": '" + text + "' has a negative size");
        // The sums are taken in 64 bits, so 10x10+2147483640+0 reaches 2147483650 and is refused
        // instead of wrapping.
        const std::int64_t right = std::int64_t{left} + w, bottom = std::int64_t{top} + h;
        if (right > std::numeric_limits<std::int32_t>::max() || bottom > std::numeric_limits<std::int32_t>::max())
            throw UsageError(what + ": '" + text + "' ends beyond 32-bit coordinates");
        return RECT{left, top, static_cast<LONG>(right), static_cast<LONG>(bottom)};
    }
    // The edges are returned as given; nothing here requires right to be at least left.
    const std::vector<std::int32_t> v = parse_list(text, what, 4, "WxH+X+Y or LEFT,TOP,RIGHT,BOTTOM");
    return RECT{v[0], v[1], v[2], v[3]};
}

void parse_pair(const std::string& text, const std::string& what, std::int32_t* a, std::int32_t* b) {
    const std::size_t x = text.find_first_of("xX");
    // "AxB" is used only without a comma; each side may be negative, as in "3x-4", which gives 3
    // and -4.
    if (x != std::string::npos && text.find(',') == std::string::npos) {
        *a = parse_int(text.substr(0, x), what);
        *b = parse_int(text.substr(x + 1), what);
        return;
    }
    const std::vector<std::int32_t> v = parse_list(text, what, 2, "two numbers A,B");
    *a = v[0];
    *b = v[1];
}

std::string rect_text(const RECT& r) {
    // This is the comma form that parse_rect reads back.
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace dibtool
