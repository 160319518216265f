#pragma once
#include <string>
#include <vector>

// The host tool run with ARGUMENTS in a process of its own, its standard output
// discarded: its peak resident size in MB as the small launcher measures it (a
// child of this large process would count its parent's pages too), or -1 when
// the tool could not be started or failed.
double HostToolPeakMegabytes(const std::vector<std::string>& arguments);
