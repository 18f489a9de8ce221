#include "faults.h"

namespace dibfw {

FaultPlan g_faultPlan;

}  // namespace dibfw
