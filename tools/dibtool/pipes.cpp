/*
 * Carries whole files between names and byte vectors, with "-", "bmp:-" and "png:-" standing for
 * standard input or output. read_whole and write_whole choose between the standard streams and
 * fopen through is_stdio_name, and give their reason through why. TempFile only forms a path:
 * whoever writes there creates the file, and its destructor removes it.
 */
#include "pipes.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files.h"

namespace fs = std::filesystem;

namespace dibtool {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string lower(std::string s) {
    // tolower receives each char as unsigned char, so bytes above 127 are valid arguments.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool read_stream(std::FILE* f, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    // Reads 64 KiB at a time until fread returns 0. Reaching end of file is success; only the
    // stream's error flag counts as failure.
    std::uint8_t chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    return !std::ferror(f);
}

}  // namespace

bool is_stdio_name(const std::string& name) { return name == "-" || name == "png:-" || name == "bmp:-"; }

bool is_png_name(const std::string& name) {
    // Only the last four characters count, in any case: "A.PNG" is a PNG name, while "png" alone
    // is not.
    return name == "png:-" || (name.size() >= 4 && lower(name.substr(name.size() - 4)) == ".png");
}

std::string shown_name(const std::string& name, bool output) {
    if (!is_stdio_name(name)) return name;
    return output ? "standard output" : "standard input";
}

bool read_whole(const std::string& name, std::vector<std::uint8_t>* bytes, std::string* why) {
    if (is_stdio_name(name)) {
        if (!read_stream(stdin, bytes)) {
            *why = "cannot read standard input";
            return false;
        }
        return true;
    }
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
    if (!f || !read_stream(f.get(), bytes)) {
        const std::string sys = toolio::why_unreadable(name);
        *why = "cannot open it: " + (sys.empty() ? std::string("reason unknown") : sys);
        return false;
    }
    return true;
}

bool write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* why) {
    if (is_stdio_name(name)) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            *why = "cannot write standard output";
            return false;
        }
        return true;
    }
    if (name.empty()) {
        *why = "an empty file name";
        return false;
    }
    // errno is cleared first, so strerror below reports only what this open, write or close set.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name.c_str(), "wb"));
    if (!f) {
        const std::string sys = toolio::why_unwritable(name);
        *why = "cannot create it: " + (sys.empty() ? std::string(errno ? std::strerror(errno) : "reason unknown") : sys);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() && std::fflush(f.get()) == 0;
    // release hands the FILE to fclose, so the unique_ptr does not close it a second time. A
    // failing close counts as a failed write, and the partial file is removed.
    if (std::fclose(f.release()) != 0 || !ok) {
        *why = std::string("the write failed: ") + (errno ? std::strerror(errno) : "reason unknown");
        std::remove(name.c_str());
        return false;
    }
    return true;
}

TempFile::TempFile(const std::string& suffix) {
    static std::atomic<unsigned> counter{0};
    // Names join a steady-clock tick count with a process-wide atomic counter, so TempFiles made
    // in one process get different names. The folder falls back to the current directory when the
    // temporary one cannot be found.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = ".";
    m_path = (dir / ("dibtool-" + std::to_string(stamp) + "-" + std::to_string(counter++) + suffix)).string();
}

TempFile::~TempFile() {
    std::error_code ec;
    // Removal reports through an error code, so a file that was never created, or is already gone,
    // throws nothing.
    fs::remove(m_path, ec);
}

}  // namespace dibtool
