#pragma once
// Which row kernels the library runs: chosen at load by what the processor
// offers. Tests and benchmarks force each level to compare their bytes and
// their speed; no other caller needs this.
#include "DibTypes.h"

// Levels: 0 the scalar reference, 1 SSE2, 2 SSSE3, 3 AVX2, 4 AVX-512,
// 5 AVX-512 with VBMI. Returns 1, or 0 (nothing changed) when the processor
// cannot run the level. Never while another thread uses the library.
DIB_API int DibSelectRowKernels(int level);
// The level in use.
DIB_API int DibRowKernels();
