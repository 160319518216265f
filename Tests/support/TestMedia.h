#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace VexiloTest {

// Folder of the shared, read-only test media; VEXILO_MEDIA overrides the build's default.
std::filesystem::path MediaDir();
// Path of a file below the media folder, e.g. MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").
std::filesystem::path MediaPath(const std::string& relative);
// Every MXF file below the media folder, relative to it and sorted; empty when the
// folder is missing.
std::vector<std::string> AllMediaFiles();
// A media file's relative path as a test-parameter name (letters and digits only).
std::string MediaTestName(const std::string& relative);
// Folder of the build's runtime artefacts (plug-in, tools, dictionaries).
std::filesystem::path BinDir();

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

}  // namespace VexiloTest
