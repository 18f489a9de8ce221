// Painting: not built yet.
#include "Dibdll.h"

int CDib::PaintDIB(HDC, RECT*, RECT*, CPalette*) { return 0; }
