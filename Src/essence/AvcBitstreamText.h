#pragma once
#include <cstdint>
#include <string>

#include "essence/AVCStreamClassification.h"

namespace Vexilo {

// The analysis text of an AVC camera bitstream: classifies the first frame's
// bytes (ClassifyAVCStream with longGop and info passed through), writes the
// kind, and appends the family's line and, when info is given and has one, the
// bit-rate class line to text.
void BuildAvcBitstreamText(std::u16string& text, std::int64_t& kind, const std::uint8_t* data, std::int32_t size,
                           bool longGop, AvcStreamInfo* info);

}  // namespace Vexilo
