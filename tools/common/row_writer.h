#pragma once
// Writing many rows straight from where they lie, without gathering them
// into a buffer first (posix_row_writer.cpp, win32_row_writer.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace toolio {

struct RowSpan {
    const std::uint8_t* data;
    std::size_t size;
};

// Writes the spans in order after what the stream already holds. False when
// a write fails.
bool write_spans(std::FILE* f, const RowSpan* spans, std::size_t count);

}  // namespace toolio
