/*
 * Checks the small value types and helpers: labels and identifiers, UTF-16 text, rationals, time
 * codes and the shared pointer. The tests share no state, so they can run in any order. Text forms
 * are parsed and written back, and malformed text has to fail both through a false result and
 * through an exception. Comparisons are tried in their exact and their tolerant form, because
 * mixing up the two would make different labels look the same. The last test puts the reference
 * count under load from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Templates/SharedPtr.h"
#include "MXF/SDK/Types/DistiguishedValue.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "MXF/SDK/Types/LocalTag.h"
#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UMID32.h"
#include "MXF/SDK/Types/UTF16String.h"
#include "MXF/SDK/Types/UUID.h"
#include "MXF/SDK/Types/UniversalLabel.h"
#include "MXF/SDK/Utils/TimeCode.h"

using namespace MXF::SDK;
using Types::UniversalLabel;

// Two spellings are read, dotted pairs and the URN with dots between groups of four bytes. The
// argument of toString picks the form: 0 gives the dotted one, 1 the URN. Output is in lower case
// whatever the input was.
TEST(UniversalLabelText, LowerCaseOutEitherCaseIn)
{
    const UniversalLabel upper(std::string("06.0E.2B.34.04.01.01.01.0D.01.02.01.01.01.09.00"));
    const UniversalLabel lower(std::string("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00"));
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(upper.toString(0), "06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00");
    EXPECT_EQ(UniversalLabel(std::string("urn:smpte:ul:060e2b34.04010101.0d010201.01010900")), lower);
    EXPECT_EQ(lower.toString(1), "urn:smpte:ul:060e2b34.04010101.0d010201.01010900");
}

TEST(UniversalLabelText, RejectsMalformedText)
{
    // Among these are a label of two bytes, one of 17 bytes and one whose last digit is not
    // hexadecimal. fromString reports failure by its result, while the constructor has no such way
    // and throws.
    for (const char* bad : {"", "06.0e", "06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00.00",
                            "06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.0g"}) {
        UniversalLabel out;
        EXPECT_FALSE(UniversalLabel::fromString(bad, out)) << bad;
        EXPECT_THROW(UniversalLabel{std::string(bad)}, Exceptions::InvalidFormat) << bad;
    }
}

TEST(UniversalLabelCompare, ExactOverAllBytesVersionMaskOnlyOnRequest)
{
    const UniversalLabel a{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01, 0x02, 0x04, 0x60, 0x01};
    UniversalLabel b = a;
    // Byte 7 holds the version of the label's registry. Equality still sees the difference;
    // matches leaves it out.
    b[7] = 0x02;
    EXPECT_NE(a, b);
    EXPECT_TRUE(MXF::SDK::Types::matches(a, b));
    b[15] = 0x02;
    EXPECT_FALSE(MXF::SDK::Types::matches(a, b));
    // A pattern's length: only its first bytes count.
    EXPECT_TRUE(MXF::SDK::Types::matches(a, b, 15));
    // Byte 3 lies within the 15 bytes compared, so here the shorter length does not help.
    b[3] = 0x35;
    EXPECT_FALSE(MXF::SDK::Types::matches(a, b, 15));
    // Identifiers that are no SMPTE labels have no version byte to leave out.
    const UniversalLabel aauid{0x80, 0x7d, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f,
                               0x6f, 0x3c, 0x8c, 0xe1, 0x6c, 0xef, 0x11, 0xd2};
    UniversalLabel other = aauid;
    // Byte 7 again, but this identifier does not begin with 06 0e 2b 34, so the byte is ordinary
    // content and has to count.
    other[7] = 0x70;
    EXPECT_FALSE(MXF::SDK::Types::matches(other, aauid));
    EXPECT_TRUE(MXF::SDK::Types::matches(aauid, aauid));
}

// A table row for findRow: the pattern to compare with and a value that belongs to it.
struct PatternRow {
    MXF::SDK::Types::LabelPattern mPattern;
    int mValue;
};

TEST(UniversalLabelCompare, RowLookupTakesTheFirstMatchingPattern)
{
    const PatternRow rows[] = {
        {{UniversalLabel(std::string("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.00.00")), 14}, 1},
        {{UniversalLabel(std::string("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.41.01"))}, 2},
    };
    const UniversalLabel dvOtherVersion(std::string("06.0e.2b.34.04.01.01.02.0d.01.03.01.02.02.41.01"));
    const UniversalLabel notDV(std::string("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.03.41.01"));
    EXPECT_EQ(MXF::SDK::Types::findRow(dvOtherVersion, rows), &rows[0]);
    EXPECT_EQ(MXF::SDK::Types::findRow(notDV, rows), nullptr);
}

TEST(IdentifierText, UMIDUUIDAndLocalTag)
{
    std::uint8_t bytes[32];
    // All 32 bytes differ, from a0 to bf, so swapped or dropped bytes cannot go unnoticed.
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    const Types::UMID32 umid(bytes);
    const std::string text = umid.toString(0);
    EXPECT_EQ(text.substr(0, 12), "a0.a1.a2.a3.");
    EXPECT_EQ(Types::UMID32(text), umid);
    EXPECT_TRUE(Types::DistiguishedValue::nullUMID32.isNull());

    // Digits without dashes and in mixed case are accepted, and the dashed output can be read
    // back.
    const Types::UUID id(std::string("0123456789ABCDEF0123456789abcdef"));
    EXPECT_EQ(id.toString(1), "01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(Types::UUID(id.toString(1)), id);

    EXPECT_EQ(Types::LocalTag(std::string("3F.0B")).value(), 0x3f0b);
    EXPECT_EQ(Types::LocalTag(std::string("50.01")).toString(), "50.01");
    EXPECT_TRUE(Types::LocalTag(0x8001).isDynamic());
    EXPECT_THROW(Types::LocalTag(std::string("3F.0B.00")), Exceptions::InvalidFormat);
}

TEST(UTF16StringValue, StopsAtNulAndRoundTrips)
{
    // Two zero bytes end the text after "Left", so the X behind them is ignored. The length is
    // odd, 13 bytes, and the single byte left over must do no harm.
    const std::uint8_t stored[] = {0x00, 'L', 0x00, 'e', 0x00, 'f', 0x00, 't', 0x00, 0x00, 0x00, 'X', 0x00};
    const auto s = Types::UTF16String::fromBigEndianBytes(stored, sizeof stored);
    EXPECT_EQ(s.toUTF8(), "Left");
    const auto wide = Types::UTF16String::fromUTF8("caf\xC3\xA9 \xF0\x9F\x8E\xAC");
    // Counts UTF-16 units: three letters, the accented one and the space make 5, and the last
    // character lies outside the basic plane and takes a surrogate pair.
    EXPECT_EQ(wide.size(), 7u);
    EXPECT_EQ(wide.toUTF8(), "caf\xC3\xA9 \xF0\x9F\x8E\xAC");
}

TEST(RationalValue, NormalisesWithoutChangingExactEquality)
{
    EXPECT_EQ(Types::Rational(50, 2).normalised(), Types::Rational(25, 1));
    // The sign moves to the numerator so that equal ratios take one form. Plain equality does not
    // reduce, so 50/2 and 25/1 differ until normalised.
    EXPECT_EQ(Types::Rational(30000, -1001).normalised(), Types::Rational(-30000, 1001));
    EXPECT_NE(Types::Rational(50, 2), Types::Rational(25, 1));
    // A zero denominator must pass through without a division by zero.
    EXPECT_EQ(Types::Rational(0, 0).normalised(), Types::Rational(0, 0));
}

struct TimeCodeCase {
    std::uint16_t base;
    std::int64_t frames;
    bool drop;
    const char* text;
};

TEST(TimeCodeValue, TextForDropAndNonDropFrame)
{
    // Drop-frame skips two frame numbers at base 30 each minute except every tenth. Frame 1800 is
    // therefore shown as 00:01:00;02, and ten minutes hold 10 x 1800 - 9 x 2 = 17982 frames. At
    // base 60 four numbers are skipped, which gives 215784 for the hour. The last row lies three
    // frames past midnight and wraps round.
    const TimeCodeCase cases[] = {
        {25, 900000, false, "10:00:00:00"},  {30, 107892, true, "01:00:00;00"},  {24, 86400, false, "01:00:00:00"},
        {30, 1800, true, "00:01:00;02"},     {30, 1799, true, "00:00:59;29"},    {30, 17982, true, "00:10:00;00"},
        {60, 215784, true, "01:00:00;00"},   {25, 25 * 86400 + 3, false, "00:00:00:03"},
    };
    for (const auto& c : cases) {
        const Utils::TimeCode tc(c.base, c.frames, c.drop);
        EXPECT_EQ(tc.toString(), c.text) << c.frames;
        // Builds the time code again from its parts. The count comes back modulo one day, which
        // changes only the row that wraps.
        EXPECT_EQ(Utils::TimeCode::fromComponents(tc.hours(), tc.minutes(), tc.seconds(), tc.frames(), c.base, c.drop)
                      .frameCount(),
                  c.frames % (static_cast<std::int64_t>(c.base) * 86400))
            << c.text;
    }
}

TEST(SharedPtrCount, AtomicAcrossThreadsAndFreesOnce)
{
    // Static because a local class cannot use automatic variables of the function around it. It
    // keeps its value between runs in one process, hence the reset.
    static std::atomic<int> freed;
    freed = 0;
    struct Probe {
        ~Probe() { ++freed; }
    };
    {
        Templates::SharedPtr<Probe> root(new Probe);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Each thread captures its own copy of root, then makes one copy and one move per
            // round. A count that is not atomic would lose updates here and free the object too
            // early or not at all.
            threads.emplace_back([root] {
                for (int i = 0; i < 20000; ++i) {
                    Templates::SharedPtr<Probe> copy(root);
                    Templates::SharedPtr<Probe> moved(std::move(copy));
                }
            });
        }
        for (auto& t : threads)
            t.join();
        // The threads have ended and their captured copies are gone, so root is the sole owner
        // again.
        EXPECT_EQ(root.useCount(), 1);
        // With false the pointer does not own the object, so its reset must not free what root
        // still holds.
        Templates::SharedPtr<Probe> borrowed(root.get(), false);
        borrowed.reset();
    }
    EXPECT_EQ(freed.load(), 1);
}
