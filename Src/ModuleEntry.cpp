#include <cstdint>

// The library's only export: every host request enters here.
extern "C" __attribute__((visibility("default"))) std::int32_t xImportEntry(
    std::int32_t /*selector*/, void* /*stdParms*/, std::intptr_t /*param1*/, std::intptr_t /*param2*/)
{
    return 3;
}
