#pragma once
#include "hostsdk/BasicSuite.h"

namespace Vexilo {

// The host's basic suite as the MXF helper layer keeps it: stored at
// initialisation, kept until unload. The helpers that acquire suites straight
// from the host use it.
void SetBasicSuite(const hostsdk::BasicSuite* basicSuite);
const hostsdk::BasicSuite* GetBasicSuite();

}  // namespace Vexilo
