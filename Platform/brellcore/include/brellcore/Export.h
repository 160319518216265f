#pragma once

// The library is built with hidden visibility; what carries this mark is its
// interface. Users see the same mark, so type information of exported classes
// (exceptions thrown across the library boundary) is one shared symbol.
#define BRELLCORE_API __attribute__((visibility("default")))
