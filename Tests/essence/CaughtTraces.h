#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brellcore/debug/Trace.h"

namespace EssenceTest {

// A test whose Vexilo trace lines, up to a level, are caught in mLines instead
// of written out.
class CaughtTraces : public ::testing::Test {
protected:
    explicit CaughtTraces(int level = 6) : mLevel(level) {}

    void SetUp() override
    {
        brellcore::debug::SetTraceLevel("Vexilo", mLevel);
        brellcore::debug::SetTraceSink([this](const std::string& line) { mLines.push_back(line); });
    }
    void TearDown() override
    {
        brellcore::debug::SetTraceSink({});
        brellcore::debug::ResetTraceLevels();
    }
    bool Traced(const std::string& text) const
    {
        for (const std::string& line : mLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> mLines;

private:
    int mLevel;
};

}  // namespace EssenceTest
