/*
 * Makes a large test file that takes little disk space: Resize sets its length, WriteAt fills in
 * chosen bytes, and the rest stays a hole that reads as zeros. Close ends the writing, after which
 * both throw; the destructor closes the file and deletes its temporary folder.
 */
#include "SparseBenchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/Keys.h"

SparseBenchFile::SparseBenchFile(const std::string& folderPrefix, const std::string& name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (folderPrefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mFolder = pattern;
    mPath = mFolder / name;
    mFile = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (mFile < 0)
        throw std::runtime_error("cannot make the sparse file");
}

SparseBenchFile::~SparseBenchFile()
{
    Close();
    // The overload with an error code does not report a failed removal by throwing, which would
    // end the process from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
}

void SparseBenchFile::Resize(std::uint64_t size)
{
    if (mFile < 0 || ::ftruncate(mFile, static_cast<off_t>(size)) != 0)
        throw std::runtime_error("cannot make the sparse file");
}

void SparseBenchFile::WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    if (mFile < 0 || ::pwrite(mFile, bytes.data(), bytes.size(), static_cast<off_t>(offset)) !=
                         static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write the sparse file");
}

void SparseBenchFile::Close()
{
    if (mFile >= 0)
        ::close(mFile);
    mFile = -1;
}

std::vector<std::uint8_t> FillHeader(std::uint64_t valueLength)
{
    std::vector<std::uint8_t> header(MXF::SDK::KLV::Keys::kFill.data(), MXF::SDK::KLV::Keys::kFill.data() + 16);
    // The key fills the first 16 bytes; this makes room for the 4-byte length written behind it.
    header.resize(kFillHeaderSize);
    MXF::SDK::KLV::BER::encode(valueLength, header.data() + 16, 4);
    return header;
}
