/*
 * Turns a key such as "$$$/Menu/Open=Open @0" into display text. Lookup seeks a translation for
 * the part before '=', falls back to the default after it, and expands '^' escapes; ZString then
 * puts in the arguments. Because arguments go in last, a '^' or '@' inside them is left as it is.
 * Translations are shared by all callers under a mutex.
 */
#include "brellcore/localization/Localizer.h"

#include <stdexcept>
#include <vector>

#include "brellcore/text/Unicode.h"

namespace brellcore {
namespace localization {
namespace {

constexpr std::string_view kKeyPrefix = "$$$/";

// "^n" becomes a line break and "^^" a single '^'; before other characters, or at the end, '^'
// stays.
std::u16string ExpandBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'^' && i + 1 < text.size() && (text[i + 1] == u'n' || text[i + 1] == u'^')) {
            out += text[i + 1] == u'n' ? u'\n' : u'^';
            // Skipping the second character makes "^^n" come out as "^n", not as '^' and a line
            // break.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "@1 of @0" with arguments "9" and "3" gives "3 of 9". Only one digit is read, so "@10" is
// argument 1 followed by '0'. A placeholder with no matching argument stays in the text.
std::u16string Substitute(const std::u16string& text, const std::vector<std::u16string_view>& args)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'@' && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
            const std::size_t index = static_cast<std::size_t>(text[i + 1] - u'0');
            if (index < args.size()) {
                out.append(args[index]);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::u16string_view> CheckedArgs(std::initializer_list<std::u16string_view> args)
{
    // One digit can name only arguments 0 to 9.
    if (args.size() > 10)
        throw std::invalid_argument("ZString takes at most 10 arguments");
    return std::vector<std::u16string_view>(args);
}

}  // namespace

Localizer& Localizer::Get()
{
    static Localizer instance;
    return instance;
}

std::u16string Localizer::Lookup(std::string_view key) const
{
    // A key without the prefix is itself the text to show.
    if (key.substr(0, kKeyPrefix.size()) != kKeyPrefix)
        return ExpandBreaks(text::UTF8to16(key));
    const std::size_t eq = key.find('=');
    // Without '=' this is the whole key. The path keeps its "$$$/" prefix, so SetTranslation must
    // be given it with the prefix and without the default.
    const std::string_view path = key.substr(0, eq);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mTranslations.find(path);
        if (it != mTranslations.end())
            return ExpandBreaks(it->second);
    }
    // With neither translation nor default, the path itself is shown, its '^' not expanded.
    if (eq == std::string_view::npos)
        return text::UTF8to16(path);
    return ExpandBreaks(text::UTF8to16(key.substr(eq + 1)));
}

std::u16string Localizer::Lookup(std::u16string_view key) const { return Lookup(std::string_view(text::UTF16to8(key))); }

void Localizer::SetTranslation(std::string_view keyPath, std::u16string text)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTranslations[std::string(keyPath)] = std::move(text);
}

void Localizer::ClearTranslations()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTranslations.clear();
}

std::u16string ZString(std::string_view key, std::initializer_list<std::u16string_view> args)
{
    // Too many arguments throw before any lookup. Only views are copied, so the callers' strings
    // must last until the call returns.
    const std::vector<std::u16string_view> checked = CheckedArgs(args);
    return Substitute(Localizer::Get().Lookup(key), checked);
}

std::u16string ZString(std::u16string_view key, std::initializer_list<std::u16string_view> args)
{
    const std::vector<std::u16string_view> checked = CheckedArgs(args);
    return Substitute(Localizer::Get().Lookup(key), checked);
}

}  // namespace localization
}  // namespace brellcore
