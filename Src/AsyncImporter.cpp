/*
 * Routes the host's asynchronous selectors to the virtual operations of an importer. Entry handles
 * destruction itself; for the other selectors it finds the object through ResolveInstance and lets
 * Dispatch choose the operation.
 */
#include "AsyncImporter.h"

#include "hostsdk/AsyncRecords.h"
#include "hostsdk/Records.h"

namespace Importer {

AsyncImporter* AsyncImporter::ResolveInstance(std::uint32_t selector, void* param)
{
    if (!param)
        return nullptr;
    switch (selector) {
    case hostsdk::kAsyncInitiate:
    case hostsdk::kAsyncCancel:
    case hostsdk::kAsyncGetCachedFrame:
    case hostsdk::kAsyncSelector5:
    case hostsdk::kAsyncAlias:
        // These records carry the object's address in their first field, whereas flush and destroy
        // pass the object itself as PARAM.
        return static_cast<AsyncImporter*>(hostsdk::ReadField<void*>(param, 0));
    case hostsdk::kAsyncFlush:
        return static_cast<AsyncImporter*>(param);
    default:
        return nullptr;
    }
}

std::int32_t AsyncImporter::Entry(std::uint32_t selector, void* param)
{
    if (selector == hostsdk::kAsyncDestroy) {
        delete static_cast<AsyncImporter*>(param);
        return 0;
    }
    AsyncImporter* importer = ResolveInstance(selector, param);
    if (!importer)
        return 0;
    return importer->Dispatch(selector, param);
}

std::int32_t AsyncImporter::Dispatch(std::uint32_t selector, void* param)
{
    // Initiate, cancel and selector 5 receive the record from byte 12 on. Cached-frame and alias
    // requests receive the whole record, so their field offsets count from its start.
    auto* block = static_cast<std::uint8_t*>(param) + 12;
    switch (selector) {
    case hostsdk::kAsyncInitiate:
        return OnInitiateAsyncIO(block);
    case hostsdk::kAsyncCancel:
        return OnCancelAsyncIO(block);
    case hostsdk::kAsyncFlush:
        return OnFlush();
    case hostsdk::kAsyncGetCachedFrame:
        return OnGetCachedFrame(param);
    case hostsdk::kAsyncSelector5:
        return OnSelector5(block);
    case hostsdk::kAsyncAlias:
        return OnAliasRequest(param);
    default:
        return 1;
    }
}

}  // namespace Importer
