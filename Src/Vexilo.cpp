#include "Vexilo.h"

#include <memory>
#include <typeinfo>

#include "HandlerFaults.h"
#include "hostsdk/ResultCodes.h"

namespace Vexilo {

Vexilo::Vexilo() { RaiseHandlerFault(HandlerFaultPoint::kConstruct); }

Vexilo::~Vexilo() = default;

void Vexilo::SetStdParms(void* stdParms) { mStdParms = stdParms; }

Vexilo* Vexilo::CreateImportModule(void* stdParms)
{
    try {
        std::unique_ptr<Vexilo> importer(new Vexilo());
        importer->SetStdParms(stdParms);
        return importer.release();
    } catch (const std::exception& error) {
        if (Tolvar::ThrowAfterUnhandledExceptionAlert(
                sCreationAlertShown, CreationFailureAlertText(ReadableTypeName(typeid(Vexilo).name()), error.what())))
            throw;
        return nullptr;
    }
}

std::int32_t Vexilo::CreateAndOpen(void* stdParms, std::intptr_t param1, std::intptr_t param2, Vexilo** out)
{
    std::unique_ptr<Vexilo> importer(CreateImportModule(stdParms));
    *out = importer.get();
    if (!importer)
        return hostsdk::kResultNoImporterCreated;
    std::int32_t result;
    try {
        result = importer->OnOpenFile8(param1, param2);
    } catch (...) {
        // The object goes with the failed open; the host never sees it.
        *out = nullptr;
        throw;
    }
    if (result == hostsdk::kResultSuccess) {
        importer.release();
        return result;
    }
    *out = nullptr;
    return result;
}

std::int32_t Vexilo::OnOpenFile8(std::intptr_t, std::intptr_t)
{
    RaiseHandlerFault(HandlerFaultPoint::kOpenFile);
    // Opening files is not built yet: every file is one this importer cannot open.
    return hostsdk::kResultBadFile;
}

std::int32_t Vexilo::OnGetInfo8(std::intptr_t, std::intptr_t)
{
    RaiseHandlerFault(HandlerFaultPoint::kGetInfo);
    return hostsdk::kResultBadFile;
}

}  // namespace Vexilo
