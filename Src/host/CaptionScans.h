#pragma once
#include <map>
#include <memory>
#include <mutex>

#include "index/ANCPacketReader.h"

namespace Vexilo {

// The caption scans an importer object has handed to the host. The host keeps
// a scan's handle in its records between the caption selectors; a handle is
// only ever used when it names one of these scans, so a stale or foreign value
// in a record is never followed. The scans that are still open end with the
// object. Selector threads may call at the same time.
class CaptionScans {
public:
    CaptionScans();
    ~CaptionScans();
    CaptionScans(const CaptionScans&) = delete;
    CaptionScans& operator=(const CaptionScans&) = delete;

    // Keeps the scanner; its handle for the host's record.
    void* Add(std::unique_ptr<ANCPacketReader> scanner);
    // The scanner of a handle; null for a handle that names none of the scans.
    // A scan ended meanwhile stays alive for as long as the caller holds it.
    std::shared_ptr<ANCPacketReader> Find(const void* handle) const;
    // Ends the scan of a handle; false when it names none.
    bool Remove(const void* handle);

private:
    mutable std::mutex mLock;
    std::map<const void*, std::shared_ptr<ANCPacketReader>> mScans;
};

}  // namespace Vexilo
