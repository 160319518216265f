/*
 * Holds the interfaces' out-of-line destructors and a helper that repeats short reads until the
 * count is met.
 */
#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/DataIO/DataSource.h"

namespace MXF {
namespace SDK {
namespace DataIO {

DataSource::~DataSource() = default;
BoundedDataSource::~BoundedDataSource() = default;
RandomAccessible::~RandomAccessible() = default;
RandomAccessDataSource::~RandomAccessDataSource() = default;
DataSink::~DataSink() = default;
RandomAccessDataSink::~RandomAccessDataSink() = default;

// A zero-byte read means the end: the result is false, and buffer keeps the bytes already read.
bool readFully(DataSource& source, std::uint8_t* buffer, std::uint64_t count)
{
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t got = source.read(buffer + done, count - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
