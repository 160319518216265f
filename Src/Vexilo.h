#pragma once
#include <cstdint>

#include "SelvImportModule.h"

namespace Vexilo {

// The per-file importer object that the host keeps in its records. Until the
// open is built it refuses every file as one it cannot open.
class Vexilo : public SelvImportModule<Vexilo> {
public:
    ~Vexilo() override;
    void SetStdParms(void* stdParms) override;
    void* StdParms() const { return mStdParms; }

    // A new importer object, or null when constructing it failed (the host's
    // alert for that is shown once per process and may ask to rethrow).
    static Vexilo* CreateImportModule(void* stdParms);
    // Creates an object and opens the file; the object is deleted again and *out
    // set to null when the open fails or throws. *out receives the object at once.
    static std::int32_t CreateAndOpen(void* stdParms, std::intptr_t param1, std::intptr_t param2, Vexilo** out);

    std::int32_t OnOpenFile8(std::intptr_t param1, std::intptr_t param2);
    std::int32_t OnGetInfo8(std::intptr_t param1, std::intptr_t param2);

private:
    Vexilo();

    void* mStdParms = nullptr;
};

}  // namespace Vexilo
