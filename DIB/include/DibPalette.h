#pragma once
// The palette class for a caller of the platform compiler's ABI that has no
// application framework: the framework's layout (a table pointer, then the
// handle) and its operations, all inline, so nothing of it is exported and it
// cannot clash with a framework's own. Callers with a framework use theirs.
#include "Dibdll.h"

#if defined(_MSC_VER)
class CPalette {
public:
    CPalette() : m_hObject(nullptr) {}
    virtual ~CPalette() { DeleteObject(); }
    CPalette(const CPalette&) = delete;
    CPalette& operator=(const CPalette&) = delete;

    BOOL CreatePalette(const LOGPALETTE* palette) {  // replaces any palette held
        DeleteObject();
        m_hObject = ::CreatePalette(palette);
        return m_hObject != nullptr;
    }
    BOOL DeleteObject() {
        if (!m_hObject) return FALSE;
        HPALETTE palette = m_hObject;
        m_hObject = nullptr;
        return ::DeleteObject(palette);
    }
    void Attach(HPALETTE palette) {  // takes ownership; any palette held is deleted first
        DeleteObject();
        m_hObject = palette;
    }
    HPALETTE Detach() {
        HPALETTE palette = m_hObject;
        m_hObject = nullptr;
        return palette;
    }
    HPALETTE GetSafeHandle() const { return m_hObject; }
    operator HPALETTE() const { return m_hObject; }

    HPALETTE m_hObject;
};
#endif
