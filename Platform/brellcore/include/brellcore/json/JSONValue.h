#pragma once
#include <boost/any.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brellcore/Export.h"

namespace brellcore {
namespace json {

// JSON values are boost::any trees:
//   object  -> JSONObject        array -> JSONArray
//   string  -> std::u16string    bool  -> bool
//   number  -> std::int64_t for integers (std::uint64_t above the signed range),
//              double otherwise
//   null    -> an empty boost::any
// When writing, any integer or floating type, std::string (UTF-8) and C texts
// are accepted as well.
using JSONArray = std::vector<boost::any>;
using JSONValuePtr = std::shared_ptr<boost::any>;

// An object keeps its members in the order they were added, so written text
// lists them in that order.
class BRELLCORE_API JSONObject {
public:
    using Member = std::pair<std::u16string, boost::any>;

    const boost::any* Find(std::u16string_view key) const;
    boost::any* Find(std::u16string_view key);
    // Replaces the value of an existing key in place, else adds the member at the end.
    void Set(std::u16string key, boost::any value);
    bool Remove(std::u16string_view key);
    const std::vector<Member>& Members() const { return mMembers; }
    std::size_t Size() const { return mMembers.size(); }

private:
    std::vector<Member> mMembers;
};

// Reading helpers for the tree's leaves; each answers false (or null) when the
// value has another type.
BRELLCORE_API bool GetJSONNumber(const boost::any& value, double& out);
BRELLCORE_API bool GetJSONInteger(const boost::any& value, std::int64_t& out);
BRELLCORE_API bool GetJSONBool(const boost::any& value, bool& out);
BRELLCORE_API const std::u16string* GetJSONText(const boost::any& value);
BRELLCORE_API const JSONObject* GetJSONObject(const boost::any& value);
BRELLCORE_API const JSONArray* GetJSONArray(const boost::any& value);
BRELLCORE_API bool IsJSONNull(const boost::any& value);

}  // namespace json
}  // namespace brellcore
