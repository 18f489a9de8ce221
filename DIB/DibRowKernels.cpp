/*
 * Exported calls that choose a row-kernel variant by its index and report which variant is active.
 */
#include "DibRowKernels.h"

#include "row_kernels.h"

int DibSelectRowKernels(int level) {
    // An out-of-range level returns 0 without calling choose.
    if (level < 0 || level >= bmpk::rows::kVariantCount) return 0;
    return bmpk::rows::choose(static_cast<bmpk::rows::Variant>(level)) ? 1 : 0;
}

int DibRowKernels() { return static_cast<int>(bmpk::rows::active_variant()); }
