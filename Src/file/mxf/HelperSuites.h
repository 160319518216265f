#pragma once
#include "hostsdk/ErrorSuite.h"
#include "hostsdk/VrastCacheSuite.h"
#include "hostsdk/VrastCreatorSuite.h"

namespace Vexilo {

// Two host suites that the file and decoding layers reach straight through the
// basic suite stored at initialisation (SetBasicSuite). Each is acquired on the
// first request that succeeds and kept, never released, until unload. Before
// the basic suite is stored, or while the host refuses the suite, the answer is
// null and nothing is remembered, so a later request asks again.
const hostsdk::ErrorSuite* AcquireErrorSuite();
// "Selvane Vrast Suite" version 1: the frame-buffer operations.
const void* AcquireVrastSuite();
// "Selvane Vrast Creator 2 Suite" version 3: frame and raw buffers.
const hostsdk::VrastCreatorSuite* AcquireVrastCreatorSuite();
// "Selvane Vrast Cache Suite" version 6: the host's frame cache.
const hostsdk::VrastCacheSuite* AcquireVrastCacheSuite();

// Test seam: forgets both suites, as the next load of the library would, for
// tests that run many cases in one process.
void ForgetHelperSuitesForTesting();

}  // namespace Vexilo
