#pragma once

#if defined(BRELLCORE_BUILDING)
#define BRELLCORE_API __attribute__((visibility("default")))
#else
#define BRELLCORE_API
#endif
