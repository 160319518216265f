#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MXF/SDK/DataIO/DataSource.h"

namespace MXF {
namespace SDK {
namespace DataIO {
namespace File {

// A read-only file. Small reads are served from a read-ahead buffer of `blockSize`
// bytes; the file size is asked of the system each time it is needed, so a file
// that grows while it is open is read to its current end.
class MXFSDK_API FileDataSource : public RandomAccessDataSource {
public:
    // Throws Exceptions::IOError when the file cannot be opened.
    explicit FileDataSource(const std::u16string& path, std::uint32_t blockSize = 65536);
    explicit FileDataSource(const std::string& utf8Path, std::uint32_t blockSize = 65536);
    ~FileDataSource() override;
    FileDataSource(const FileDataSource&) = delete;
    FileDataSource& operator=(const FileDataSource&) = delete;

    std::uint64_t absoluteOffset() override { return mPosition; }
    bool endOfStream() override { return remaining() == 0; }
    std::uint64_t read(std::uint8_t* buffer, std::uint64_t count) override;
    std::uint64_t skip(std::uint64_t count) override;
    std::uint64_t remaining() override;
    void discard() override;
    std::uint64_t seek(std::uint64_t position) override;

    const std::string& path() const { return mPath; }
    // The current size of the file.
    std::uint64_t size();

private:
    void open();
    std::uint64_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::uint64_t count);

    std::string mPath;
    int mFd = -1;
    std::uint64_t mPosition = 0;
    std::vector<std::uint8_t> mBuffer;
    std::uint64_t mBufferStart = 0;
    std::uint64_t mBufferLength = 0;
};

}  // namespace File
}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
