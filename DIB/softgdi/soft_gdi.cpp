#include "soft_gdi.h"
