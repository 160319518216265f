/*
 * Checks lookups in the shared settings table, cleared before and after so that no entry reaches
 * another test.
 */
#include <gtest/gtest.h>

#include "brellcore/debug/DebugDatabase.h"

using brellcore::debug::DebugDatabase;

TEST(DebugDatabase, AbsentKeyGivesDefaultAndTextEntriesParse)
{
    DebugDatabase& db = DebugDatabase::Instance();
    db.Clear();
    EXPECT_EQ(db.GetEntry("VexiloEnable", "true"), "true");
    // Only the first equals sign divides an entry, so B holds x=y.
    db.SetEntriesFromText("A=1;;B=x=y;=skipped;C");
    EXPECT_EQ(db.GetEntry("A", "d"), "1");
    EXPECT_EQ(db.GetEntry("B", "d"), "x=y");
    EXPECT_EQ(db.GetEntry("C", "d"), "d");
    EXPECT_EQ(db.GetEntry("", "d"), "d");
    db.Clear();
}
