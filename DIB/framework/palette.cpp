/*
 * CPalette owns at most one palette handle: CreatePalette and Attach delete any handle held first,
 * Detach gives it up undeleted, and the destructor deletes what remains.
 */
#include "Dibdll.h"

CPalette::CPalette() : m_hObject(nullptr) {}

CPalette::~CPalette() { DeleteObject(); }

BOOL CPalette::CreatePalette(const LOGPALETTE* palette) {
    DeleteObject();
    m_hObject = ::CreatePalette(palette);
    return m_hObject != nullptr;
}

BOOL CPalette::DeleteObject() {
    if (!m_hObject) return FALSE;
    HPALETTE palette = m_hObject;
    // Cleared before deleting, so a failed delete never leaves a stale handle.
    m_hObject = nullptr;
    return ::DeleteObject(palette);
}

void CPalette::Attach(HPALETTE palette) {
    DeleteObject();
    m_hObject = palette;
}

HPALETTE CPalette::Detach() {
    HPALETTE palette = m_hObject;
    m_hObject = nullptr;
    return palette;
}
