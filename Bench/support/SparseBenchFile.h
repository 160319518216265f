#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A file NAME in a fresh temporary folder (PREFIX-XXXXXX), written piece by
// piece at any offset; what is never written stays a hole. The folder and
// everything in it go with the object. Failures throw std::runtime_error.
class SparseBenchFile {
public:
    SparseBenchFile(const std::string& folderPrefix, const std::string& name);
    ~SparseBenchFile();
    SparseBenchFile(const SparseBenchFile&) = delete;
    SparseBenchFile& operator=(const SparseBenchFile&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    // Sets the file's size without writing anything.
    void Resize(std::uint64_t size);
    void WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
    // Closes the file once written; the file stays until the object goes.
    void Close();

private:
    std::filesystem::path mFolder;
    std::filesystem::path mPath;
    int mFile = -1;
};

// Key and 4-byte length of a fill KLV whose value of VALUE_LENGTH bytes follows
// (a hole in a sparse file keeps a body a valid run of KLVs this way).
constexpr std::uint64_t kFillHeaderSize = 20;
std::vector<std::uint8_t> FillHeader(std::uint64_t valueLength);
