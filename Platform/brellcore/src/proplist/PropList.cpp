/*
 * Typed lookups over a map from names to variant values. The typed getters go through Find and
 * answer nullopt both for an absent name and for a value of another kind, so a caller cannot tell
 * the two apart. The narrow number getters build on the wide ones, which accept either stored
 * width. Integers, floating-point values and bools are not converted into each other.
 */
#include "brellcore/proplist/PropList.h"

#include <limits>

namespace brellcore {
namespace proplist {

// The pointer refers to the entry inside mValues, so it must not be kept across a change to the
// map.
const PropList::Value* PropList::Find(const std::string& name) const
{
    auto it = mValues.find(name);
    return it == mValues.end() ? nullptr : &it->second;
}

std::optional<bool> PropList::GetBool(const std::string& name) const
{
    const Value* value = Find(name);
    if (const bool* b = value ? std::get_if<bool>(value) : nullptr)
        return *b;
    return std::nullopt;
}

std::optional<std::int64_t> PropList::GetInt64(const std::string& name) const
{
    const Value* value = Find(name);
    if (!value)
        return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(value))
        return *i;
    if (const auto* l = std::get_if<std::int64_t>(value))
        return *l;
    return std::nullopt;
}

// Reads through GetInt64 so that a value stored with 64 bits is still usable when it fits: a
// stored 5 gives 5, while 2147483648 gives nullopt rather than a wrapped number.
std::optional<std::int32_t> PropList::GetInt(const std::string& name) const
{
    const std::optional<std::int64_t> wide = GetInt64(name);
    if (!wide || *wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*wide);
}

std::optional<double> PropList::GetDouble(const std::string& name) const
{
    const Value* value = Find(name);
    if (!value)
        return std::nullopt;
    if (const auto* f = std::get_if<float>(value))
        return *f;
    if (const auto* d = std::get_if<double>(value))
        return *d;
    return std::nullopt;
}

// A stored double loses precision here, so 0.1 comes back as the nearest float; a stored float
// survives the trip through double unchanged.
std::optional<float> PropList::GetFloat(const std::string& name) const
{
    const std::optional<double> wide = GetDouble(name);
    if (!wide)
        return std::nullopt;
    return static_cast<float>(*wide);
}

std::optional<std::u16string> PropList::GetString(const std::string& name) const
{
    const Value* value = Find(name);
    if (const auto* s = value ? std::get_if<std::u16string>(value) : nullptr)
        return *s;
    return std::nullopt;
}

std::vector<std::string> PropList::Names() const
{
    std::vector<std::string> names;
    names.reserve(mValues.size());
    for (const auto& entry : mValues)
        names.push_back(entry.first);
    return names;
}

}  // namespace proplist
}  // namespace brellcore
