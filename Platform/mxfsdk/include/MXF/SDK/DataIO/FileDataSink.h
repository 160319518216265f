#pragma once
#include <cstdint>
#include <string>

#include "MXF/SDK/DataIO/DataSink.h"

namespace MXF {
namespace SDK {
namespace DataIO {
namespace File {

// A file written from the start (created or truncated).
class MXFSDK_API FileDataSink : public RandomAccessDataSink {
public:
    // Throws Exceptions::IOError when the file cannot be created.
    explicit FileDataSink(const std::u16string& path);
    explicit FileDataSink(const std::string& utf8Path);
    ~FileDataSink() override;
    FileDataSink(const FileDataSink&) = delete;
    FileDataSink& operator=(const FileDataSink&) = delete;

    std::uint64_t absoluteOffset() override { return mPosition; }
    std::uint64_t write(const std::uint8_t* buffer, std::uint64_t count) override;
    std::uint64_t seek(std::uint64_t position) override;
    void flush() override;
    void close();

private:
    void open();

    std::string mPath;
    int mFd = -1;
    std::uint64_t mPosition = 0;
};

}  // namespace File
}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
