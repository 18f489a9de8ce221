#pragma once
// Runtime pieces shared by the support files of the platform compiler's ABI.
namespace bmpk_rt {

// Throws the platform's std::bad_alloc, which callers of any runtime catch.
[[noreturn]] void throw_bad_alloc();

}  // namespace bmpk_rt
