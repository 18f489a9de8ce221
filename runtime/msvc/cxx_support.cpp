// The C++ runtime support a module of the platform compiler's ABI asks for
// and no package supplies: the table that run-time type
// descriptors point at, the handlers of pure and unexpected calls, and the
// few out-of-line helpers of the header-only library parts the sources use.
#include <stdlib.h>

#include <new>

#include "cxx_support.h"

namespace std {
const nothrow_t nothrow{};

// What libstdc++'s headers call when a container is misused or out of
// memory. Memory is a failure callers can handle; the rest are faults.
void __throw_bad_alloc() { bmpk_rt::throw_bad_alloc(); }
void __throw_bad_array_new_length() { bmpk_rt::throw_bad_alloc(); }
void __throw_length_error(const char*) { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_out_of_range(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
void __throw_invalid_argument(const char*) { abort(); }
}  // namespace std

// ---------------------------------------------------------------------------
// The table of the run-time type descriptors. Exceptions are matched by the
// descriptors' decorated names, so a module-local table serves.
namespace {
struct TypeInfoTable {
    void* (*scalarDeletingDestructor)(void*, unsigned);
};
void* type_info_destroy(void* object, unsigned) { return object; }
}  // namespace
extern "C" const TypeInfoTable bmpk_type_info_table __asm__("??_7type_info@@6B@") = {&type_info_destroy};

extern "C" {
// Marks a module that uses floating point; the platform's runtime defines it.
int _fltused = 0x9875;

int __cdecl _purecall() { abort(); }

void __cdecl __std_terminate() { abort(); }
}
