#pragma once
#include <cstdint>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UMID32.h"
#include "MXF/SDK/Types/UUID.h"

namespace MXF {
namespace SDK {
namespace Types {

// A date and time as MXF Timestamp properties store it (UTC).
struct MXFSDK_API TimeStamp {
    std::int16_t year = 0;
    std::uint8_t month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    // Quarter milliseconds (0-249), as SMPTE 377-1 stores the fraction.
    std::uint8_t quarterMilliseconds = 0;
    bool operator==(const TimeStamp& o) const
    {
        return year == o.year && month == o.month && day == o.day && hours == o.hours && minutes == o.minutes &&
               seconds == o.seconds && quarterMilliseconds == o.quarterMilliseconds;
    }
};

namespace Factories {

namespace UID {
// A basic UMID (SMPTE 330M) with a random material number: materialType goes to
// label byte 10, the creation methods (upper nibble of numberCreation, lower nibble
// of instanceMethod) to byte 11, byte13/byte14 to the first instance-number bytes.
MXFSDK_API UMID32 generateBasicUMID(std::uint8_t materialType, std::uint8_t numberCreation,
                                    std::uint8_t instanceMethod, std::uint8_t byte13, std::uint8_t byte14);
// A random (version 4) UUID.
MXFSDK_API Types::UUID generateUUID();
}  // namespace UID

namespace TimeStamp {
MXFSDK_API Types::TimeStamp getCurrentDate();
}  // namespace TimeStamp

}  // namespace Factories
}  // namespace Types
}  // namespace SDK
}  // namespace MXF
