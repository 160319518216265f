#pragma once
#include <atomic>
#include <cstdint>
#include <exception>

#include "ImportModuleAlerts.h"
#include "InitWithSuites.h"
#include "ModuleObject.h"
#include "SelectorRoutes.h"
#include "Tolvar/Alert.h"
#include "file/mxf/MXFDictionaries.h"
#include "hostsdk/Records.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"

// The host's import-module protocol on top of an importer class T: the
// selector dispatcher, a default handler per selector and the alerts for
// exceptions that escape a handler. T derives from SelvImportModule<T>, hides
// the handlers it implements and provides
//   static T* CreateImportModule(void* stdParms);
//   static std::int32_t CreateAndOpen(void* stdParms, std::intptr_t param1, std::intptr_t param2, T** out);
// The host keeps each importer object in its records; the module keeps no list.
template <class T>
class SelvImportModule {
public:
    virtual ~SelvImportModule() = default;
    virtual void SetStdParms(void* stdParms) = 0;

    static std::int32_t Dispatch(Vexilo::ModulePtr* module, std::int32_t selector, void* stdParms,
                                 std::intptr_t param1, std::intptr_t param2);

    // Default handlers.
    std::int32_t OnQuietFile(std::intptr_t) { return hostsdk::kResultSuccess; }
    std::int32_t OnGetFileDetailsText(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    static std::int32_t OnDescribeFormat(Vexilo::ModulePtr*, void*, std::int32_t, std::intptr_t)
    {
        return hostsdk::kResultUnhandled;
    }
    std::int32_t OnImportAudio(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnEnumeratePixelFormats(std::int32_t, void*) { return hostsdk::kResultUnhandled; }
    std::int32_t OnGetInfo8(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnOpenFile8(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnGetFrameSize(std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnCreateAsyncImporter(std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnGetSourceVideo(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnCopyClipFiles(std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnGetEmbeddedNames(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnClipFileOperation(std::intptr_t) { return hostsdk::kResultUnhandled; }
    static std::int32_t OnGetFileIdentity(void*, std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnGetClipFileList(std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnInitiateAsyncClosedCaptionScan(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnGetNextClosedCaption(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    std::int32_t OnCompleteAsyncClosedCaptionScan(std::intptr_t, std::intptr_t) { return hostsdk::kResultSuccess; }
    std::int32_t OnGetAudioChannelLabels(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }

    // Selector 1: empties the MXF dictionaries.
    static std::int32_t Shutdown()
    {
        MXFUtils::ReleaseDictionaries();
        return hostsdk::kResultSuccess;
    }
    static Vexilo::ModulePtr& Module() { return Vexilo::ModuleObject(); }

    // Whether the alert of each kind has been shown; each kind is shown once
    // per process. Set by the host's alert under its own lock; atomic, as host
    // threads may fail at the same time.
    static inline std::atomic<bool> sStdExceptionAlertShown{false};
    static inline std::atomic<bool> sOtherExceptionAlertShown{false};
    static inline std::atomic<bool> sCreationAlertShown{false};

private:
    static void Route(Vexilo::ModulePtr* module, std::int32_t selector, void* stdParms, std::intptr_t param1,
                      std::intptr_t param2, std::int32_t& result, const void*& noted);
    static T* ReadImporter(const SelectorRoute& route, std::intptr_t param1, std::intptr_t param2);
};

template <class T>
std::int32_t SelvImportModule<T>::Dispatch(Vexilo::ModulePtr* module, std::int32_t selector, void* stdParms,
                                           std::intptr_t param1, std::intptr_t param2)
{
    std::int32_t result = hostsdk::kResultUnhandled;
    const void* noted = nullptr;
    try {
        Route(module, selector, stdParms, param1, param2, result, noted);
    } catch (const std::exception& error) {
        if (Tolvar::ThrowAfterUnhandledExceptionAlert(sStdExceptionAlertShown,
                                                      EscapedExceptionAlertText(noted, selector, error.what())))
            throw;
    } catch (...) {
        if (Tolvar::ThrowAfterUnhandledExceptionAlert(sOtherExceptionAlertShown,
                                                      EscapedUnknownExceptionAlertText(noted, selector)))
            throw;
    }
    return result;
}

template <class T>
T* SelvImportModule<T>::ReadImporter(const SelectorRoute& route, std::intptr_t param1, std::intptr_t param2)
{
    SelvImportModule* importer = nullptr;
    switch (route.place) {
    case ObjectPlace::kNone:
        return nullptr;
    case ObjectPlace::kParam2Itself:
        importer = reinterpret_cast<SelvImportModule*>(param2);
        break;
    case ObjectPlace::kParam1Field:
        if (param1)
            importer = hostsdk::ReadField<SelvImportModule*>(hostsdk::AsRecord(param1), route.offset);
        break;
    case ObjectPlace::kParam2Field:
        if (param2)
            importer = hostsdk::ReadField<SelvImportModule*>(hostsdk::AsRecord(param2), route.offset);
        break;
    }
    return static_cast<T*>(importer);
}

template <class T>
void SelvImportModule<T>::Route(Vexilo::ModulePtr* module, std::int32_t selector, void* stdParms,
                                std::intptr_t param1, std::intptr_t param2, std::int32_t& result,
                                const void*& noted)
{
    using namespace hostsdk;
    // Negative selectors count as large ones.
    if (static_cast<std::uint32_t>(selector) > static_cast<std::uint32_t>(kLastSelector))
        return;

    const SelectorRoute route = RouteOf(selector);
    T* importer = ReadImporter(route, param1, param2);

    if (selector == kSelectorGetInfo || selector == kSelectorOpenFile) {
        if (!importer) {
            // Without a record there is nowhere to keep a new object.
            if (!param2) {
                result = kResultNoImporter;
                return;
            }
            void* record = AsRecord(param2);
            if (selector == kSelectorGetInfo) {
                T* created = T::CreateImportModule(stdParms);
                // Written before the handler runs, so the host owns the object
                // whatever the handler does.
                WriteField<SelvImportModule*>(record, route.offset, created);
                if (!created) {
                    result = kResultNoImporterCreated;
                    return;
                }
                noted = created;
                result = created->OnGetInfo8(param1, param2);
            } else {
                T* created = nullptr;
                const std::int32_t answer = T::CreateAndOpen(stdParms, param1, param2, &created);
                WriteField<SelvImportModule*>(record, route.offset, created);
                result = answer;
            }
            return;
        }
    } else if (route.place != ObjectPlace::kNone && !importer) {
        result = route.answerWithoutObject;
        return;
    }
    noted = importer;

    const auto lowIndex = [](std::intptr_t value) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uintptr_t>(value)));
    };

    switch (selector) {
    case kSelectorInit:
        result = Vexilo::InitWithSuites(AsRecord(param1), stdParms);
        break;
    case kSelectorShutdown:
        result = T::Shutdown();
        break;
    case kSelectorQuietFile:
        result = importer->OnQuietFile(param1);
        break;
    case kSelectorCloseFile:
        result = kResultSuccess;
        delete static_cast<SelvImportModule*>(importer);
        break;
    case kSelectorGetFileDetailsText:
        result = importer->OnGetFileDetailsText(param1, param2);
        break;
    case kSelectorDescribeFormat:
        result = T::OnDescribeFormat(module, stdParms, lowIndex(param1), param2);
        break;
    case kSelectorImportAudio:
        result = importer->OnImportAudio(param1, param2);
        break;
    case kSelectorEnumeratePixelFormats:
        result = importer->OnEnumeratePixelFormats(lowIndex(param1), static_cast<unsigned char*>(AsRecord(param2)) + 8);
        break;
    case kSelectorQuery28:
        result = kResultAnswer28;
        break;
    case kSelectorQuery36:
        result = kResultAnswer36;
        break;
    case kSelectorGetInfo:
        result = importer->OnGetInfo8(param1, param2);
        break;
    case kSelectorQuery38:
        result = kResultSuccess;
        break;
    case kSelectorOpenFile:
        result = importer->OnOpenFile8(param1, param2);
        break;
    case kSelectorGetFrameSize:
        result = importer->OnGetFrameSize(param1);
        break;
    case kSelectorCreateAsyncImporter:
        result = importer->OnCreateAsyncImporter(param1);
        break;
    case kSelectorGetSourceVideo:
        result = importer->OnGetSourceVideo(param1, param2);
        break;
    case kSelectorCopyClipFiles:
        result = importer->OnCopyClipFiles(param1);
        break;
    case kSelectorGetEmbeddedNames:
        result = importer->OnGetEmbeddedNames(param1, param2);
        break;
    case kSelectorClipFileOperation:
        result = importer->OnClipFileOperation(param1);
        break;
    case kSelectorGetFileIdentity:
        result = T::OnGetFileIdentity(stdParms, param1);
        break;
    case kSelectorGetClipFileList:
        result = importer->OnGetClipFileList(param1);
        break;
    case kSelectorInitiateAsyncClosedCaptionScan:
        result = importer->OnInitiateAsyncClosedCaptionScan(param1, param2);
        break;
    case kSelectorGetNextClosedCaption:
        result = importer->OnGetNextClosedCaption(param1, param2);
        break;
    case kSelectorCompleteAsyncClosedCaptionScan:
        result = importer->OnCompleteAsyncClosedCaptionScan(param1, param2);
        break;
    case kSelectorGetAudioChannelLabels:
        result = importer->OnGetAudioChannelLabels(param1, param2);
        break;
    default:
        // 58 and 60 answer 3 once an object is found; all others are not handled.
        result = kResultUnhandled;
        break;
    }
}
