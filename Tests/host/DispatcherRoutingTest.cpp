/*
 * Drives the dispatcher template with an importer that records calls instead of importing, to pin
 * down which handler a selector reaches, with which object and arguments. The handlers append to
 * one static list and answer 1000 plus their selector, so a single dispatch shows both the way in
 * and the way back. The fixture clears that list and the deletion count before each case. Guarded
 * records stand in for the host's and reveal writes outside the field that keeps the object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testhost/GuardedRecord.h"
#include "SelvImportModule.h"

// An importer whose handlers note what they were called with, to check that the
// dispatcher finds the object where each selector's record keeps it and hands
// the arguments on.
class RecordingImporter : public SelvImportModule<RecordingImporter> {
public:
    // The importer is null for selectors 14 and 57, whose handlers are static; second is 0 where a
    // handler takes one argument.
    struct Call {
        std::int32_t selector;
        const void* importer;
        std::intptr_t first;
        std::intptr_t second;
    };
    // Static because the dispatcher may create or delete importers itself, and the notes must
    // outlive them.
    static inline std::vector<Call> sCalls;
    static inline int sDeleted = 0;

    ~RecordingImporter() override { ++sDeleted; }
    void SetStdParms(void* stdParms) override { mStdParms = stdParms; }

    static RecordingImporter* CreateImportModule(void* stdParms)
    {
        auto* importer = new RecordingImporter;
        importer->SetStdParms(stdParms);
        return importer;
    }
    // Puts the object in out before opening it, so the caller has it whatever the open answers.
    static std::int32_t CreateAndOpen(void* stdParms, std::intptr_t param1, std::intptr_t param2,
                                      RecordingImporter** out)
    {
        *out = CreateImportModule(stdParms);
        return (*out)->OnOpenFile8(param1, param2);
    }

    // Notes this, so a test can compare the object reached with the one it placed in the record.
    // The answer, such as 1037 for selector 37, cannot be confused with the 0 and 3 that the
    // dispatcher gives without a handler.
    std::int32_t Note(std::int32_t selector, std::intptr_t first = 0, std::intptr_t second = 0)
    {
        sCalls.push_back({selector, this, first, second});
        return 1000 + selector;
    }
    std::int32_t OnQuietFile(std::intptr_t p1) { return Note(8, p1); }
    std::int32_t OnGetFileDetailsText(std::intptr_t p1, std::intptr_t p2) { return Note(12, p1, p2); }
    // Works without an object, so it cannot use Note and writes its entry itself.
    static std::int32_t OnDescribeFormat(Vexilo::ModulePtr*, void*, std::int32_t index, std::intptr_t p2)
    {
        sCalls.push_back({14, nullptr, index, p2});
        return 1014;
    }
    std::int32_t OnImportAudio(std::intptr_t p1, std::intptr_t p2) { return Note(25, p1, p2); }
    std::int32_t OnEnumeratePixelFormats(std::int32_t index, void* code)
    {
        // The address is kept as a number so that it can be compared with an offset into the
        // record.
        return Note(27, index, reinterpret_cast<std::intptr_t>(code));
    }
    std::int32_t OnGetInfo8(std::intptr_t p1, std::intptr_t p2) { return Note(37, p1, p2); }
    std::int32_t OnOpenFile8(std::intptr_t p1, std::intptr_t p2) { return Note(39, p1, p2); }
    std::int32_t OnGetFrameSize(std::intptr_t p1) { return Note(45, p1); }
    std::int32_t OnCreateAsyncImporter(std::intptr_t p1) { return Note(46, p1); }
    std::int32_t OnGetSourceVideo(std::intptr_t p1, std::intptr_t p2) { return Note(47, p1, p2); }
    std::int32_t OnCopyClipFiles(std::intptr_t p1) { return Note(51, p1); }
    std::int32_t OnGetEmbeddedNames(std::intptr_t p1, std::intptr_t p2) { return Note(52, p1, p2); }
    std::int32_t OnClipFileOperation(std::intptr_t p1) { return Note(56, p1); }
    static std::int32_t OnGetFileIdentity(void*, std::intptr_t p1)
    {
        sCalls.push_back({57, nullptr, p1, 0});
        return 1057;
    }
    std::int32_t OnGetClipFileList(std::intptr_t p1) { return Note(59, p1); }
    std::int32_t OnInitiateAsyncClosedCaptionScan(std::intptr_t p1, std::intptr_t p2) { return Note(61, p1, p2); }
    std::int32_t OnGetNextClosedCaption(std::intptr_t p1, std::intptr_t p2) { return Note(62, p1, p2); }
    std::int32_t OnCompleteAsyncClosedCaptionScan(std::intptr_t p1, std::intptr_t p2) { return Note(63, p1, p2); }
    std::int32_t OnGetAudioChannelLabels(std::intptr_t p1, std::intptr_t p2) { return Note(64, p1, p2); }

    void* mStdParms = nullptr;
};

namespace {

using VexiloHost::GuardedRecord;

std::int32_t Dispatch(std::int32_t selector, std::intptr_t param1, std::intptr_t param2)
{
    // A real buffer rather than null, so a created importer can show that it received the standard
    // parameters.
    static char stdParms[32];
    return SelvImportModule<RecordingImporter>::Dispatch(nullptr, selector, stdParms, param1, param2);
}

class DispatcherRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordingImporter::sCalls.clear();
        RecordingImporter::sDeleted = 0;
    }
};

}  // namespace

// Every selector of the dispatcher's table that keeps its object in a record
// finds it at its row's offset and hands the handler the arguments.
TEST_F(DispatcherRoutingTest, EachSelectorFindsTheObjectInItsRecord)
{
    using Module = SelvImportModule<RecordingImporter>;
    RecordingImporter importer;
    int routed = 0;
    for (const auto& row : Module::kSelectorTable) {
        // Selectors such as 8, which take the object itself as param2, have no field to fill here
        // and are tested separately.
        if (row.mPlace != ObjectPlace::kParam1Field && row.mPlace != ObjectPlace::kParam2Field)
            continue;
        const std::int32_t selector = row.mSelector;
        // Cleared for each row, so a size of 1 below means exactly one call for this selector.
        RecordingImporter::sCalls.clear();
        // New records for each row leave the object at one place only; a dispatcher looking in the
        // other record or at another offset would not find it.
        GuardedRecord param1(256, 0);
        GuardedRecord param2(256, 0);
        (row.mPlace == ObjectPlace::kParam1Field ? param1 : param2).Write<Module*>(row.mOffset, &importer);
        const std::int32_t answer = Dispatch(selector, param1.Argument(), param2.Argument());
        // The pointer placed through Write does not count as a change, so this fails only if the
        // dispatch altered a record.
        EXPECT_EQ(param1.UnexpectedChanges({}), "") << "selector " << selector;
        EXPECT_EQ(param2.UnexpectedChanges({}), "") << "selector " << selector;
        if (selector == 58 || selector == 60) {
            // These need an object and then answer that they are not handled.
            EXPECT_EQ(answer, 3) << "selector " << selector;
            EXPECT_TRUE(RecordingImporter::sCalls.empty()) << "selector " << selector;
            continue;
        }
        ++routed;
        EXPECT_EQ(answer, 1000 + selector) << "selector " << selector;
        ASSERT_EQ(RecordingImporter::sCalls.size(), 1u) << "selector " << selector;
        const auto& call = RecordingImporter::sCalls[0];
        EXPECT_EQ(call.selector, selector);
        EXPECT_EQ(call.importer, &importer) << "selector " << selector;
        // 27 takes the low 32 bits of param1 as its index.
        const std::intptr_t first = selector == 27 ? static_cast<std::int32_t>(param1.Argument()) : param1.Argument();
        // The second argument is not compared: handlers with one argument note 0, and 27 gets an
        // address inside the record.
        EXPECT_EQ(call.first, first) << "selector " << selector;
    }
    // Guards against rows dropping out of the table unnoticed, since the loop would simply skip
    // them.
    EXPECT_EQ(routed, 16);
}

// The index of selectors 14 and 27 is the low 32 bits of param1 as a signed
// value; 27 gets the address of param2 + 8 for its answer.
TEST_F(DispatcherRoutingTest, IndexArguments)
{
    // The low half, 0xFFFFFFFE, is -2 when signed. Passing all 64 bits on would give a huge
    // positive number, and reading the half as unsigned would give 4294967294.
    const std::intptr_t param1 = static_cast<std::intptr_t>(0x7FFFFFFEFFFFFFFELL);
    GuardedRecord format(304, 0);
    EXPECT_EQ(Dispatch(14, param1, format.Argument()), 1014);
    ASSERT_EQ(RecordingImporter::sCalls.size(), 1u);
    EXPECT_EQ(RecordingImporter::sCalls[0].first, -2);
    EXPECT_EQ(RecordingImporter::sCalls[0].second, format.Argument());

    RecordingImporter importer;
    GuardedRecord pixelFormat(16, 0);
    pixelFormat.Write<SelvImportModule<RecordingImporter>*>(0, &importer);
    EXPECT_EQ(Dispatch(27, param1, pixelFormat.Argument()), 1027);
    // The entry from selector 14 is still in the list, so this call is the second.
    ASSERT_EQ(RecordingImporter::sCalls.size(), 2u);
    EXPECT_EQ(RecordingImporter::sCalls[1].first, -2);
    // The first 8 bytes of the record hold the object, so the answer goes right after them.
    EXPECT_EQ(RecordingImporter::sCalls[1].second, pixelFormat.Argument() + 8);

    // Needs no object: neither argument refers to a record.
    EXPECT_EQ(Dispatch(57, 1234, 0), 1057);
}

TEST_F(DispatcherRoutingTest, QuietKeepsAndCloseDeletesTheObject)
{
    // Made on the heap because selector 9 deletes it.
    auto* importer = RecordingImporter::CreateImportModule(nullptr);
    // The cast to the base comes first because the dispatcher takes the number back as a base
    // pointer, whose address need not equal the derived one.
    const std::intptr_t object = hostsdk::AsArgument(static_cast<SelvImportModule<RecordingImporter>*>(importer));
    EXPECT_EQ(Dispatch(8, 77, object), 1008);
    EXPECT_EQ(RecordingImporter::sDeleted, 0);
    EXPECT_EQ(Dispatch(9, 0, object), 0);
    EXPECT_EQ(RecordingImporter::sDeleted, 1);
    // Close reached no handler: the only entry is the one from quiet, with its argument 77.
    EXPECT_TRUE(RecordingImporter::sCalls.size() == 1u && RecordingImporter::sCalls[0].first == 77);
}

// A created object is kept in the record and receives the standard parameters.
TEST_F(DispatcherRoutingTest, CreatedObjectsGoToTheRecord)
{
    GuardedRecord info(5357, 0);
    // No object was put in the record, so the dispatcher has to create one before it can call the
    // handler.
    EXPECT_EQ(Dispatch(37, 0, info.Argument()), 1037);
    auto* created = static_cast<RecordingImporter*>(info.Read<SelvImportModule<RecordingImporter>*>(198));
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created->mStdParms, nullptr);
    // Offset and length: only bytes 198 to 205, one pointer, may change.
    EXPECT_EQ(info.UnexpectedChanges({{198, 8}}), "");

    GuardedRecord open(68, 0);
    EXPECT_EQ(Dispatch(39, 0, open.Argument()), 1039);
    auto* opened = open.Read<SelvImportModule<RecordingImporter>*>(36);
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(open.UnexpectedChanges({{36, 8}}), "");
    delete created;
    // No close was dispatched, so the test deletes both objects. This one is a base pointer, which
    // works because the destructor is virtual.
    delete opened;
}
