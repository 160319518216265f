#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Tolvar/Export.h"

namespace Tolvar {

// A file of the host's file layer over a POSIX descriptor. Results follow the
// host's convention: 0 or more is success, negative is failure.
class TOLVAR_API File {
public:
    // Access flags.
    static constexpr std::uint32_t kAccessRead = 1;
    static constexpr std::uint32_t kAccessWrite = 2;
    // Share flags. Kept for the callers' sake: POSIX files are never locked
    // against other readers or writers, which also lets a file that another
    // program is still writing be read (growing files).
    static constexpr std::uint32_t kShareRead = 1;
    static constexpr std::uint32_t kShareWrite = 2;
    // Creation dispositions.
    static constexpr std::uint32_t kCreateNew = 1;      // create; fails when the file exists
    static constexpr std::uint32_t kCreateAlways = 2;   // create or truncate
    static constexpr std::uint32_t kOpenAlways = 4;     // open, creating when missing
    static constexpr std::uint32_t kOpenExisting = 8;   // open; fails when missing
    // Attribute flags (not used on this platform).
    static constexpr std::uint32_t kAttributeNormal = 1;

    // Result of CopyWithProgress when the progress callback asks to stop.
    static constexpr std::int32_t kCopyCancelled = static_cast<std::int32_t>(0xA00F0002u);
    static constexpr std::int32_t kError = -1;

    enum class SeekOrigin { kBegin, kCurrent, kEnd };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens or creates path. Answers 0, or kError (the file stays closed).
    std::int32_t Create(std::u16string_view path, std::uint32_t access, std::uint32_t share,
                        std::uint32_t disposition, std::uint32_t attributes, bool flag = false);
    // Opens an existing file for reading.
    std::int32_t Open(std::u16string_view path);
    bool IsOpen() const { return mDescriptor >= 0; }
    void Close();

    // Kept for the callers' sake; reads go straight to the system.
    void SetBufferSize(std::uint32_t bytes) { mBufferSize = bytes; }
    // Bytes read or written (fewer at the end of the file), or kError.
    std::int64_t Read(void* buffer, std::uint32_t count);
    std::int64_t Write(const void* buffer, std::uint32_t count);
    std::int32_t Flush();
    // Moves the position; a target before the start of the file is refused, the
    // position stays where it was and the answer is false.
    bool SetFilePointer(std::int64_t offset, SeekOrigin origin);
    std::int64_t GetFilePointer() const;
    // Size of the open file, or kError.
    std::int64_t GetSize() const;

    // Path helpers.
    static bool Exists(std::u16string_view path);
    static bool SizeOnDisk(std::u16string_view path, std::uint64_t& size);
    // Modification time in nanoseconds since 1970 (8 bytes), for files only.
    static bool GetLastModificationTime(std::u16string_view path, std::uint64_t& time);
    static bool GetLastModificationTimeForFolder(std::u16string_view path, std::uint64_t& time);
    static bool Delete(std::u16string_view path);
    // Renames from to to, replacing a file at to; both must be on one file system.
    static bool Move(std::u16string_view from, std::u16string_view to);
    // A path beside path that names no file yet, for writing a file first under
    // a temporary name and then moving it into place.
    static std::u16string MakeUniqueTempPath(std::u16string_view path);

    // Copies source to a new file destination (an existing destination is not
    // overwritten: kError). The callback gets the fraction copied so far and
    // record, and stops the copy by answering false (kCopyCancelled). A copy that
    // does not finish leaves no destination behind. Answers 0 on success.
    using CopyProgress = bool (*)(float fraction, void* record);
    static std::int32_t Copy(std::u16string_view source, std::u16string_view destination);
    static std::int32_t CopyWithProgress(std::u16string_view source, std::u16string_view destination,
                                         CopyProgress progress, void* record);
    // Test seam: the following copies fail with result (0 turns it off) after
    // writing afterBytes bytes.
    static void SetCopyFailureForTests(std::int32_t result, std::uint64_t afterBytes = 0);

private:
    int mDescriptor = -1;
    std::uint32_t mBufferSize = 0;
};

}  // namespace Tolvar
