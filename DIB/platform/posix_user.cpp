// The rectangle calls of the Windows user interface, with their contracts:
// an empty rectangle (right <= left or bottom <= top) intersects nothing, and
// an empty intersection is stored as all zeros.
#include "DibTypes.h"

#include <algorithm>

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b) {
    if (!result || !a || !b) return FALSE;
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    const bool emptyInput = a->right <= a->left || a->bottom <= a->top || b->right <= b->left || b->bottom <= b->top;
    if (emptyInput || r.right <= r.left || r.bottom <= r.top) {
        *result = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *result = r;
    return TRUE;
}
