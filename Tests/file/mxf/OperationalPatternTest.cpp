/*
 * Turns MXF operational pattern labels, given as dotted hex text, into a description and a numeric
 * kind, and checks both results. Fixed cases cover known labels and near misses, and a walk over
 * the rows of OperationalPatternTable checks the table itself. Descriptions pass through the
 * Localizer, whose translations stay in force between calls, so the test that sets them has to
 * clear them again. The last test compares the results with the reference readings of the shared
 * media files.
 */
#include <gtest/gtest.h>

#include "MXF/SDK/Types/UniversalLabel.h"
#include "support/Reference.h"
#include "support/TestMedia.h"
#include "brellcore/localization/Localizer.h"
#include "brellcore/text/Unicode.h"
#include "file/mxf/OperationalPattern.h"

namespace {

using namespace Vexilo;
using brellcore::text::AsciiToUTF16;

// Kinds are coarser than descriptions: 1 stands for both OP-Atom forms, 2 for OP1a and also OP1x,
// 3 for OP1b and 4 for the proxy pattern. A label without a row gives 0.
struct PatternCase {
    const char* label;
    const char16_t* description;
    std::uint32_t kind;
};

TEST(OperationalPatternTest, LabelsGiveTheirDescriptionAndKind)
{
    // In the OP1a and OP1b labels the last byte but one holds flags: 8 for MultiTrack, 4 for
    // NonStream, 2 for External, with 1 set throughout. So 09 (8+1) reads MultiTrack Stream
    // Internal, 05 (4+1) UniTrack NonStream Internal, and 0f (8+4+2+1) MultiTrack NonStream
    // External.
    const PatternCase cases[] = {
        {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00",
         u"MXF OP1a (type: SingleItem SinglePackage MultiTrack Stream Internal)", 2},
        {"06.0e.2b.34.04.01.01.02.0d.01.02.01.10.00.00.00", u"MXF-OP Atom (type: 1 Track 1 SourceClip)", 1},
        {"06.0e.2b.34.04.01.01.02.0d.01.02.01.10.03.00.00", u"MXF-OP Atom (type: N Tracks N SourceClips)", 1},
        {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.00.00.00", u"MXF OP1x (type: SingleItem AnyPackage)", 2},
        {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.05.00",
         u"MXF OP1b (type: SingleItem GangedPackages UniTrack NonStream Internal)", 3},
        {"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.0f.00",
         u"MXF OP1b (type: SingleItem GangedPackages MultiTrack NonStream External)", 3},
        {"06.0e.2b.34.04.01.01.01.0e.06.02.01.40.01.09.00", u"MXF PROXY (type: AV)", 4},
        // The registry version byte does not decide: OP-Atom registered under
        // version 01, OP1a under version 05.
        {"06.0e.2b.34.04.01.01.01.0d.01.02.01.10.00.00.00", u"MXF-OP Atom (type: 1 Track 1 SourceClip)", 1},
        {"06.0e.2b.34.04.01.01.05.0d.01.02.01.01.01.01.00",
         u"MXF OP1a (type: SingleItem SinglePackage UniTrack Stream Internal)", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetOperationalPatternDescription(AsciiToUTF16(c.label)), c.description);
        EXPECT_EQ(GetOperationalPatternKind(AsciiToUTF16(c.label)), c.kind);
        // The overload taking a parsed label must agree with the one taking text.
        EXPECT_EQ(GetOperationalPatternKind(MXF::SDK::Types::UniversalLabel(std::string(c.label))), c.kind);
    }
}

TEST(OperationalPatternTest, LabelsInNoRowGiveTheUnknownTextFollowedByTheLabel)
{
    const char* const labels[] = {
        "06.0e.2b.34.04.01.01.01.0d.01.02.01.02.01.01.00",  // OP2a
        "06.0E.2B.34.04.01.01.01.0D.01.02.01.01.01.09.00",  // upper-case hex
        "06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.02.00",  // an even qualifier
        "060e2b34040101010d01020101010900",                  // no full stops
        "06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00 ",  // a trailing blank
        "",
    };
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        // The label is appended exactly as passed in, so its upper-case digits or trailing blank
        // show up in the message.
        EXPECT_EQ(GetOperationalPatternDescription(AsciiToUTF16(label)), u"Unknown MXF OP: " + AsciiToUTF16(label));
        EXPECT_EQ(GetOperationalPatternKind(AsciiToUTF16(label)), 0u);
    }
}

TEST(OperationalPatternTest, DescriptionsComeFromTheHostsTextsUnderTheirExactKeys)
{
    auto& localizer = brellcore::localization::Localizer::Get();
    // The key without a suffix belongs to one particular OP1b row, not to a general default.
    localizer.SetTranslation("$$$/Mirelan/Importers/Vexilo/Desc", u"OP1b nicht-Strom intern");
    localizer.SetTranslation("$$$/Mirelan/Importers/Vexilo/DesckOP_ATOM_1TRACK_1CLIP", u"OP-Atom einfach");
    // This translation is only the prefix; its trailing blank separates it from the label, as in
    // "Unbekannt: " + "x".
    localizer.SetTranslation("$$$/Mirelan/Importers/Vexilo/DesckOP_ATOM_Unknown", u"Unbekannt: ");
    EXPECT_EQ(GetOperationalPatternDescription(u"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.02.05.00"),
              u"OP1b nicht-Strom intern");
    EXPECT_EQ(GetOperationalPatternDescription(u"06.0e.2b.34.04.01.01.02.0d.01.02.01.10.00.00.00"),
              u"OP-Atom einfach");
    EXPECT_EQ(GetOperationalPatternDescription(u"x"), u"Unbekannt: x");
    // "DescK" and "Desck" are different keys.
    EXPECT_EQ(GetOperationalPatternDescription(u"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.00.00.00"),
              u"MXF OP1x (type: SingleItem AnyPackage)");
    // Other tests here expect the English texts. The EXPECT checks above do not leave the function
    // when they fail, so this line is still reached.
    localizer.ClearTranslations();
}

TEST(OperationalPatternTest, EveryRowHasAWellFormedLabelAndKind)
{
    for (const auto& row : OperationalPatternTable::kRows) {
        SCOPED_TRACE(row.label);
        MXF::SDK::Types::UniversalLabel label;
        ASSERT_TRUE(MXF::SDK::Types::UniversalLabel::fromString(row.label, label));
        EXPECT_EQ(label.toString(0), row.label);
        // Comparing addresses also catches duplicate labels: Find can return only one of two equal
        // rows, so the other would fail here.
        EXPECT_EQ(OperationalPatternTable::Find(label), &row);
        // 0 is the answer for an unknown label, so a row using it could not be told apart from a
        // miss.
        EXPECT_NE(row.kind, 0u);
    }
}

// The kind of every shared media file agrees with the family that the
// reference's own reading of the label names.
TEST(OperationalPatternTest, SharedMediaPatternsHaveTheirKinds)
{
    VEXILO_NEEDS_MEDIA();
    for (const auto& file : VexiloTest::AllMediaFiles()) {
        SCOPED_TRACE(file);
        const auto op = VexiloTest::LoadReference(file)["container"]["operational_pattern"];
        const std::string label = VexiloTest::DottedLabel(op["label"].get<std::string>());
        const std::string family = op["text"].get<std::string>();
        const std::u16string description = GetOperationalPatternDescription(AsciiToUTF16(label));
        // rfind with position 0 tests only the start of the string, so this is a prefix check.
        if (family.rfind("OP-Atom", 0) == 0) {
            EXPECT_EQ(GetOperationalPatternKind(AsciiToUTF16(label)), 1u);
            EXPECT_EQ(description.rfind(u"MXF-OP Atom (type: ", 0), 0u);
        } else if (family.rfind("OP1a", 0) == 0) {
            EXPECT_EQ(GetOperationalPatternKind(AsciiToUTF16(label)), 2u);
            // Kind 2 alone would also let OP1x through; "SinglePackage" rules it out, as OP1x says
            // "AnyPackage".
            EXPECT_EQ(description.rfind(u"MXF OP1a (type: SingleItem SinglePackage", 0), 0u);
            const bool multiTrack = family.find("multi-track") != std::string::npos;
            EXPECT_EQ(description.find(u"MultiTrack") != std::u16string::npos, multiTrack);
        } else {
            // A media file of another family fails the test, so new media cannot pass without
            // being checked.
            ADD_FAILURE() << "pattern " << family << " not covered";
        }
    }
}

}  // namespace
