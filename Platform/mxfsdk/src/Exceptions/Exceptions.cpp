/*
 * Stores each exception's message in narrow and UTF-16 form at construction, together with the
 * source position, so what() only hands out a stored string.
 */
#include "MXF/SDK/Exceptions/Exceptions.h"

#include "Exceptions/TextConversion.h"

namespace MXF {
namespace SDK {
namespace Exceptions {

BaseException::BaseException(const std::string& message, const char* sourceFile, int line)
    : mNarrow(message), mWide(Types::TextConversion::toUTF16(message)), mSourceFile(sourceFile), mLine(line)
{
}

BaseException::~BaseException() = default;

// The pointer belongs to the exception object and is valid no longer than that object.
const char* BaseException::what() const noexcept { return mNarrow.c_str(); }

IOError::~IOError() = default;
InvalidFormat::~InvalidFormat() = default;
InvalidIndexSegment::~InvalidIndexSegment() = default;
InvalidLength::~InvalidLength() = default;
KeyNotFound::~KeyNotFound() = default;
NotEnoughData::~NotEnoughData() = default;

}  // namespace Exceptions
}  // namespace SDK
}  // namespace MXF
