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

// A subcommand's arguments: operands in order, and options (--name, or
// --name VALUE for those listed as taking a value) anywhere among them.
// --help and -h are always known. Unknown options are usage errors.
class Args {
public:
    Args(int argc, char** argv, std::initializer_list<const char*> flags,
         std::initializer_list<const char*> valued);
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
// "LEFT,TOP,RIGHT,BOTTOM".
RECT parse_rect(const std::string& text, const std::string& what);
// "A,B" (a point or a size).
void parse_pair(const std::string& text, const std::string& what, std::int32_t* a, std::int32_t* b);

}  // namespace dibtool
