#pragma once
// Small helpers for the tests of how a save replaces its target.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dib_test_util.h"

namespace testing_support {

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A 24-bit 1 x 1 picture: a 58-byte file.
inline void make_small_picture(CDib& dib) {
    dib.AttachDib(block_of(InfoHeader{40, 1, 1}.bytes()), block_of(pattern(4, 2)));
}

}  // namespace testing_support
