#pragma once

// The library is built with hidden visibility; what carries this mark is its
// interface. Users see the same mark, so type information of exported classes
// is one shared symbol.
#define LMX_API __attribute__((visibility("default")))
