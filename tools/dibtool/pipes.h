#pragma once
// Pictures through standard input and output: "-" names them on the command
// line. Standard input is read whole into a file of its own first (CDib and
// the decoder read files); a picture for standard output is written to a
// file first and copied out whole, so nothing else ever mixes into it.
#include <cstdint>
#include <string>
#include <vector>

namespace dibtool {

// Puts standard input and output in binary mode (Windows; nothing elsewhere).
void binary_stdio();

// "-" or "png:-"/"bmp:-": standard input or output.
bool is_stdio_name(const std::string& name);
// True for names ending in .png (any case) and for "png:-".
bool is_png_name(const std::string& name);
// How a file is named in messages: "standard input"/"standard output" for "-".
std::string shown_name(const std::string& name, bool output);

// A whole file, or standard input for "-". False with the reason.
bool read_whole(const std::string& name, std::vector<std::uint8_t>* bytes, std::string* why);
// Writes bytes to a new file (removed when the write fails) or standard output.
bool write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* why);

// A file of the tool's own in the system's temporary folder, removed when
// this goes; `suffix` ends its name (".bmp": the decoder wants that).
class TempFile {
public:
    explicit TempFile(const std::string& suffix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace dibtool
