/*
 * Makes fresh UMIDs and UUIDs and reads the current time in UTC. Both identifier generators fill
 * their variable part through FillRandom and then differ in the fixed bytes around or inside it.
 * The null constants are defined here too.
 */
#include "MXF/SDK/Types/Factories.h"

#include <ctime>
#include <random>
#include <sys/time.h>

#include "MXF/SDK/Types/DistiguishedValue.h"

namespace MXF {
namespace SDK {
namespace Types {

namespace DistiguishedValue {
const UMID32 nullUMID32;
const UniversalLabel nullUL;
}  // namespace DistiguishedValue

namespace Factories {
namespace {

void FillRandom(std::uint8_t* bytes, std::size_t count)
{
    std::random_device device;
    // Each draw supplies four bytes, lowest first. The inner bound on i + k handles a count that
    // is not a multiple of four: with a count of 6 the second draw writes two bytes.
    for (std::size_t i = 0; i < count; i += 4) {
        const std::uint32_t r = device();
        for (std::size_t k = 0; k < 4 && i + k < count; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
}

}  // namespace

namespace UID {

UMID32 generateBasicUMID(std::uint8_t materialType, std::uint8_t numberCreation, std::uint8_t instanceMethod,
                         std::uint8_t byte13, std::uint8_t byte14)
{
    std::uint8_t b[32] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    b[10] = materialType;
    // Upper nibble: how the material number was made; lower nibble: how the
    // instance number was made.
    b[11] = static_cast<std::uint8_t>((numberCreation & 0xF0) | (instanceMethod & 0x0F));
    b[12] = 0x13;  // length of the rest of a basic UMID
    b[13] = byte13;
    b[14] = byte14;
    b[15] = 0;
    FillRandom(b + 16, 16);
    return UMID32(b);
}

Types::UUID generateUUID()
{
    std::uint8_t b[16];
    FillRandom(b, 16);
    // These two lines must follow FillRandom, which would overwrite them. They set the version
    // nibble to 4 and the top two bits of byte 8 to binary 10, the marks of a random UUID.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    return Types::UUID(b);
}

}  // namespace UID

namespace TimeStamp {

Types::TimeStamp getCurrentDate()
{
    struct timeval now {};
    gettimeofday(&now, nullptr);
    std::tm parts {};
    const std::time_t seconds = now.tv_sec;
    gmtime_r(&seconds, &parts);
    Types::TimeStamp out;
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    out.year = static_cast<std::int16_t>(parts.tm_year + 1900);
    out.month = static_cast<std::uint8_t>(parts.tm_mon + 1);
    out.day = static_cast<std::uint8_t>(parts.tm_mday);
    out.hours = static_cast<std::uint8_t>(parts.tm_hour);
    out.minutes = static_cast<std::uint8_t>(parts.tm_min);
    out.seconds = static_cast<std::uint8_t>(parts.tm_sec);
    // The unit is 4 ms: 999999 / 4000 gives 249 at most, which fits the byte.
    out.quarterMilliseconds = static_cast<std::uint8_t>(now.tv_usec / 4000);
    return out;
}

}  // namespace TimeStamp
}  // namespace Factories
}  // namespace Types
}  // namespace SDK
}  // namespace MXF
