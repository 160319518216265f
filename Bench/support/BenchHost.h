#pragma once
#include "testhost/TestHost.h"

// The test host the benchmarks share, with the built plug-in loaded and
// initialised once per process. As the host tool does, the frame services'
// block buffers stay on the heap.
VexiloHost::TestHost& BenchHost();
