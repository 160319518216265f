#include "essence/PendingEssenceDescriptors.h"

namespace Vexilo {

namespace {

// Rows whose length is below 16 stand for a family of labels: the labels whose
// first bytes are the row's, the registry version byte left out.

const CodingLabelRow kJ2KLabels[] = {
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.03.01.01.00", nullptr, 0, 15},
};

const CodingLabelRow kDVLabels[] = {
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.01.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.02.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.01.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.02.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.03.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.04.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.05.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.06.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.07.00", nullptr},
    {"06.0e.2b.34.04.01.01.01.04.01.02.02.02.02.08.00", nullptr},
    // Writers that put the DV-DIF essence-container label in the coding property.
    {"06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.00.00", nullptr, 0, 14},
};

}  // namespace

J2KEssenceDescriptor::J2KEssenceDescriptor() : PendingEssenceDescriptor(&ParsedLabels<kJ2KLabels>()) {}

DVEssenceDescriptor::DVEssenceDescriptor() : PendingEssenceDescriptor(&ParsedLabels<kDVLabels>()) {}

}  // namespace Vexilo
