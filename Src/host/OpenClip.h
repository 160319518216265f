#pragma once
#include <cstdint>
#include <string>

#include "cards/ParentMediaContainer.h"

namespace Vexilo {

// What an open request works on besides its record: the importer's clip and
// the importer fields the open sets.
struct OpenClipRequest {
    ParentMediaContainerPtr mContainer;
    std::uint64_t mFileReference = 0;
    std::uint32_t mCacheImporterID = 0;
    std::uint32_t mStreamIndex = 0;
};

// Opens the clip named by the host's open record: "VexiloEnable", the path, the
// clip's segment list, and the open-file count for the host's file manager.
// 0; 2 when refused, the path is missing or not readable as MXF; 31 when a file
// of the clip does not open. Nothing of a clip that did not open stays open.
// MXF library exceptions are traced and answered 2.
std::int32_t OpenClip(OpenClipRequest& request, const void* openRecord);

}  // namespace Vexilo
