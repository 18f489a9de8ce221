// The C library headers of the MinGW-w64 packages send formatted output and
// the standard streams of C++ sources to functions of their own library. Here
// they are, over the C runtime DLL. No C library header is included: those
// would turn the names defined here into calls of themselves.
#include <stdarg.h>
#include <stddef.h>

extern "C" {

struct RuntimeFile;  // the C runtime DLL's FILE, used only through pointers
RuntimeFile* __cdecl __iob_func();
int __cdecl vfprintf(RuntimeFile* stream, const char* format, va_list args);
int __cdecl _vscprintf(const char* format, va_list args);
int __cdecl _vsnprintf(char* buffer, size_t size, const char* format, va_list args);

// stdin, stdout and stderr: the first three of the DLL's stream table.
RuntimeFile* __cdecl __acrt_iob_func(unsigned index) {
    // The DLL's FILE: five pointers and three ints on either processor.
    constexpr size_t kFileSize = sizeof(void*) == 4 ? 32 : 48;
    return reinterpret_cast<RuntimeFile*>(reinterpret_cast<char*>(__iob_func()) + index * kFileSize);
}

int __cdecl __mingw_vfprintf(RuntimeFile* stream, const char* format, va_list args) {
    return vfprintf(stream, format, args);
}

int __cdecl __mingw_vprintf(const char* format, va_list args) { return vfprintf(__acrt_iob_func(1), format, args); }

int __cdecl __mingw_fprintf(RuntimeFile* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vfprintf(stream, format, args);
    va_end(args);
    return n;
}

int __cdecl __mingw_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vfprintf(__acrt_iob_func(1), format, args);
    va_end(args);
    return n;
}

// The DLL's own snprintf neither ends a cut text nor tells the length needed.
int __cdecl __mingw_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int needed = _vscprintf(format, again);
    va_end(again);
    if (size > 0) {
        const int written = _vsnprintf(buffer, size, format, args);
        if (written < 0 || static_cast<size_t>(written) >= size) buffer[size - 1] = '\0';
    }
    return needed;
}

int __cdecl __mingw_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int needed = __mingw_vsnprintf(buffer, size, format, args);
    va_end(args);
    return needed;
}

}  // extern "C"
