#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CodedPictures.h"
#include "FFmpeg.h"

namespace Quenza {

// What a pooled MPEG-2 codec keeps of the end of its last buffer, so that the
// buffer of the next GOP, which a sequential read begins with that buffer's
// last key frame and the reference picture after it, carries on with the codec
// as it stands instead of flushing it and decoding the key frame again.
//
// The coded bytes of those pictures are kept and compared with the next
// buffer's first pictures: only the very same pictures, already decoded into
// the codec's references, let it carry on. Pictures decoded from the same
// references and the same bytes are the same, so the pictures are bit-exact.
struct StreamCarry {
    // The buffer's last key frame and the reference picture after it, as the
    // next read begins (the B pictures between them, shown before the key
    // frame and left out by that read, are not among them).
    std::vector<std::vector<std::uint8_t>> head;
    // The packet time each head picture was sent with.
    std::vector<std::int64_t> headTimes;
    // The key frame's picture, given out already with the buffer before.
    FramePtr key;
    // The head was recorded (the buffer before was decoded to its end).
    bool recorded = false;
    // The codec holds the head's pictures and nothing else: the key frame
    // given out, the picture after it still to come, the codec not drained.
    bool continuable = false;
    // Packet time of the next buffer's first picture.
    std::int64_t nextTime = 0;

    // Forgets the head (the packet times go on).
    void Clear()
    {
        head.clear();
        headTimes.clear();
        key.reset();
        recorded = false;
        continuable = false;
    }
    // Whether the buffer's first pictures are the head's.
    bool BeginsWith(const std::uint8_t* data, const std::vector<CodedPicture>& pictures) const;
};

}  // namespace Quenza
