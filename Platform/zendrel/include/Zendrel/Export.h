#pragma once

// The library is built with hidden visibility; what carries this mark is its
// interface.
#define ZDR_API extern "C" __attribute__((visibility("default")))
