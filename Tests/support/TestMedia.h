#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace VexiloTest {

// The shared, read-only test media: the folder the environment variable
// VEXILO_MEDIA names, else the build's default (the CMake cache entry
// VEXILO_MEDIA_DIR, ../shared/media beside the sources unless set).
std::filesystem::path MediaDir();
// Path of a file below the media folder, e.g. MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").
std::filesystem::path MediaPath(const std::string& relative);
// Whether the media folder holds any MXF file.
bool MediaPresent();
// Whether missing media is a failure rather than a reason to skip (VEXILO_REQUIRE_MEDIA=1).
bool MediaRequired();
// The one line a media test gives when the media is missing.
std::string MissingMediaMessage();

// Every MXF file below the media folder, relative to it and sorted; empty when the
// folder is missing. Loops over it belong after VEXILO_NEEDS_MEDIA().
std::vector<std::string> AllMediaFiles();
// The parameters of a suite with one case per media file: AllMediaFiles(), or one
// placeholder when the media is missing, so that the suite still has a case to
// report as skipped (its SetUp or body starts with VEXILO_NEEDS_MEDIA()).
std::vector<std::string> MediaParameters();
// A media file's relative path as a test-parameter name (letters, digits and '_').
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

// First statement of a test (or of its fixture's SetUp) that reads the shared
// media: without the media the test is skipped with one line saying where it was
// looked for, or fails when VEXILO_REQUIRE_MEDIA=1.
#define VEXILO_NEEDS_MEDIA()                                                \
    do {                                                                    \
        if (!::VexiloTest::MediaPresent()) {                                \
            if (::VexiloTest::MediaRequired())                              \
                FAIL() << ::VexiloTest::MissingMediaMessage();              \
            else                                                            \
                GTEST_SKIP() << ::VexiloTest::MissingMediaMessage();        \
        }                                                                   \
    } while (false)
