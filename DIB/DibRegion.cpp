// Region copy and sub-images: not built yet.
#include "Dibdll.h"

int CDib::BitBlt(CDib*, POINT, POINT, SIZE, int) { return 0; }
int CDib::CreateSubDib(CDib* target, RECT) {
    target->Empty();
    return 0;
}
