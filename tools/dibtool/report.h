#pragma once
// What dibtool tells its user: why a file or an image was refused (the
// library's own reason, from the checks in core/bmp_refusal.h, with details
// from the file), error lines, and a progress line for long runs.
#include <chrono>
#include <cstddef>
#include <string>

#include "Dibdll.h"

namespace dibtool {

// Routes the library's user messages into the tool, which names the file and
// the cause itself instead of showing them.
void install_message_handler();

// How much goes to standard error besides errors: -q (errors only), the
// default (status lines and warnings), -v (also what the tool chose to do).
enum class Verbosity { Quiet, Normal, Verbose };
void set_verbosity(Verbosity v);
Verbosity verbosity();

// One line on standard error: "dibtool: FILE: what".
void error_line(const std::string& file, const std::string& what);
// "dibtool: FILE: warning: what", unless -q.
void warning_line(const std::string& file, const std::string& what);
// A status line of a command that wrote a picture: on standard error (its
// standard output may be the picture), unless -q.
void status_line(const std::string& text);
// "dibtool: FILE: what", with -v only.
void verbose_line(const std::string& file, const std::string& what);

// CDib loads and saves that explain a failure in one error line. A DibFileError
// is reported as well, never let through.
bool load(CDib& dib, const std::string& path);
bool save(CDib& dib, const std::string& path);
// The same, returning the cause instead of printing it (empty on success).
std::string try_load(CDib& dib, const std::string& path);
std::string try_save(CDib& dib, const std::string& path);

// Why CDib refused an operation on `dib`: the reason its check names for the
// same blocks, and the numbers behind it.
std::string why_no_save(CDib& dib);
std::string why_no_crop(CDib& dib, const RECT& r);
std::string why_no_to24(CDib& dib);
std::string why_no_paint(CDib& dib, bool stretched);
// A note when to24 will give a black picture (masks other than 5-6-5); empty otherwise.
std::string to24_note(CDib& dib);

// The picture's rectangle (0, 0, width, rows), rows being the height's
// magnitude. False when a side does not fit a RECT (a height of -2^31).
bool picture_rect(CDib& dib, RECT* r);

// "64 x 48, 24 bits": the picture as CDib reports it.
std::string shape(CDib& dib);

// A progress line on standard error, shown only when it is a terminal and the
// work has run for a while; cleared when done.
class Progress {
public:
    explicit Progress(std::size_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void at(std::size_t index, const std::string& name);  // before work on item `index` (from 0)

private:
    std::size_t m_total;
    bool m_terminal;
    std::chrono::steady_clock::time_point m_start, m_last;
};

}  // namespace dibtool
