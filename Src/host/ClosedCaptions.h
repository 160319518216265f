#pragma once
#include <cstdint>

#include "cards/ParentMediaContainer.h"
#include "host/CaptionScans.h"

namespace Vexilo {

// What a caption scan starts on: the importer's clip (its first file is
// scanned) and the importer's scans.
struct CaptionScanRequest {
    ParentMediaContainerPtr mContainer;
    CaptionScans& mScans;
};

// Selector 61: finds the ancillary-data track that carries CEA-708 caption
// packets, probing it from its first edit unit on ("Vexilo.StepWidthToScanForCaptions":
// every edit unit while it is 0, else every so many), and hands the host a
// scanner positioned at the first edit unit with the file's edit rate and
// duration. 0; 40 without a first file or Preface, for a growing file, and
// when no container has a track with caption packets. MXF library exceptions
// pass.
std::int32_t StartCaptionScan(CaptionScanRequest& request, void* record);

// Selector 62: the first caption packet of the next edit unit that has one,
// with its edit unit, the scanner's edit rate and the scan's progress. 0; 40 at
// the end of the track; 5 when the record names no scan of the importer. MXF
// library exceptions pass.
std::int32_t GetNextClosedCaption(CaptionScans& scans, void* record);

// Selector 63: ends the scan the record names. 0; 5 when it names none.
std::int32_t CompleteCaptionScan(CaptionScans& scans, void* record);

}  // namespace Vexilo
