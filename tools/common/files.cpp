/*
 * Folder and file helpers for the tools, each reporting failure in plain words. They list a
 * folder's .bmp files, make a folder, and check ahead of time whether a path can be read or a file
 * written. Both checks return an empty string when they find no problem.
 */
#include "files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace toolio {

namespace {

std::string errno_text(int e) { return e ? std::strerror(e) : "reason unknown"; }

}  // namespace

bool list_bmp_files(const std::string& dir, std::vector<std::string>* files, std::string* why) {
    files->clear();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        *why = ec.message();
        return false;
    }
    // Entries whose type cannot be read are skipped. The extension is compared in lower case, so
    // .BMP and .Bmp files are listed too, and the list is sorted by full path.
    for (const fs::directory_entry& e : it) {
        std::error_code typeError;
        if (!e.is_regular_file(typeError)) continue;
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".bmp") files->push_back(e.path().string());
    }
    std::sort(files->begin(), files->end());
    return true;
}

bool make_folder(const std::string& dir, std::string* why) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The result is checked with is_directory as well as ec, so success means a folder is really
    // there.
    if (ec || !fs::is_directory(dir)) {
        *why = ec ? ec.message() : "a file of that name is in the way";
        return false;
    }
    return true;
}

std::string why_unreadable(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "it is a folder";
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno_text(errno);
    std::fclose(f);
    return {};
}

std::string why_unwritable(const std::string& path) {
    std::error_code ec;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::exists(folder, ec)) return "the folder " + folder.string() + " does not exist";
    if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
    if (fs::is_directory(target, ec)) return "it is a folder";
    // Saves go through a new file beside the target: try to make one.
    const std::string probe = path + ".dibtool-probe";
    errno = 0;
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) return errno_text(errno);
    std::fclose(f);
    std::remove(probe.c_str());
    return {};
}

}  // namespace toolio
