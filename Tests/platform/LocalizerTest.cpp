/*
 * Checks text lookup and placeholder filling. Lookup returns a translation set for the key, or
 * else the default after the equals sign, and text without a key prefix comes back as it is. The
 * localizer is a shared instance, so both tests clear its translations first.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "brellcore/localization/Localizer.h"

using brellcore::localization::Localizer;
using brellcore::localization::ZString;

TEST(Localizer, KeyGivesHostTextOrTheDefaultAfterTheEqualsSign)
{
    Localizer& localizer = Localizer::Get();
    localizer.ClearTranslations();
    EXPECT_EQ(localizer.Lookup("$$$/Mirelan/Importers/Vexilo/Name=MXF"), u"MXF");
    EXPECT_EQ(localizer.Lookup("$$$/Mirelan/Importers/Vexilo/ShortName=MXF "), u"MXF ");
    EXPECT_EQ(localizer.Lookup("$$$/Mirelan/Importers/Vexilo/kResAnalysisDetailscaption=^nMXF File details:^n"),
              u"\nMXF File details:\n");
    // Only the first equals sign splits key from default. "^^" stands for one caret, so "^^n"
    // becomes "^n" and not a line break.
    EXPECT_EQ(localizer.Lookup("$$$/A/B=x=y ^^n"), u"x=y ^n");
    EXPECT_EQ(localizer.Lookup(u"$$$/A/Wide=\u00e9t\u00e9"), u"\u00e9t\u00e9");
    EXPECT_EQ(localizer.Lookup("plain text"), u"plain text");

    localizer.SetTranslation("$$$/Mirelan/Importers/Vexilo/Name", u"MXF-Datei^n");
    EXPECT_EQ(localizer.Lookup("$$$/Mirelan/Importers/Vexilo/Name=MXF"), u"MXF-Datei\n");
    localizer.ClearTranslations();
    EXPECT_EQ(localizer.Lookup("$$$/Mirelan/Importers/Vexilo/Name=MXF"), u"MXF");
}

TEST(Localizer, ZStringFillsPlaceholdersOnce)
{
    Localizer::Get().ClearTranslations();
    // The "@1" inside the first argument must survive, so inserted text is not searched for
    // placeholders.
    EXPECT_EQ(ZString("$$$/E/Read=Read error in @0 at frame @1.^n", {u"/m/@1.mxf", u"-12"}),
              u"Read error in /m/@1.mxf at frame -12.\n");
    EXPECT_EQ(ZString("$$$/E/Gap=@0 and @2 and @9", {u"a"}), u"a and @2 and @9");
    EXPECT_EQ(ZString("$$$/E/All=@9@8@0", {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}), u"980");
    EXPECT_EQ(ZString(u"$$$/E/End=50@", {u"x"}), u"50@");
    // Placeholders have a single digit, @0 to @9, so an eleventh argument is refused.
    EXPECT_THROW(ZString("$$$/E/Many=@0", {u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u""}),
                 std::invalid_argument);
}
