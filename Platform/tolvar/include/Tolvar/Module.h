#pragma once
#include "Tolvar/Export.h"
#include "Tolvar/ObjectPtr.h"

namespace Tolvar {

// The foundation library's object for one loaded plug-in library.
class TOLVAR_API Module {
public:
    virtual ~Module();
    void* Instance() const { return mInstance; }

    // Makes the module object for a library instance handle and stores it, with a
    // count of 1, in *out. Answers 0.
    static int Create(void* instance, ObjectPtr<Module, AtomicValue>* out);
    // Number of module objects alive in the process (for tests of load and unload).
    static int LiveCount();

protected:
    explicit Module(void* instance);

private:
    void* mInstance;
};

// Drops one use of the module object; the last one deletes the module and frees the count.
TOLVAR_API void ReleaseModule(ObjectPtr<Module, AtomicValue>& module);

}  // namespace Tolvar
