/*
 * Converts between JSON text and trees of boost::any, with nlohmann's library as parser and
 * writer. JSONParse copies the parsed document into the tree through ToAny; GetJSONUTF8String goes
 * back through FromAny, which accepts more value types than parsing produces. Strings are UTF-16
 * in the tree and UTF-8 in the library. Both directions limit nesting to kMaxJSONDepth: parsing
 * then gives a null pointer, writing throws.
 */
#include "brellcore/json/JSON.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "brellcore/text/Unicode.h"

namespace brellcore {
namespace json {
namespace {

using Json = nlohmann::ordered_json;

// Answers false when the tree nests deeper than allowed.
bool ToAny(const Json& in, boost::any& out, int depth)
{
    // The root has depth 0, so a value at exactly kMaxJSONDepth still passes. The limit keeps
    // hostile or broken nesting from exhausting the stack in this recursion.
    if (depth > kMaxJSONDepth)
        return false;
    switch (in.type()) {
    case Json::value_t::object: {
        JSONObject object;
        for (auto it = in.begin(); it != in.end(); ++it) {
            boost::any member;
            if (!ToAny(it.value(), member, depth + 1))
                return false;
            object.Set(text::UTF8to16(it.key()), std::move(member));
        }
        out = std::move(object);
        return true;
    }
    case Json::value_t::array: {
        JSONArray array;
        array.reserve(in.size());
        for (const Json& element : in) {
            array.emplace_back();
            if (!ToAny(element, array.back(), depth + 1))
                return false;
        }
        out = std::move(array);
        return true;
    }
    case Json::value_t::string:
        out = text::UTF8to16(in.get_ref<const std::string&>());
        return true;
    case Json::value_t::boolean:
        out = in.get<bool>();
        return true;
    case Json::value_t::number_integer:
        out = in.get<std::int64_t>();
        return true;
    // The parser types non-negative integers as unsigned. Those that fit are stored as int64, so 5
    // and -5 get the same type; only values from 9223372036854775808 up stay uint64.
    case Json::value_t::number_unsigned: {
        const std::uint64_t u = in.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX))
            out = static_cast<std::int64_t>(u);
        else
            out = u;
        return true;
    }
    case Json::value_t::number_float:
        out = in.get<double>();
        return true;
    default:
        // JSON null becomes an empty any, which FromAny writes as null again.
        out = boost::any();
        return true;
    }
}

// The pointer form of any_cast matches the exact type and converts nothing, which is why FromAny
// has to list each number type by name.
template <class T>
bool Try(const boost::any& in, Json& out)
{
    if (const T* value = boost::any_cast<T>(&in)) {
        out = *value;
        return true;
    }
    return false;
}

// Throws std::invalid_argument for a tree nested too deeply or a value of a type not listed here.
// Member order is kept, because the library's ordered object is used.
Json FromAny(const boost::any& in, int depth)
{
    if (depth > kMaxJSONDepth)
        throw std::invalid_argument("JSON tree nests too deeply");
    if (in.empty())
        return Json();
    if (const JSONObject* object = boost::any_cast<JSONObject>(&in)) {
        Json out = Json::object();
        for (const JSONObject::Member& member : object->Members())
            out[text::UTF16to8(member.first)] = FromAny(member.second, depth + 1);
        return out;
    }
    if (const JSONArray* array = boost::any_cast<JSONArray>(&in)) {
        Json out = Json::array();
        for (const boost::any& element : *array)
            out.push_back(FromAny(element, depth + 1));
        return out;
    }
    if (const auto* u16 = boost::any_cast<std::u16string>(&in))
        return text::UTF16to8(*u16);
    // A null character pointer is written as JSON null, since no string may be built from it.
    if (const auto* u16c = boost::any_cast<const char16_t*>(&in))
        return *u16c ? Json(text::UTF16to8(*u16c)) : Json();
    if (const auto* c = boost::any_cast<const char*>(&in))
        return *c ? Json(std::string(*c)) : Json();
    Json out;
    // The list has both long and long long because std::int64_t may be either, depending on the
    // platform.
    if (Try<std::string>(in, out) || Try<bool>(in, out) || Try<int>(in, out) || Try<unsigned>(in, out) ||
        Try<long>(in, out) || Try<unsigned long>(in, out) || Try<long long>(in, out) ||
        Try<unsigned long long>(in, out) || Try<short>(in, out) || Try<unsigned short>(in, out) ||
        Try<double>(in, out) || Try<float>(in, out))
        return out;
    throw std::invalid_argument(std::string("JSON cannot hold a value of type ") + in.type().name());
}

}  // namespace

JSONValuePtr JSONParse(std::string_view utf8)
{
    // The final false turns exceptions off, so malformed text gives a discarded value instead.
    const Json parsed = Json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (parsed.is_discarded())
        return {};
    auto result = std::make_shared<boost::any>();
    if (!ToAny(parsed, *result, 0))
        return {};
    // The text "null" gives a non-null pointer to an empty any, which keeps it distinct from the
    // null pointer of a failed parse.
    return result;
}

// The temporary UTF-8 string lives until the call ends, and the tree holds its own copies of the
// text.
JSONValuePtr JSONParse(std::u16string_view text) { return JSONParse(std::string_view(text::UTF16to8(text))); }

// Null when object holds no JSONObject or lacks the key. The result points into the object, so do
// not keep it across changes.
const boost::any* GetVariantInObject(const boost::any& object, std::u16string_view key)
{
    const JSONObject* members = boost::any_cast<JSONObject>(&object);
    return members ? members->Find(key) : nullptr;
}

bool ObjectHasProperty(const boost::any& object, std::u16string_view key)
{
    // A member whose value is JSON null still counts as present.
    return GetVariantInObject(object, key) != nullptr;
}

boost::any MakeJSONObject() { return JSONObject(); }
boost::any MakeJSONArray() { return JSONArray(); }

bool AddToObject(boost::any& object, std::u16string key, boost::any value)
{
    JSONObject* members = boost::any_cast<JSONObject>(&object);
    if (!members)
        return false;
    // An existing key has its value replaced.
    members->Set(std::move(key), std::move(value));
    return true;
}

bool AppendToArray(boost::any& array, boost::any value)
{
    JSONArray* elements = boost::any_cast<JSONArray>(&array);
    if (!elements)
        return false;
    elements->push_back(std::move(value));
    return true;
}

std::string GetJSONUTF8String(const boost::any& value)
{
    // Writes on one line without added spaces and leaves non-ASCII text unescaped. Invalid UTF-8
    // is replaced by U+FFFD where the default would throw.
    return FromAny(value, 0).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::u16string GetJSONString(const boost::any& value) { return text::UTF8to16(GetJSONUTF8String(value)); }

}  // namespace json
}  // namespace brellcore
