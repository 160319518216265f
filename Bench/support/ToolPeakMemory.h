#pragma once
#include <string>
#include <vector>

// Seconds COMMAND (its program looked up on the PATH) takes as a process of its
// own, its standard output discarded; the peak resident KiB of a command started
// through vexilo-peak-memory (which reports it on standard error) goes to
// PEAK_KIB, -1 when it gave none. Negative when it did not run or failed.
double RunSeconds(const std::vector<std::string>& command, long* peakKiB = nullptr);

// The host tool run with ARGUMENTS in a process of its own, its standard output
// discarded: its peak resident size in MB as the small launcher measures it (a
// child of this large process would count its parent's pages too), or -1 when
// the tool could not be started or failed.
double HostToolPeakMegabytes(const std::vector<std::string>& arguments);
