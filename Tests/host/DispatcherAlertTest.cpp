#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "HandlerFaults.h"
#include "testhost/RecordBuilders.h"
#include "testhost/StandardParameters.h"
#include "Tolvar/Alert.h"
#include "Vexilo.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"

using Vexilo::HandlerFaultPoint;

namespace {

// What the installed fault throws, and where.
enum class Throw { kNothing, kStd, kOther };
Throw sThrow = Throw::kNothing;
HandlerFaultPoint sAt = HandlerFaultPoint::kGetInfo;

struct NotStandard {};

void Fault(HandlerFaultPoint point)
{
    if (point != sAt)
        return;
    if (sThrow == Throw::kStd)
        throw std::runtime_error("boom");
    if (sThrow == Throw::kOther)
        throw NotStandard{};
}

std::string Hex32(const void* pointer)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

class DispatcherAlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each kind of alert is shown once per process; every case starts as
        // the first in a process does.
        using Module = SelvImportModule<Vexilo::Vexilo>;
        Module::sStdExceptionAlertShown = false;
        Module::sOtherExceptionAlertShown = false;
        Module::sCreationAlertShown = false;
        Tolvar::ClearShownAlerts();
        Tolvar::SetAlertAnswer(false);
        Vexilo::SetHandlerFaultForTesting(&Fault);
    }
    void TearDown() override
    {
        Vexilo::SetHandlerFaultForTesting(nullptr);
        sThrow = Throw::kNothing;
        sAt = HandlerFaultPoint::kGetInfo;
    }
    std::int32_t Call(std::int32_t selector, std::intptr_t param1, std::intptr_t param2)
    {
        return SelvImportModule<Vexilo::Vexilo>::Dispatch(&Vexilo::ModuleObject(), selector, mParams.Record(), param1,
                                                          param2);
    }
    // A file-information request whose handler fails as set; answers its result
    // and deletes the object the record kept.
    std::int32_t InfoRequest(void** importer = nullptr)
    {
        VexiloHost::InfoRequest info(u"/clip.mxf");
        const std::int32_t answer = Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
        void* kept = info.Importer();
        EXPECT_NE(kept, nullptr) << "the object stays in the record after the handler threw";
        if (importer)
            *importer = kept;
        EXPECT_EQ(Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(kept)), hostsdk::kResultSuccess);
        return answer;
    }

    VexiloHost::StandardParameters mParams;
};

}  // namespace

// The first escaping standard exception is shown, later ones are swallowed; a
// non-standard exception has an alert of its own, also shown once.
TEST_F(DispatcherAlertTest, OneAlertPerKind)
{
    sThrow = Throw::kStd;
    void* importer = nullptr;
    EXPECT_EQ(InfoRequest(&importer), hostsdk::kResultUnhandled);
    EXPECT_EQ(InfoRequest(), hostsdk::kResultUnhandled);
    auto alerts = Tolvar::ShownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "plugin.SelvImportModule  importmod:0x" + Hex32(importer) +
                             " Threw an EXCEPTION during  selector:37. what() returned boom\n");

    sThrow = Throw::kOther;
    EXPECT_EQ(InfoRequest(&importer), hostsdk::kResultUnhandled);
    EXPECT_EQ(InfoRequest(), hostsdk::kResultUnhandled);
    alerts = Tolvar::ShownAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1], "plugin.SelvImportModule  importmod:0x" + Hex32(importer) +
                             " Threw an unknown EXCEPTION during  selector:37\n");
}

TEST_F(DispatcherAlertTest, AlertCanAskToRethrow)
{
    Tolvar::SetAlertAnswer(true);
    sThrow = Throw::kStd;
    VexiloHost::InfoRequest info(u"/clip.mxf");
    EXPECT_THROW(Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument()),
                 std::runtime_error);
    ASSERT_NE(info.Importer(), nullptr);
    Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(info.Importer()));
    // Once shown, the kind is swallowed even though the host would rethrow.
    EXPECT_EQ(InfoRequest(), hostsdk::kResultUnhandled);
}

// An exception from the open made by the dispatcher's create-and-open deletes
// the new object (a leak shows under the sanitizers); the record stays empty.
TEST_F(DispatcherAlertTest, ThrowingOpenLeavesNoObject)
{
    sAt = HandlerFaultPoint::kOpenFile;
    for (Throw kind : {Throw::kStd, Throw::kOther}) {
        sThrow = kind;
        VexiloHost::OpenRequest open(u"/clip.mxf");
        EXPECT_EQ(Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()),
                  hostsdk::kResultUnhandled);
        EXPECT_EQ(open.Importer(), nullptr);
        EXPECT_EQ(open.Record().UnexpectedChanges({}), "");
    }
    const auto alerts = Tolvar::ShownAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    // The dispatcher had no object to show for the open it delegated.
    EXPECT_EQ(alerts[0], "plugin.SelvImportModule  importmod:0x0 Threw an EXCEPTION during  selector:39. what() "
                         "returned boom\n");
}

TEST_F(DispatcherAlertTest, FailedCreationAnswers99Once)
{
    sAt = HandlerFaultPoint::kConstruct;
    sThrow = Throw::kStd;
    for (int round = 0; round < 2; ++round) {
        VexiloHost::InfoRequest info(u"/clip.mxf");
        info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, nullptr);
        EXPECT_EQ(Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument()),
                  hostsdk::kResultNoImporterCreated);
        EXPECT_EQ(info.Importer(), nullptr);
        VexiloHost::OpenRequest open(u"/clip.mxf");
        EXPECT_EQ(Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()),
                  hostsdk::kResultNoImporterCreated);
        EXPECT_EQ(open.Importer(), nullptr);
    }
    const auto alerts = Tolvar::ShownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "<plugin.SelvImportModule> An exception occured creating ImportModule Vexilo::Vexilo what() returned boom\n");
}

// A non-standard exception while constructing is not the creation alert's: it
// reaches the dispatcher, which shows its own alert.
TEST_F(DispatcherAlertTest, NonStandardCreationFailureReachesTheDispatcher)
{
    sAt = HandlerFaultPoint::kConstruct;
    sThrow = Throw::kOther;
    VexiloHost::InfoRequest info(u"/clip.mxf");
    EXPECT_EQ(Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument()),
              hostsdk::kResultUnhandled);
    EXPECT_EQ(info.Importer(), nullptr);
    const auto alerts = Tolvar::ShownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "plugin.SelvImportModule  importmod:0x0 Threw an unknown EXCEPTION during  selector:37\n");
}
