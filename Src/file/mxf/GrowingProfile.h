#pragma once
#include <cstdint>

#include "MXF/SDK/Essence/ContentStorageProfile.h"

namespace Vexilo {

// The content-storage profile given to readers of a clip-wrapped file that is still
// being written: the declared durations and the clip KLV's length are not trusted
// (the writer fills them in at the end), so the essence is read as far as the file
// currently reaches. Every other query keeps the library's own answer.
class GrowingProfile : public MXF::SDK::MXFIO::ContentStorageProfile {
public:
    ~GrowingProfile() override;
    int declaredDuration(std::int64_t& duration) const override;
    int readsToEndOfData(bool& value) const override;
};

}  // namespace Vexilo
