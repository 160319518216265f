#pragma once
#include <string>

#include "MXF/SDK/Metadata/Structural/Preface.h"
#include "MXF/SDK/Types/UUID.h"

namespace MXFUtils {

// Who wrote a file, as the Identification sets of files the plug-in writes name
// it: the shipper's company and product identifier (settings of the build) and
// the host application's name and exact version (given by the host at load).
struct WriterIdentification {
    std::u16string companyName;
    std::u16string productName;
    std::u16string versionString;
    MXF::SDK::Types::UUID productUID;
};

// The build's company and product identifier with the host's name and version.
WriterIdentification MakeWriterIdentification(std::u16string applicationName, std::u16string applicationVersion);

// Writes the four values into IDENTIFICATION; nothing for a null set.
void SetIdentification(MXF::SDK::Metadata::Structural::Identification* identification,
                       const WriterIdentification& writer);

}  // namespace MXFUtils
