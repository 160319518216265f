/*
 * Only std::bad_alloc becomes an empty pointer; whatever else the constructor throws, an open
 * failure included, reaches the caller.
 */
#include "file/mxf/DataSourceFactory.h"

#include <new>

namespace Vexilo {

CustomFileDataSourcePtr CreateCustomFileDataSource(const std::u16string& path, std::uint32_t bufferSize)
{
    try {
        return std::make_shared<MXFUtils::CustomFileDataSource>(path, bufferSize);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace Vexilo
