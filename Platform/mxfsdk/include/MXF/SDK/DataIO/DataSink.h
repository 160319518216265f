#pragma once
#include <cstdint>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace DataIO {

// A destination of bytes, for serialising packs, sets and segments.
class MXFSDK_API DataSink {
public:
    virtual ~DataSink();
    virtual std::uint64_t absoluteOffset() = 0;
    // Writes all `count` bytes or throws Exceptions::IOError; answers `count`.
    virtual std::uint64_t write(const std::uint8_t* buffer, std::uint64_t count) = 0;
    virtual void flush() {}
};

class MXFSDK_API RandomAccessDataSink : public virtual DataSink {
public:
    ~RandomAccessDataSink() override;
    virtual std::uint64_t seek(std::uint64_t position) = 0;
};

}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
