/*
 * Defines the library's one fault plan and allocation counter, both starting dormant.
 */
#include "faults.h"

namespace dibfw {

FaultPlan g_faultPlan;
AllocCounter g_allocCounter;

}  // namespace dibfw
