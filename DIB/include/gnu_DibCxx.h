#pragma once
// GCC's C++ ABI (MinGW and Linux): the file error is a std::runtime_error,
// and the library exports the palette class.
#include <stdexcept>

// ---------------------------------------------------------------------------
// A failed read or write of the library's file object. CDib's file operations
// let it through to the caller, with the file closed.
class DIB_API DibFileError : public std::runtime_error {
public:
    DibFileError(const char* what, int osError);
    ~DibFileError() override;
    int osError() const { return m_osError; }

private:
    int m_osError;
};

// ---------------------------------------------------------------------------
// The framework's palette class: owns one GDI palette handle.
class DIB_API CPalette {
public:
    CPalette();
    virtual ~CPalette();
    CPalette(const CPalette&) = delete;
    CPalette& operator=(const CPalette&) = delete;

    BOOL CreatePalette(const LOGPALETTE* palette);  // replaces any palette held
    BOOL DeleteObject();
    void Attach(HPALETTE palette);  // takes ownership; any palette held is deleted first
    HPALETTE Detach();
    HPALETTE GetSafeHandle() const { return m_hObject; }
    operator HPALETTE() const { return m_hObject; }

    HPALETTE m_hObject;
};

// CDib objects come from the caller's allocator, which is the library's.
#define DIB_CLASS_ALLOCATION
