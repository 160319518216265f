/*
 * Gives marked declarations default visibility while MXFSDK_BUILDING is defined; otherwise the
 * mark is empty.
 */
#pragma once

#if defined(MXFSDK_BUILDING)
/* Overrides -fvisibility=hidden, which would otherwise keep these symbols out of the dynamic
   symbol table. */
#define MXFSDK_API __attribute__((visibility("default")))
#else
#define MXFSDK_API
#endif
