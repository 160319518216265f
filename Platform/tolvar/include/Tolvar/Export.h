/*
 * Gives marked names default symbol visibility while the library is built.
 */
#pragma once

#if defined(TOLVAR_BUILDING)
#define TOLVAR_API __attribute__((visibility("default")))
#else
#define TOLVAR_API
#endif
