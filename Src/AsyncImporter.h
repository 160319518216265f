#pragma once
#include <cstdint>

namespace Importer {

// The host protocol's base of an asynchronous importer: one virtual operation
// per asynchronous selector, with the protocol's default answers, and the
// entry the host calls with those selectors.
class AsyncImporter {
public:
    virtual ~AsyncImporter() = default;
    virtual std::int32_t OnInitiateAsyncIO(void* block) { return Default(block); }
    virtual std::int32_t OnCancelAsyncIO(void* block) { return Default(block); }
    virtual std::int32_t OnSelector5(void* block) { return Default(block); }
    virtual std::int32_t OnFlush() { return 1; }
    virtual std::int32_t OnAliasRequest(void* record) { return Default(record); }
    virtual std::int32_t OnGetCachedFrame(void*) { return 3; }

    // The entry of selector 46's record: resolves the object from the record
    // and dispatches. Selector 4 destroys the object (0); selectors above 6 and
    // records without an object answer 0; other selectors the dispatcher does
    // not know answer 1.
    static std::int32_t Entry(std::uint32_t selector, void* param);
    static void* GetEntryPoint() { return reinterpret_cast<void*>(&Entry); }

protected:
    AsyncImporter() = default;

private:
    static std::int32_t Default(void*) { return 1; }
    static AsyncImporter* ResolveInstance(std::uint32_t selector, void* param);
    std::int32_t Dispatch(std::uint32_t selector, void* param);
};

}  // namespace Importer
