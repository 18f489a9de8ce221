#pragma once
// The command line of dibtool: operands, options, numbers and rectangles,
// and the usage errors they raise (exit status 2).
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "DibTypes.h"

namespace dibtool {

// What is wrong with the command line, in words; main prints it with the
// command's synopsis and ends with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A subcommand's arguments: operands in order, and options anywhere among
// them: flags (--name), valued options (--name VALUE or --name=VALUE). -h,
// --help, -q, --quiet, -v, --verbose are known to every command; "--" ends
// the options and "-" is an operand (standard input or output). Unknown
// options are usage errors.
class Args {
public:
    Args(int argc, char** argv, std::initializer_list<const char*> flags,
         std::initializer_list<const char*> valued);
    Args(const std::vector<std::string>& argv, const std::vector<std::string>& flags,
         const std::vector<std::string>& valued);
    bool help() const { return m_help; }
    bool has(const std::string& name) const;
    // The value of a valued option, or null when it is not given.
    const std::string* value(const std::string& name) const;
    const std::vector<std::string>& operands() const { return m_operands; }
    // Usage error unless the operand count lies in [min, max]; `names` lists them.
    void expect(std::size_t min, std::size_t max, const char* names) const;

private:
    std::vector<std::string> m_operands;
    std::vector<std::pair<std::string, std::string>> m_options;
    bool m_help = false;
};

// A whole number in 32 bits; `what` names it in the usage error.
std::int32_t parse_int(const std::string& text, const std::string& what);
// A rectangle counted from the picture's top-left corner, right and bottom
// exclusive: "WxH+X+Y" (X and Y may be negative: WxH-X-Y; "WxH" is at 0,0)
// or "LEFT,TOP,RIGHT,BOTTOM".
RECT parse_rect(const std::string& text, const std::string& what);
// "A,B" (a point or a size); a size also as "AxB".
void parse_pair(const std::string& text, const std::string& what, std::int32_t* a, std::int32_t* b);
// "L,T,R,B" of a rectangle, for messages.
std::string rect_text(const RECT& r);

}  // namespace dibtool
