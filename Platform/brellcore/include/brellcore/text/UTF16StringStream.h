#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brellcore/Export.h"

namespace brellcore {
namespace text {

// Writes numbers and texts into a UTF-16 text the way a standard output stream
// does in the classic locale: floats in the default "%g" form with 6
// significant digits unless SetPrecision says otherwise, bools as 1 and 0.
class BRELLCORE_API UTF16OStringStream {
public:
    UTF16OStringStream() = default;

    UTF16OStringStream& operator<<(std::u16string_view text);
    UTF16OStringStream& operator<<(const char16_t* text);
    UTF16OStringStream& operator<<(char16_t c);
    UTF16OStringStream& operator<<(bool value);
    UTF16OStringStream& operator<<(int value);
    UTF16OStringStream& operator<<(unsigned value);
    UTF16OStringStream& operator<<(long value);
    UTF16OStringStream& operator<<(unsigned long value);
    UTF16OStringStream& operator<<(long long value);
    UTF16OStringStream& operator<<(unsigned long long value);
    UTF16OStringStream& operator<<(float value);
    UTF16OStringStream& operator<<(double value);

    void SetPrecision(int significantDigits) { mPrecision = significantDigits; }
    const std::u16string& Str() const { return mText; }
    void Clear() { mText.clear(); }

private:
    std::u16string mText;
    int mPrecision = 6;
};

// Reads numbers and blank-separated words from a UTF-16 text the way a standard
// input stream does: leading blanks are skipped and reading stops at the first
// character that does not belong to the value. A failed read sets the value to
// 0 and the stream's failure state, which stays until Reset.
class BRELLCORE_API UTF16IStringStream {
public:
    explicit UTF16IStringStream(std::u16string text) : mText(std::move(text)) {}

    UTF16IStringStream& operator>>(std::int32_t& value);
    UTF16IStringStream& operator>>(std::uint32_t& value);
    UTF16IStringStream& operator>>(std::int64_t& value);
    UTF16IStringStream& operator>>(std::uint64_t& value);
    UTF16IStringStream& operator>>(float& value);
    UTF16IStringStream& operator>>(double& value);
    UTF16IStringStream& operator>>(std::u16string& word);

    bool Fail() const { return mFail; }
    explicit operator bool() const { return !mFail; }
    // True once only blanks are left.
    bool AtEnd();
    // The text not read yet.
    std::u16string_view Rest() const { return std::u16string_view(mText).substr(mPos); }
    void Reset() { mFail = false; }

private:
    template <class Narrow, class Wide>
    UTF16IStringStream& Extract(Narrow& value);

    std::u16string mText;
    std::size_t mPos = 0;
    bool mFail = false;
};

}  // namespace text
}  // namespace brellcore
