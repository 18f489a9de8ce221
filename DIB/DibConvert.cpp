// 16-bit to 24-bit conversion: not built yet.
#include "Dibdll.h"

int CDib::Convert16To24(CDib*) { return 0; }
