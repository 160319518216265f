#pragma once
#include <cstdint>

#include "host/AudioHandler.h"

namespace Vexilo {

// Serves selector 25: the run of sample frames the host's audio request record
// asks for, written as 32-bit floats into one host buffer per output channel,
// with silence after the clip's end. 0; 1 when the request starts beyond the
// clip's end (or the clip has no audio the handler was configured for); a
// reader's code when a block cannot be read.
std::int32_t ImportAudio(AudioHandler& handler, Vexilo* importer, const void* requestRecord);

}  // namespace Vexilo
