#pragma once
#include <cstddef>
#include <cstdint>

namespace AncFuzz {

// Reads one input as the value of a SMPTE 436M ancillary-data element, as the
// caption scan does (the plug-in's parser, and the caption packet it finds),
// and every packet's payload as the host reads a caption packet (the cc_data
// triplets of a CDP through the CEA-608 decoder). Every read must stay inside
// the input; a crash or a sanitizer report is a fault.
void ParseOneElement(const std::uint8_t* data, std::size_t size);

}  // namespace AncFuzz
