/*
 * Turns text entries of the debug database into flags, integers and floats. Each reader formats
 * its default as text, passes it along with the key, and parses whatever comes back, so defaults
 * and stored entries take the same path.
 */
#include "host/services/Settings.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/services/SettingKeys.h"

namespace Vexilo {

bool GetDebugFlag(brellcore::debug::DebugDatabase& database, const char* key, bool defaultValue)
{
    return database.GetEntry(key, defaultValue ? "true" : "false") == "true";
}

std::int32_t GetDebugInt(const char* key, std::int32_t defaultValue)
{
    char defaultText[16];
    // Sixteen chars hold the longest value, "-2147483648", and its terminator.
    std::snprintf(defaultText, sizeof defaultText, "%i", defaultValue);
    const std::string text = brellcore::debug::DebugDatabase::Instance().GetEntry(key, defaultText);
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Matters where long is 64 bits: 3000000000 becomes 2147483647. With a 32-bit long, strtol has
    // already saturated.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

float GetDebugFloat(brellcore::debug::DebugDatabase& database, const char* key, float defaultValue)
{
    char defaultText[40];
    // Twelve significant digits are enough for a float to survive the trip through text unchanged.
    std::snprintf(defaultText, sizeof defaultText, "%1.*lg", 12, static_cast<double>(defaultValue));
    const std::string text = database.GetEntry(key, defaultText);
    const double value = std::strtod(text.c_str(), nullptr);
    // Narrowing a finite double outside the float range is undefined; give the
    // infinity that rounding would.
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool IsCaptioningSmartRenderEnabled()
{
    return GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kSettingCaptioningSmartRender, false);
}

}  // namespace Vexilo
