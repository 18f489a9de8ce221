#pragma once
// Files and folders as the tools see them: the .bmp files of a folder, a
// folder made on the way, and the system's reason, in words, why a file
// cannot be opened or written.
#include <string>
#include <vector>

namespace toolio {

// Every regular file of `dir` whose name ends in .bmp, sorted by name.
// False, with the reason in *why, when the folder cannot be read.
bool list_bmp_files(const std::string& dir, std::vector<std::string>* files, std::string* why);

// Makes the folder and its parents as needed; false with the reason.
bool make_folder(const std::string& dir, std::string* why);

// Why `path` cannot be opened for reading, in the system's words; empty when
// it can.
std::string why_unreadable(const std::string& path);

// Why a new file cannot be written at `path` (the folder is missing or not
// writable, the name is a folder, ...); empty when no reason shows. Leaves no
// file behind.
std::string why_unwritable(const std::string& path);

// The text of an error number the platform's file calls report
// (posix_system.cpp: errno; win32_system.cpp: GetLastError).
std::string system_error_text(int code);

// True when standard error is a terminal (a progress line is welcome there).
bool stderr_is_terminal();

}  // namespace toolio
