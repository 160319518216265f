#pragma once
// Counts the heap bytes the whole program holds (operator new is replaced in this
// executable, which the MXF library's allocations go through too).
#include <cstddef>

namespace MxfBench {

std::size_t CurrentHeapBytes();
std::size_t PeakHeapBytes();
// Starts a new peak measurement from the bytes held now.
void ResetPeak();

}  // namespace MxfBench
