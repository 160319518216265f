/*
 * Turns one host request into one handler call. Dispatch calls Route inside a try block; Route
 * finds the selector's row, reads the importer object from the place the row names and calls the
 * row's handler, or creates the object when the information or open selector arrives without one.
 * The host's records hold the objects between requests, and the close row deletes them. Result and
 * noted object travel back by reference, so Dispatch still has them when a handler throws.
 */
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
#include "hostsdk/AudioRecords.h"
#include "hostsdk/FileRecords.h"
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
    // Virtual because the close row deletes the object through a pointer to this base, and T's
    // destructor must run too.
    virtual ~SelvImportModule() = default;
    virtual void SetStdParms(void* stdParms) = 0;

    // Param1 and param2 are plain numbers, record addresses or the object itself, depending on the
    // selector; the row's place tells where the object is.
    static std::int32_t Dispatch(Vexilo::ModulePtr* module, std::int32_t selector, void* stdParms,
                                 std::intptr_t param1, std::intptr_t param2);

    // Default handlers.
    std::int32_t OnQuietFile(std::intptr_t) { return hostsdk::kResultSuccess; }
    // These defaults are not virtual. The table calls them through a T pointer, so a function of
    // the same name in T hides the default whatever its parameters; one that cannot take the row's
    // arguments fails to compile rather than falling back.
    std::int32_t OnGetFileDetailsText(std::intptr_t, std::intptr_t) { return hostsdk::kResultUnhandled; }
    // Static, as its row has no object; the module pointer and standard parameters come in as
    // arguments instead. A function in T that hides it must be static too.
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
    // Dispatch leaves this one alone: an exception that leaves CreateImportModule or CreateAndOpen
    // counts under the two flags above.
    static inline std::atomic<bool> sCreationAlertShown{false};

    using Call = SelectorCall<T>;
    using Row = SelectorRow<T>;
    // Every selector the module handles, in selector order; any other selector
    // up to the last one the host sends is not handled.
    static const Row kSelectorTable[];

private:
    static void Route(Vexilo::ModulePtr* module, std::int32_t selector, void* stdParms, std::intptr_t param1,
                      std::intptr_t param2, std::int32_t& result, const void*& noted);
    static const Row* FindRow(std::int32_t selector);
    static T* ReadImporter(const Row& row, std::intptr_t param1, std::intptr_t param2);
    static std::int32_t LowIndex(std::intptr_t value)
    {
        // Keeps the low 32 bits as a signed number: 0x100000002 gives 2 and 0xFFFFFFFF gives -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uintptr_t>(value)));
    }
};

// The fourth value of a row counts only where an object is required; Route does not read it for
// kNone. Without an object, quiet and close answer unhandled, the other object rows
// kResultNoImporter. A handler that uses mImporter must not stand in a kNone row, as the pointer
// is null there. The lambdas capture nothing, which lets them convert to the row's plain function
// pointer.
template <class T>
const SelectorRow<T> SelvImportModule<T>::kSelectorTable[] = {
    {hostsdk::kSelectorInit, ObjectPlace::kNone, 0, hostsdk::kResultUnhandled,
     [](const Call& c) { return Vexilo::InitWithSuites(hostsdk::AsRecord(c.mParam1), c.mStdParms); }},
    {hostsdk::kSelectorShutdown, ObjectPlace::kNone, 0, hostsdk::kResultUnhandled,
     [](const Call&) { return T::Shutdown(); }},
    {hostsdk::kSelectorQuietFile, ObjectPlace::kParam2Itself, 0, hostsdk::kResultUnhandled,
     [](const Call& c) { return c.mImporter->OnQuietFile(c.mParam1); }},
    {hostsdk::kSelectorCloseFile, ObjectPlace::kParam2Itself, 0, hostsdk::kResultUnhandled,
     [](const Call& c) {
         // The virtual destructor ends the whole T object. Param2 is the object itself here, so
         // there is no record field to clear, and the pointer must not come back in a later
         // request.
         delete static_cast<SelvImportModule*>(c.mImporter);
         return hostsdk::kResultSuccess;
     }},
    {hostsdk::kSelectorGetFileDetailsText, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnGetFileDetailsText(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorDescribeFormat, ObjectPlace::kNone, 0, hostsdk::kResultUnhandled,
     [](const Call& c) { return T::OnDescribeFormat(c.mModule, c.mStdParms, LowIndex(c.mParam1), c.mParam2); }},
    {hostsdk::kSelectorImportAudio, ObjectPlace::kParam2Field, hostsdk::AudioRequestRecord::kImporter,
     hostsdk::kResultNoImporter, [](const Call& c) { return c.mImporter->OnImportAudio(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorEnumeratePixelFormats, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) {
         // Param2 is not null here, since the importer was read from its first 8 bytes; the
         // handler gets the address just behind them.
         return c.mImporter->OnEnumeratePixelFormats(LowIndex(c.mParam1),
                                                     static_cast<unsigned char*>(hostsdk::AsRecord(c.mParam2)) + 8);
     }},
    {hostsdk::kSelectorQuery28, ObjectPlace::kNone, 0, hostsdk::kResultUnhandled,
     [](const Call&) { return hostsdk::kResultAnswer28; }},
    {hostsdk::kSelectorQuery36, ObjectPlace::kNone, 0, hostsdk::kResultUnhandled,
     [](const Call&) { return hostsdk::kResultAnswer36; }},
    {hostsdk::kSelectorGetInfo, ObjectPlace::kParam2Field, hostsdk::FileInfoRecord::kImporter,
     hostsdk::kResultNoImporter, [](const Call& c) { return c.mImporter->OnGetInfo8(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorQuery38, ObjectPlace::kNone, 0, hostsdk::kResultUnhandled,
     [](const Call&) { return hostsdk::kResultSuccess; }},
    {hostsdk::kSelectorOpenFile, ObjectPlace::kParam2Field, hostsdk::OpenRecord::kImporter, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnOpenFile8(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorGetFrameSize, ObjectPlace::kParam1Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnGetFrameSize(c.mParam1); }},
    {hostsdk::kSelectorCreateAsyncImporter, ObjectPlace::kParam1Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnCreateAsyncImporter(c.mParam1); }},
    {hostsdk::kSelectorGetSourceVideo, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnGetSourceVideo(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorCopyClipFiles, ObjectPlace::kParam1Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnCopyClipFiles(c.mParam1); }},
    {hostsdk::kSelectorGetEmbeddedNames, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnGetEmbeddedNames(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorClipFileOperation, ObjectPlace::kParam1Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnClipFileOperation(c.mParam1); }},
    {hostsdk::kSelectorGetFileIdentity, ObjectPlace::kNone, 0, hostsdk::kResultUnhandled,
     [](const Call& c) { return T::OnGetFileIdentity(c.mStdParms, c.mParam1); }},
    // 58 and 60 need an object and then answer that they are not handled.
    {hostsdk::kSelectorQuery58, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call&) { return hostsdk::kResultUnhandled; }},
    {hostsdk::kSelectorGetClipFileList, ObjectPlace::kParam1Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnGetClipFileList(c.mParam1); }},
    {hostsdk::kSelectorQuery60, ObjectPlace::kParam1Field, 0, hostsdk::kResultNoImporter,
     [](const Call&) { return hostsdk::kResultUnhandled; }},
    {hostsdk::kSelectorInitiateAsyncClosedCaptionScan, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnInitiateAsyncClosedCaptionScan(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorGetNextClosedCaption, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnGetNextClosedCaption(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorCompleteAsyncClosedCaptionScan, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnCompleteAsyncClosedCaptionScan(c.mParam1, c.mParam2); }},
    {hostsdk::kSelectorGetAudioChannelLabels, ObjectPlace::kParam2Field, 0, hostsdk::kResultNoImporter,
     [](const Call& c) { return c.mImporter->OnGetAudioChannelLabels(c.mParam1, c.mParam2); }},
};

template <class T>
std::int32_t SelvImportModule<T>::Dispatch(Vexilo::ModulePtr* module, std::int32_t selector, void* stdParms,
                                           std::intptr_t param1, std::intptr_t param2)
{
    // Stays the answer for a selector without a row and after a swallowed exception, as a throwing
    // handler never reaches the assignment in Route.
    std::int32_t result = hostsdk::kResultUnhandled;
    // Remains null when the throw comes before an object is known; the alert text then shows 0x0.
    const void* noted = nullptr;
    try {
        Route(module, selector, stdParms, param1, param2, result, noted);
    } catch (const std::exception& error) {
        // The alert call decides: true rethrows the same exception to the caller of Dispatch,
        // false goes on to the return below.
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
const SelectorRow<T>* SelvImportModule<T>::FindRow(std::int32_t selector)
{
    // A linear search, so the row order does not matter to it; of two rows with one selector the
    // first would win.
    for (const Row& row : kSelectorTable)
        if (row.mSelector == selector)
            return &row;
    return nullptr;
}

template <class T>
T* SelvImportModule<T>::ReadImporter(const Row& row, std::intptr_t param1, std::intptr_t param2)
{
    // Records hold a pointer to this base, as Route writes it. Reading it as the same type and
    // casting to T afterwards stays right even if the base does not lie at the start of T.
    SelvImportModule* importer = nullptr;
    switch (row.mPlace) {
    case ObjectPlace::kNone:
        return nullptr;
    case ObjectPlace::kParam2Itself:
        importer = reinterpret_cast<SelvImportModule*>(param2);
        break;
    case ObjectPlace::kParam1Field:
        // A null record reads as no object, which Route then answers or, for the creating
        // selectors, handles by making one.
        if (param1)
            importer = hostsdk::ReadField<SelvImportModule*>(hostsdk::AsRecord(param1), row.mOffset);
        break;
    case ObjectPlace::kParam2Field:
        if (param2)
            importer = hostsdk::ReadField<SelvImportModule*>(hostsdk::AsRecord(param2), row.mOffset);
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
    const Row* row = FindRow(selector);
    if (!row)
        return;
    T* importer = ReadImporter(*row, param1, param2);

    if (!importer && row->mPlace != ObjectPlace::kNone) {
        // The file-information and open selectors create the object the host has
        // not got yet; without a record there is nowhere to keep one.
        if ((selector != kSelectorGetInfo && selector != kSelectorOpenFile) || !param2) {
            // A frame-size request with param1 0 ends here with kResultNoImporter; the information
            // and open selectors get here only when param2 is 0.
            result = row->mAnswerWithoutObject;
            return;
        }
        void* record = AsRecord(param2);
        if (selector == kSelectorGetInfo) {
            // If this throws, the record is left as it was and noted stays null.
            T* created = T::CreateImportModule(stdParms);
            // Written before the handler runs, so the host owns the object
            // whatever the handler does.
            WriteField<SelvImportModule*>(record, row->mOffset, created);
            // The null has gone into the record too; without this test the handler call below
            // would go through it.
            if (!created) {
                result = kResultNoImporterCreated;
                return;
            }
            // Set before the handler call so that an alert about it names the new object.
            noted = created;
            result = created->OnGetInfo8(param1, param2);
        } else {
            T* created = nullptr;
            // The answer waits until the object is in the record: even a failing open hands over
            // what it created, so the host can close it later. If the call itself throws, nothing
            // is written and noted is still null.
            const std::int32_t answer = T::CreateAndOpen(stdParms, param1, param2, &created);
            WriteField<SelvImportModule*>(record, row->mOffset, created);
            result = answer;
        }
        return;
    }
    // A second information request finds the object stored by the first and comes here, without
    // creating another; kNone rows come here with null.
    noted = importer;
    result = row->mHandler({module, stdParms, param1, param2, importer});
}
