#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brellcore/Export.h"

namespace brellcore {
namespace proplist {

// Named, typed parameters (for example the decoder parameters handed to a
// decompressor). A value keeps the type it was set with; setting a name again
// replaces value and type. Getters answer nothing when the name is absent or
// holds another kind of value; integer getters accept either integer width when
// the value fits, floating getters either floating width.
class BRELLCORE_API PropList {
public:
    using Value = std::variant<bool, std::int32_t, std::int64_t, float, double, std::u16string>;

    void SetBool(const std::string& name, bool value) { mValues[name] = value; }
    void SetInt(const std::string& name, std::int32_t value) { mValues[name] = value; }
    void SetInt64(const std::string& name, std::int64_t value) { mValues[name] = value; }
    void SetFloat(const std::string& name, float value) { mValues[name] = value; }
    void SetDouble(const std::string& name, double value) { mValues[name] = value; }
    void SetString(const std::string& name, std::u16string value) { mValues[name] = std::move(value); }

    std::optional<bool> GetBool(const std::string& name) const;
    std::optional<std::int32_t> GetInt(const std::string& name) const;
    std::optional<std::int64_t> GetInt64(const std::string& name) const;
    std::optional<float> GetFloat(const std::string& name) const;
    std::optional<double> GetDouble(const std::string& name) const;
    std::optional<std::u16string> GetString(const std::string& name) const;

    bool Has(const std::string& name) const { return mValues.count(name) != 0; }
    bool Remove(const std::string& name) { return mValues.erase(name) != 0; }
    void Clear() { mValues.clear(); }
    std::size_t Size() const { return mValues.size(); }
    bool Empty() const { return mValues.empty(); }
    std::vector<std::string> Names() const;

    bool operator==(const PropList& other) const { return mValues == other.mValues; }
    bool operator!=(const PropList& other) const { return !(*this == other); }

private:
    const Value* Find(const std::string& name) const;
    std::map<std::string, Value> mValues;
};

}  // namespace proplist
}  // namespace brellcore
