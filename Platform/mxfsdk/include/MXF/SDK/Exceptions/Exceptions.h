#pragma once
#include <exception>
#include <string>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace Exceptions {

// Root of every failure the library reports. what() gives narrow UTF-8 text,
// message() the same text as UTF-16 (the host's text form).
class MXFSDK_API BaseException : public std::exception {
public:
    BaseException(const std::string& message, const char* sourceFile = nullptr, int line = 0);
    ~BaseException() override;

    const char* what() const noexcept override;
    const std::u16string& message() const noexcept { return mWide; }
    const char* sourceFile() const noexcept { return mSourceFile; }
    int line() const noexcept { return mLine; }

private:
    std::string mNarrow;
    std::u16string mWide;
    const char* mSourceFile;
    int mLine;
};

#define MXFSDK_DECLARE_EXCEPTION(Name)                                                      \
    class MXFSDK_API Name : public BaseException {                                          \
    public:                                                                                 \
        Name(const std::string& message, const char* sourceFile = nullptr, int line = 0)    \
            : BaseException(message, sourceFile, line) {}                                   \
        ~Name() override;                                                                   \
    };

// The data source failed to read, seek or open.
MXFSDK_DECLARE_EXCEPTION(IOError)
// Bytes that do not form what the standard allows at that place.
MXFSDK_DECLARE_EXCEPTION(InvalidFormat)
// An index table segment that cannot be used.
MXFSDK_DECLARE_EXCEPTION(InvalidIndexSegment)
// A length that does not fit its item or its container.
MXFSDK_DECLARE_EXCEPTION(InvalidLength)
// An edit unit or key that has no packet.
MXFSDK_DECLARE_EXCEPTION(KeyNotFound)
// Fewer bytes in the source than a KLV or value declares.
MXFSDK_DECLARE_EXCEPTION(NotEnoughData)

#undef MXFSDK_DECLARE_EXCEPTION

}  // namespace Exceptions
}  // namespace SDK
}  // namespace MXF
