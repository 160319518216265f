#pragma once

// The library is built with hidden visibility; what carries this mark is its
// interface.
#define BRELLMEDIATYPES_API __attribute__((visibility("default")))
