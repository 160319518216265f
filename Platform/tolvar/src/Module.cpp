/*
 * Creates modules together with a separately allocated reference count and destroys both when the
 * last reference is released. The constructor and destructor keep the global count that LiveCount
 * reports.
 */
#include "Tolvar/Module.h"

#include <new>

#include "Tolvar/Allocator.h"

namespace Tolvar {
namespace {
std::atomic<int> sLiveModules{0};

class LibraryModule final : public Module {
public:
    explicit LibraryModule(void* instance) : Module(instance) {}
};
}  // namespace

Module::Module(void* instance) : mInstance(instance) { sLiveModules.fetch_add(1); }

Module::~Module() { sLiveModules.fetch_sub(1); }

int Module::LiveCount() { return sLiveModules.load(); }

// OUT is taken to hold nothing: its former content is overwritten, not released. The new count
// starts at 1, which is the caller's reference.
int Module::Create(void* instance, ObjectPtr<Module, AtomicValue>* out)
{
    // Nothing is stored until both parts exist, so a failed allocation leaks nothing.
    Module* module = new LibraryModule(instance);
    void* countMemory = nullptr;
    try {
        countMemory = Allocator::Allocate(sizeof(AtomicValue));
    } catch (...) {
        delete module;
        throw;
    }
    out->mCount = new (countMemory) AtomicValue(1);
    out->mObject = module;
    return 0;
}

void ReleaseModule(ObjectPtr<Module, AtomicValue>& module)
{
    if (!module.mCount)
        return;
    // The last owner must see the other owners' writes before it deletes, hence acquire and
    // release ordering. The count was built by placement new, so it is destroyed by hand and its
    // memory returned with the size it was allocated with.
    if (module.mCount->fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete module.mObject;
        module.mCount->~AtomicValue();
        Allocator::Dispose(module.mCount, sizeof(AtomicValue));
    }
    // Cleared for every caller, so releasing the same pointer twice takes off one reference.
    module.mCount = nullptr;
    module.mObject = nullptr;
}

}  // namespace Tolvar
