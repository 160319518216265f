/*
 * Implements the JSON object as a list of members searched from the front, and the readers that
 * take a typed value out of a boost::any. Set replaces a key already present, so keys stay unique
 * and in order of first insertion. On a type mismatch the readers return false with out untouched,
 * or a null pointer.
 */
#include "brellcore/json/JSONValue.h"

namespace brellcore {
namespace json {

const boost::any* JSONObject::Find(std::u16string_view key) const
{
    for (const Member& member : mMembers)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

boost::any* JSONObject::Find(std::u16string_view key)
{
    // Shares the const search; dropping const is allowed because this object is not const.
    return const_cast<boost::any*>(static_cast<const JSONObject*>(this)->Find(key));
}

void JSONObject::Set(std::u16string key, boost::any value)
{
    if (boost::any* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    mMembers.emplace_back(std::move(key), std::move(value));
}

bool JSONObject::Remove(std::u16string_view key)
{
    for (auto it = mMembers.begin(); it != mMembers.end(); ++it) {
        if (it->first == key) {
            mMembers.erase(it);
            // The erase invalidates the iterator, so the loop must end here; unique keys mean
            // there is no second match.
            return true;
        }
    }
    return false;
}

// Integers beyond 2^53 may be rounded: 9007199254740993 comes out as 9007199254740992.
bool GetJSONNumber(const boost::any& value, double& out)
{
    if (const auto* d = boost::any_cast<double>(&value))
        out = *d;
    else if (const auto* i = boost::any_cast<std::int64_t>(&value))
        out = static_cast<double>(*i);
    else if (const auto* u = boost::any_cast<std::uint64_t>(&value))
        out = static_cast<double>(*u);
    else
        return false;
    return true;
}

// 3.0 gives 3, while 3.5 and any value held as uint64 are refused.
bool GetJSONInteger(const boost::any& value, std::int64_t& out)
{
    if (const auto* i = boost::any_cast<std::int64_t>(&value)) {
        out = *i;
        return true;
    }
    // The range is tested before the cast because casting an out-of-range double is undefined. NaN
    // fails the comparisons, and 2^63 itself is excluded as one past the largest int64.
    if (const auto* d = boost::any_cast<double>(&value)) {
        // Only whole numbers within range count as integers.
        if (*d >= -9223372036854775808.0 && *d < 9223372036854775808.0 &&
            static_cast<double>(static_cast<std::int64_t>(*d)) == *d) {
            out = static_cast<std::int64_t>(*d);
            return true;
        }
    }
    return false;
}

bool GetJSONBool(const boost::any& value, bool& out)
{
    if (const auto* b = boost::any_cast<bool>(&value)) {
        out = *b;
        return true;
    }
    return false;
}

// These three return pointers into value, valid only while it lives unchanged.
const std::u16string* GetJSONText(const boost::any& value) { return boost::any_cast<std::u16string>(&value); }
const JSONObject* GetJSONObject(const boost::any& value) { return boost::any_cast<JSONObject>(&value); }
const JSONArray* GetJSONArray(const boost::any& value) { return boost::any_cast<JSONArray>(&value); }
bool IsJSONNull(const boost::any& value) { return value.empty(); }

}  // namespace json
}  // namespace brellcore
