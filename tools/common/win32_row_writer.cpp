// Each row straight from where it lies.
#include "row_writer.h"

namespace toolio {

bool write_spans(std::FILE* f, const RowSpan* spans, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (spans[i].size && std::fwrite(spans[i].data, 1, spans[i].size, f) != spans[i].size) return false;
    return true;
}

}  // namespace toolio
