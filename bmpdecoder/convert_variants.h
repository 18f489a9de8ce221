#pragma once
// The converters ConvertRows calls: the scalar reference of RowConverterTable,
// or converters of the same shape that run each row through the vector
// kernels of the level this processor offers. The module chooses once, at
// attach; until then the reference runs.
#include "convert.h"
#include "row_kernels.h"

namespace bmpdec {

const RowConverter* active_row_converters();

// The choice at attach: the fastest level the processor runs.
void choose_row_converters();

// Forces a level (tests, benchmarks). False, and nothing changed, when the
// processor cannot run it. Never while a conversion runs.
bool select_row_converters(bmpk::rows::Variant v);

}  // namespace bmpdec
