#pragma once
#include <string>
#include <string_view>

#include "brellcore/Export.h"
#include "brellcore/json/JSONValue.h"

namespace brellcore {
namespace json {

// Parses JSON text (UTF-16, or UTF-8 bytes). Malformed text, or nesting deeper
// than kMaxJSONDepth, gives an empty pointer.
constexpr int kMaxJSONDepth = 256;
BRELLCORE_API JSONValuePtr JSONParse(std::u16string_view text);
BRELLCORE_API JSONValuePtr JSONParse(std::string_view utf8);

// The value of key when object holds a JSONObject that has it, else null.
BRELLCORE_API const boost::any* GetVariantInObject(const boost::any& object, std::u16string_view key);
BRELLCORE_API bool ObjectHasProperty(const boost::any& object, std::u16string_view key);

// Fresh containers to build on.
BRELLCORE_API boost::any MakeJSONObject();
BRELLCORE_API boost::any MakeJSONArray();
// Add a member (replacing an existing one of that key) or an element. Answer
// false, changing nothing, when the target is not an object or an array.
BRELLCORE_API bool AddToObject(boost::any& object, std::u16string key, boost::any value);
BRELLCORE_API bool AppendToArray(boost::any& array, boost::any value);

// Compact JSON text of a tree (no blanks between tokens). Throws
// std::invalid_argument when the tree holds a type JSON cannot express.
BRELLCORE_API std::u16string GetJSONString(const boost::any& value);
BRELLCORE_API std::string GetJSONUTF8String(const boost::any& value);

}  // namespace json
}  // namespace brellcore
