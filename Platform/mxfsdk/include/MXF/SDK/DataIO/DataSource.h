#pragma once
#include <cstdint>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace DataIO {

// A sequential source of bytes. The library reaches every file only through these
// calls, and whatever a source throws (for example an I/O error or a timeout of the
// host's own source) passes through the library unchanged.
class MXFSDK_API DataSource {
public:
    virtual ~DataSource();
    // Position of the next byte to be read, from the start of the file.
    virtual std::uint64_t absoluteOffset() = 0;
    virtual bool endOfStream() = 0;
    // Reads up to `count` bytes; answers how many arrived (fewer only at the end).
    virtual std::uint64_t read(std::uint8_t* buffer, std::uint64_t count) = 0;
    // Moves on by up to `count` bytes; answers how far it moved.
    virtual std::uint64_t skip(std::uint64_t count) = 0;
};

// A source that knows how much is left. The library asks `remaining` each time it
// needs it and never keeps the answer, because a file being written grows.
class MXFSDK_API BoundedDataSource : public virtual DataSource {
public:
    ~BoundedDataSource() override;
    // Bytes between the position and the current end; 0 when the position is at or
    // past the end (never a wrapped value).
    virtual std::uint64_t remaining() = 0;
    // Forgets any bytes buffered ahead, so the next read goes to the medium.
    virtual void discard() = 0;
};

class MXFSDK_API RandomAccessible {
public:
    virtual ~RandomAccessible();
    // Moves to an absolute position (which may lie past the current end);
    // answers the position reached.
    virtual std::uint64_t seek(std::uint64_t position) = 0;
};

class MXFSDK_API RandomAccessDataSource : public virtual BoundedDataSource, public virtual RandomAccessible {
public:
    ~RandomAccessDataSource() override;
};

// Reads exactly `count` bytes or answers false (the source then stands wherever the
// short read left it).
MXFSDK_API bool readFully(DataSource& source, std::uint8_t* buffer, std::uint64_t count);

}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
