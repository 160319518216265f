#pragma once
#include <cstddef>
#include <cstdint>

#include "ModuleObject.h"

// Where each selector's record keeps the importer object.
enum class ObjectPlace : std::uint8_t {
    kNone,          // the handler runs without an object
    kParam2Itself,  // param2 is the object pointer
    kParam1Field,   // the 8-byte pointer at an offset of param1
    kParam2Field,   // the 8-byte pointer at an offset of param2
};

// One host request as the dispatcher hands it to a selector's handler; the
// importer is null for selectors that run without an object.
template <class T>
struct SelectorCall {
    Vexilo::ModulePtr* mModule;
    void* mStdParms;
    std::intptr_t mParam1;
    std::intptr_t mParam2;
    T* mImporter;
};

// One row of the dispatcher's selector table: where the selector's record
// keeps the object, what the dispatcher answers when it finds none there, and
// the handler.
template <class T>
struct SelectorRow {
    std::int32_t mSelector;
    ObjectPlace mPlace;
    std::size_t mOffset;
    std::int32_t mAnswerWithoutObject;
    std::int32_t (*mHandler)(const SelectorCall<T>& call);
};
