#pragma once
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "brellcore/Export.h"

namespace brellcore {
namespace localization {

// The host's text table. A key reads "$$$/Path/Of/Text=Default text": the
// lookup gives the host's text for "$$$/Path/Of/Text" when it has one, else the
// default after the first "=". Text that does not begin with "$$$/" is given
// back as it is. In every result "^n" becomes a line break and "^^" a caret.
class BRELLCORE_API Localizer {
public:
    static Localizer& Get();

    std::u16string Lookup(std::string_view key) const;
    std::u16string Lookup(std::u16string_view key) const;

    // Host side: the text for a key path (the part before "="), in UTF-16.
    void SetTranslation(std::string_view keyPath, std::u16string text);
    void ClearTranslations();

private:
    Localizer() = default;
    mutable std::mutex mMutex;
    std::map<std::string, std::u16string, std::less<>> mTranslations;
};

// The looked-up text of key with "@0".."@9" replaced by the matching argument
// (at most 10). A placeholder without an argument stays as it is; an argument's
// own "@n" is not replaced again. More than 10 arguments throw std::invalid_argument.
BRELLCORE_API std::u16string ZString(std::string_view key, std::initializer_list<std::u16string_view> args = {});
BRELLCORE_API std::u16string ZString(std::u16string_view key, std::initializer_list<std::u16string_view> args = {});

}  // namespace localization
}  // namespace brellcore
