/*
 * Checks which descriptor kind a file's metadata leads to, and what the chosen descriptor then
 * says about the file. A table of labels goes through the whole selection, while other tests ask
 * the label table and single prototypes directly. The later tests follow track timing into the
 * descriptor and build the information text from it. The catch-all kind depends on a debug entry
 * shared by the whole process, so the tests that switch it on must switch it off again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaughtTraces.h"
#include "SelectionFixture.h"
#include "brellcore/debug/DebugDatabase.h"
#include "brellcore/debug/Trace.h"
#include "essence/EssenceDescriptorInfoText.h"
#include "essence/CodingLabels.h"
#include "hostsdk/PixelFormats.h"

using EssenceTest::Choose;
using EssenceTest::KindOf;
using EssenceTest::PictureInfo;

namespace {

// One row: a coding label and the KindOf text expected for it, "none" where the selection gives no
// descriptor.
struct LabelCase {
    const char* label;
    const char* kind;
};

class LabelSelection : public ::testing::TestWithParam<LabelCase> {};

// Which kind a coding label ends with. Kinds whose analysis is not built yet
// recognise their labels but create nothing, so their files find no kind; so
// do DNx files whose first frame cannot be read (no file here) and Studio
// Profile files without a CDCI or RGBA descriptor.
TEST_P(LabelSelection, FirstAcceptingKindInPrototypeOrder)
{
    EssenceTest::HostRecord host;
    Vexilo::EssenceDescriptorInfo info = PictureInfo(GetParam().label, 1920, 1080);
    // The same picture properties go with each label, so the label alone makes the rows differ.
    // Steps of 2 across and 1 down mean 4:2:2 chroma, and they stay so even for labels of 4:2:0
    // codings.
    info.mPicture.mIsMPEG2Video = true;
    info.mPicture.mHorizontalSubsampling = 2;
    info.mPicture.mVerticalSubsampling = 1;
    EXPECT_EQ(KindOf(Choose(info, host)), GetParam().kind);
    // Checked for the refused labels too: a selection that ends with no kind must not have written
    // outside the record either.
    EXPECT_TRUE(host.GuardsIntact());
}

// The test names come from the row position (Case0, Case1 and so on), because a label's dots are
// not allowed in a test name. A row put in the middle therefore renames the ones after it.
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelSelection,
    ::testing::Values(
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.02.00", "MPEG2_IFrameEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.03.03.00", "MPEG2_420EssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.01.11.00", "MPEG2_420EssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.03.00", "MPEG2_420EssenceDescriptor"},
        // ffmpeg writes MP@H-14 under register version 03; the version byte is
        // not part of a label's identity.
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.05.03.00", "MPEG2_420EssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.03.0e.06.41.02.01.03.03.01", "MPEG2_420EssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.03.00", "MPEG2_422EssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.09.04.01.02.02.01.07.03.00", "MPEG2_422EssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.02.03.00", "MPEG2_422EssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.01", "IMXEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.05", "IMXEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.02.02.00", "IMXEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.00.00", "IMXEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.02", "AVCIEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.32.05", "AVCIEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.60.01", "AVCLongGopEssenceDescriptor"},
        // ffmpeg's long-GOP H.264 under register version 0a.
        LabelCase{"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.31.40.01", "AVCLongGopEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.02.04", "MPEG4_SimpleEssenceDescriptor"},
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.01", "none"},
        // Coding no kind lists (MP@ML intra, the generic H.264 label), and kinds
        // still to come.
        LabelCase{"06.0e.2b.34.04.01.01.03.04.01.02.02.01.01.10.00", "none"},
        LabelCase{"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.30.00.00", "none"},
        LabelCase{"06.0e.2b.34.04.01.01.0a.04.01.02.02.71.24.00.00", "none"},
        LabelCase{"06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.02.00", "none"},
        LabelCase{"06.0e.2b.34.04.01.01.01.04.01.02.01.01.02.01.01", "none"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A kind's table finds its row for a label whatever the label's registry
// version byte; every other byte counts.
TEST(LabelText, VersionByteIsLeftOutOfThePluginsComparisonsOnly)
{
    // The rows differ in the byte before the last, 03 against 00. The second is in capitals to
    // show that the case of the hex digits does not matter, and its null text shows that a row
    // without text can still be found.
    static const Vexilo::CodingLabelRow rows[] = {
        {"06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.03.00", "text"},
        {"06.0E.2B.34.04.01.01.08.04.01.02.02.01.05.00.00", nullptr},
    };
    const Vexilo::CodingLabels labels(rows);
    // Byte eight is 03 here and 08 in the row, and the row is still found. Comparing addresses
    // shows that Find answers with the caller's own row and not with a copy, so the array must
    // outlive the result.
    EXPECT_EQ(labels.Find(EssenceTest::Label("06.0e.2b.34.04.01.01.03.04.01.02.02.01.05.03.00")), &rows[0]);
    EXPECT_EQ(labels.Find(EssenceTest::Label("06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.00.00")), &rows[1]);
    // The byte before the last is 02, which is neither row's value, so there is no nearest match.
    EXPECT_EQ(labels.Find(EssenceTest::Label("06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.02.00")), nullptr);
    // Here the fourth byte is 35 instead of 34. Only the version byte is left out, not the whole
    // registry prefix.
    EXPECT_EQ(labels.Find(EssenceTest::Label("06.0e.2b.35.04.01.01.08.04.01.02.02.01.05.03.00")), nullptr);
    // The library's own label equality stays exact.
    EXPECT_NE(EssenceTest::Label("06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.03.00"),
              EssenceTest::Label("06.0e.2b.34.04.01.01.03.04.01.02.02.01.05.03.00"));
}

// Adds the reset of the catch-all entry to the trace-catching fixture of the same name.
class CaughtTraces : public EssenceTest::CaughtTraces {
protected:
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT, so the entry goes back to "false" in that case
        // too. Left at "true", it would let the catch-all answer in later tests that expect
        // "none".
        EssenceTest::CaughtTraces::TearDown();
        brellcore::debug::DebugDatabase::Instance().SetEntry("VexiloEatsEverything", "false");
    }
};

TEST_F(CaughtTraces, UnknownCodingIsTracedAndAnswersNothing)
{
    EssenceTest::HostRecord host;
    const char* label = "06.0e.2b.34.04.01.01.0d.04.01.02.02.7f.01.02.03";
    EXPECT_FALSE(Choose(PictureInfo(label, 720, 576), host));
    // On failure the message shows how many trace lines were caught, which tells a missing trace
    // from one with other wording.
    EXPECT_TRUE(Traced(std::string("<4> unsupported/unrecognized codec string UID ") + label)) << mLines.size();
}

TEST_F(CaughtTraces, CatchAllTakesEveryLabelWhenAskedTo)
{
    std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes;
    Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
    // Must hold before back() is used: the twelfth and last prototype is the catch-all.
    ASSERT_EQ(prototypes.size(), 12u);
    const auto label = EssenceTest::Label("06.0e.2b.34.04.01.01.0d.04.01.02.02.7f.01.02.03");
    // The same prototype object is asked before and after the entry changes. Its answer changes
    // with it, so the entry is looked up when the question is put, not when the prototypes are
    // built.
    EXPECT_FALSE(prototypes.back()->IsSupported(label));
    brellcore::debug::DebugDatabase::Instance().SetEntry("VexiloEatsEverything", "true");
    EXPECT_TRUE(prototypes.back()->IsSupported(label));
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo("06.0e.2b.34.04.01.01.0d.04.01.02.02.7f.01.02.03", 720, 576), host);
    ASSERT_EQ(KindOf(d), "OmnivorousEssenceDescriptor");
    EXPECT_EQ(d->mCodecTag, Vexilo::kCodecTagUnknown);
    EXPECT_EQ(d->mPixelFormat, hostsdk::PixelFormat("bgrx"));
    EXPECT_EQ(host.Image().Get<std::uint32_t>(Vexilo::ImageInfoRecord::kFixed48), 0u);
    EXPECT_EQ(host.Image().Width(), 720);
    // The label is as unknown as in the test above, but since the catch-all accepted it, the
    // selection must not report it as unsupported.
    EXPECT_FALSE(Traced("unsupported/unrecognized codec string UID"));
    // A kind that declines leaves the file to the catch-all too.
    d = Choose(PictureInfo("06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.01", 720, 576), host);
    EXPECT_EQ(KindOf(d), "OmnivorousEssenceDescriptor");
}

TEST(PrototypeOrder, KindsInTheirFixedPlaces)
{
    // The list starts with a null pointer to show that the builder replaces what the vector held.
    // If it only appended, the loop below would call KindName on null.
    std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes{nullptr};
    Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
    std::vector<std::string> kinds;
    for (const auto& p : prototypes)
        kinds.push_back(p->KindName());
    // The order is part of the behaviour: the first kind that accepts a file wins, so the
    // catch-all has to stay last. The indexes used below, such as 8 for DV, also rest on this
    // order.
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "DNxEssenceDescriptor", "J2KEssenceDescriptor", "AVCIEssenceDescriptor",
                         "AVCLongGopEssenceDescriptor", "MPEG2_IFrameEssenceDescriptor", "MPEG2_420EssenceDescriptor",
                         "MPEG2_422EssenceDescriptor", "IMXEssenceDescriptor", "DVEssenceDescriptor",
                         "MPEG4_SimpleEssenceDescriptor", "MPEG4StudioProfile_EssenceDescriptor",
                         "OmnivorousEssenceDescriptor"}));
    // The byte rules of the kinds still to come recognise their families.
    EXPECT_TRUE(prototypes[0]->IsSupported(EssenceTest::Label("06.0e.2b.34.04.01.01.0a.04.01.02.02.71.24.00.00")));
    EXPECT_TRUE(prototypes[1]->IsSupported(EssenceTest::Label("06.0e.2b.34.04.01.01.07.04.01.02.02.03.01.01.7f")));
    EXPECT_TRUE(prototypes[2]->IsSupported(EssenceTest::Label("06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.32.05")));
    EXPECT_TRUE(prototypes[8]->IsSupported(EssenceTest::Label("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.41.01")));
    // This label shares its first thirteen bytes with the DV label above and parts from it at the
    // fourteenth, 04 against 02. The rule must look that far to refuse it.
    EXPECT_FALSE(prototypes[8]->IsSupported(EssenceTest::Label("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.04.60.01")));
}

TEST(Selection, TrackTimingGoesToTheDescriptorBeforeItsAnalysis)
{
    EssenceTest::HostRecord host;
    Vexilo::EssenceDescriptorInfo info = PictureInfo("06.0e.2b.34.04.01.01.03.04.01.02.02.01.01.11.00", 720, 576);
    // The first timing value, 2, must come back as the first frame offset and the third, 250, as
    // the duration.
    auto d = Choose(info, host, nullptr, {std::int64_t(2), true, std::int64_t(250)});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetFirstFrameOffset(), 2);
    EXPECT_EQ(d->mDuration, 250);

    // That maker's one-frame files give their length in ContainerDuration only.
    info.mCompanyName = u"Avid Technology, Inc.";
    info.mPicture.mContainerDuration = 1;
    // With that company name, the container duration of 1 wins over the 250 of the track.
    d = Choose(info, host, nullptr, {std::nullopt, true, std::int64_t(250)});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mDuration, 1);
    // The container duration is still 1 here, yet the answer is 0: it replaces the length of a
    // track that has a sequence, but does not supply one where the timing is empty.
    d = Choose(info, host, nullptr, {});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mDuration, 0) << "no sequence: the duration stays unknown";
}

TEST(InfoText, WrapperWriterAndAnalysis)
{
    EssenceTest::HostRecord host;
    Vexilo::EssenceDescriptorInfo info = PictureInfo("06.0e.2b.34.04.01.01.03.04.01.02.02.01.01.11.00", 720, 576);
    info.mOperationalPattern = u"06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00";
    info.mProductName = u"OP1a Muxer";
    info.mVersionString = u"59.27.100";
    auto d = Choose(info, host);
    ASSERT_TRUE(d);
    // Starts with other text to show that the builder replaces the string instead of adding to it.
    std::u16string text = u"old";
    Vexilo::BuildEssenceDescriptorInfoText(*d, text);
    EXPECT_EQ(text, u"Wrapper type: MXF OP1a (type: SingleItem SinglePackage MultiTrack Stream Internal)\n"
                    u"File generated by: FFmpeg, OP1a Muxer (59.27.100)\n"
                    u"MPEG-2 420 MPML\n");

    // The pattern label and the version string stay set. Kind 0 alone drops the wrapper line, and
    // an empty product name takes the bracketed version with it.
    d->mInfo.mOperationalPatternKind = 0;
    d->mInfo.mProductName.clear();
    Vexilo::BuildEssenceDescriptorInfoText(*d, text);
    EXPECT_EQ(text, u"File generated by: FFmpeg\nMPEG-2 420 MPML\n");
    // Without a company name the whole "File generated by" line goes, and only the coding text is
    // left.
    d->mInfo.mCompanyName.clear();
    Vexilo::BuildEssenceDescriptorInfoText(*d, text);
    EXPECT_EQ(text, u"MPEG-2 420 MPML\n");
}

}  // namespace
