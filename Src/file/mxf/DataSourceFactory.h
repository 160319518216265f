#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "file/mxf/CustomFileDataSource.h"

namespace Vexilo {

using CustomFileDataSourcePtr = std::shared_ptr<MXFUtils::CustomFileDataSource>;

// Opens PATH as the plug-in's data source with a read buffer of BUFFER_SIZE
// bytes (bounded by the data source). The MXF library's IOError "Cannot access
// file" reaches the caller when the file cannot be opened; the pointer is empty
// when the object cannot be allocated.
CustomFileDataSourcePtr CreateCustomFileDataSource(const std::u16string& path, std::uint32_t bufferSize);

}  // namespace Vexilo
