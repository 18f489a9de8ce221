// A host compiles against the installed contract alone.
#include "host_abi.h"

static_assert(sizeof(RendezvousRecord) == abi_offset(28, 40), "the installed contract's record");
