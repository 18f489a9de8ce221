#pragma once
// The platform compiler's C++ ABI. A caller of this ABI may link any C++
// runtime and may use an application framework of its own, so this header
// depends on neither: the file error is a class of its own laid out as the
// platform's exception classes are, the palette class is the caller's (or
// DibPalette.h's, for a caller without a framework), and CDib objects are
// allocated and freed by the library whichever heap the caller's new uses.
#include <stddef.h>

// ---------------------------------------------------------------------------
// A failed read or write of the library's file object. CDib's file operations
// let it through to the caller, with the file closed, as a C++ exception of
// the platform: catch it as DibFileError (or with catch (...)). It is laid
// out as the platform's exception classes: table, text, ownership, then the
// system error code.
class DIB_API DibFileError {
public:
    DibFileError(const char* what, int osError);
    DibFileError(const DibFileError& other);
    DibFileError& operator=(const DibFileError& other);
    virtual ~DibFileError();
    virtual const char* what() const;
    int osError() const { return m_osError; }

private:
    struct Text {
        char* what;  // the library's copy
        bool owned;
    } m_text;        // where the platform's exception classes keep theirs
    int m_osError;
};

// ---------------------------------------------------------------------------
// The framework's palette class: a table pointer, then the GDI palette handle,
// which PaintDIB reads. A caller with a framework passes its own; others
// include DibPalette.h.
class CPalette;

// CDib objects are allocated and freed inside the library: `new CDib` and
// `delete p` (through the one slot of the class table) meet the same heap.
// Placement new stays the caller's.
#define DIB_CLASS_ALLOCATION                                                       \
    static void* __cdecl operator new(size_t bytes);                               \
    static void __cdecl operator delete(void* object);                             \
    static void* __cdecl operator new[](size_t bytes);                             \
    static void __cdecl operator delete[](void* objects);                          \
    static void* __cdecl operator new(size_t, void* where) noexcept { return where; } \
    static void __cdecl operator delete(void*, void*) noexcept {}
