/*
 * An output stream that appends UTF-16 text to mText, and an input stream that reads numbers and
 * words from its mText at mPos. Output integers funnel into the two long long overloads and float
 * into double, so each kind is formatted in one place. On input a failed read sets mFail; later
 * extractions then return at once with a cleared result, so one failure carries through a whole
 * chain of >>.
 */
#include "brellcore/text/UTF16StringStream.h"

#include <limits>

#include "text/NumberFormat.h"

namespace brellcore {
namespace text {

UTF16OStringStream& UTF16OStringStream::operator<<(std::u16string_view text)
{
    mText.append(text);
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(const char16_t* text)
{
    // A null pointer appends nothing; append would have to read through it to find the length.
    if (text)
        mText.append(text);
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(char16_t c)
{
    mText += c;
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(bool value)
{
    // Written as a digit, as a standard stream does without boolalpha.
    mText += value ? u'1' : u'0';
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(int value) { return *this << static_cast<long long>(value); }
UTF16OStringStream& UTF16OStringStream::operator<<(unsigned value) { return *this << static_cast<unsigned long long>(value); }
UTF16OStringStream& UTF16OStringStream::operator<<(long value) { return *this << static_cast<long long>(value); }
UTF16OStringStream& UTF16OStringStream::operator<<(unsigned long value)
{
    return *this << static_cast<unsigned long long>(value);
}

UTF16OStringStream& UTF16OStringStream::operator<<(long long value)
{
    mText += FormatInteger(value, 1);
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(unsigned long long value)
{
    mText += FormatUnsigned(value, 1);
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(float value) { return *this << static_cast<double>(value); }

UTF16OStringStream& UTF16OStringStream::operator<<(double value)
{
    // mPrecision counts significant digits, not decimals: with 3, the value 1234.5 is written as
    // 1.23e+03.
    mText += FormatFloat(value, mPrecision);
    return *this;
}

template <class Narrow, class Wide>
UTF16IStringStream& UTF16IStringStream::Extract(Narrow& value)
{
    // Cleared before the failure test, so a caller never keeps an old value after a failed read.
    value = 0;
    if (mFail)
        return *this;
    std::u16string_view rest = Rest();
    const std::size_t blanks = CountLeadingBlanks(rest);
    rest.remove_prefix(blanks);
    Wide wide = 0;
    const std::size_t used = ParseNumberPrefix(rest, wide);
    // A number outside Narrow's range fails just like missing digits: "3000000000" read as int32_t
    // fits the int64_t but exceeds 2147483647, so mFail is set and value stays 0.
    if (used == 0 || wide < static_cast<Wide>(std::numeric_limits<Narrow>::lowest()) ||
        wide > static_cast<Wide>(std::numeric_limits<Narrow>::max())) {
        mFail = true;
        return *this;
    }
    // The position moves only on success, so a failed number leaves its blanks and text unread.
    // With "  12,7" it moves by 2 blanks plus 2 digits and stands on the comma, where the next
    // read begins.
    mPos += blanks + used;
    value = static_cast<Narrow>(wide);
    return *this;
}

UTF16IStringStream& UTF16IStringStream::operator>>(std::int32_t& value) { return Extract<std::int32_t, std::int64_t>(value); }
UTF16IStringStream& UTF16IStringStream::operator>>(std::uint32_t& value) { return Extract<std::uint32_t, std::uint64_t>(value); }
UTF16IStringStream& UTF16IStringStream::operator>>(std::int64_t& value) { return Extract<std::int64_t, std::int64_t>(value); }
UTF16IStringStream& UTF16IStringStream::operator>>(std::uint64_t& value) { return Extract<std::uint64_t, std::uint64_t>(value); }
UTF16IStringStream& UTF16IStringStream::operator>>(float& value) { return Extract<float, double>(value); }
UTF16IStringStream& UTF16IStringStream::operator>>(double& value) { return Extract<double, double>(value); }

UTF16IStringStream& UTF16IStringStream::operator>>(std::u16string& word)
{
    word.clear();
    if (mFail)
        return *this;
    // Unlike in Extract, the blanks are consumed even when no word follows and the read fails.
    mPos += CountLeadingBlanks(Rest());
    const std::size_t start = mPos;
    // Testing one unit at a time with CountLeadingBlanks makes a word end at exactly the
    // characters that are skipped before one.
    while (mPos < mText.size() && CountLeadingBlanks(std::u16string_view(mText).substr(mPos, 1)) == 0)
        ++mPos;
    if (mPos == start)
        mFail = true;
    else
        word = mText.substr(start, mPos - start);
    return *this;
}

// A rest made up of blanks counts as the end, so a loop testing this first does not try to read
// past trailing blanks.
bool UTF16IStringStream::AtEnd() { return CountLeadingBlanks(Rest()) == Rest().size(); }

}  // namespace text
}  // namespace brellcore
