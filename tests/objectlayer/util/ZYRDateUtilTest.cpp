/*
 * Checks reading and writing of dates, times and date-times as text, which works in GMT whatever
 * zone the process is in. One Date type serves all three kinds: a date is midnight GMT of its day,
 * and a time is an instant on 2000-01-01. The fixture sets a zone 14 hours ahead and restores the
 * old one afterwards, so local arithmetic would show as a wrong hour or day. Text of the wrong
 * form reads as absent, while an absent argument throws, except in the nullable reads.
 */
#include "objectlayer/util/ZYRDateUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"
#include "platform/time/TimeZone.h"

namespace objectlayer {
namespace {

using platform::Date;

// Runs every test with the process in a zone far from GMT, so that any use of local time shows.
class ZYRDateUtilTest : public ::testing::Test {
  protected:
    // The zone is process-wide, so the old one has to be saved before it is replaced; otherwise
    // later tests would run in the fixture's zone.
    void SetUp() override {
        saved_ = platform::TimeZone::current();
        platform::TimeZone::setCurrent(*platform::TimeZone::named("Pacific/Kiritimati"));  // GMT+14
    }
    void TearDown() override { platform::TimeZone::setCurrent(*saved_); }

  private:
    // Empty until SetUp fills it, hence the optional.
    std::optional<platform::TimeZone> saved_;
};

TEST_F(ZYRDateUtilTest, DateTimeReadsAcceptExactlyTheFourForms) {
    // Whole seconds only; the fraction of each case is checked as the distance from this instant.
    const Date expected = ZYRDateTimeUtil::getDateTime6(2013, 5, 6, 7, 8, 9);
    struct Case {
        std::u16string text;
        std::optional<double> millis;  // nullopt: rejected
    };
    // The date and time are separated by a space, and the only suffix accepted is " +00:00". An
    // offset of +01:00 is refused, not converted. Month 13 and hour 25 are refused too, although
    // getDate3 rolls such fields over.
    const Case cases[] = {
        {u"2013-05-06 07:08:09.123", 123},
        {u"2013-05-06 07:08:09", 0},
        {u"2013-05-06 07:08:09.123 +00:00", 123},
        {u"2013-05-06 07:08:09 +00:00", 0},
        {u"2013-05-06T07:08:09", std::nullopt},
        {u"2013-05-06 07:08:09 +01:00", std::nullopt},
        {u"2013-05-06 07:08:09Z", std::nullopt},
        {u"2013-05-06", std::nullopt},
        {u"2013-05-06 07:08", std::nullopt},
        {u"2013-13-06 07:08:09", std::nullopt},
        {u"2013-05-06 25:08:09", std::nullopt},
        {u"2013-05-06 07:08:09.123 trailing", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.text));
        auto read = ZYRDateTimeUtil::getDateTime_s(c.text);
        // Both sides must agree on whether there is a value before *c.millis is read below.
        ASSERT_EQ(read.has_value(), c.millis.has_value());
        if (read) {
            // The tolerance of a microsecond is needed because 0.123 has no exact binary form.
            EXPECT_NEAR(read->timeIntervalSince(expected), *c.millis / 1000.0, 1e-6);
        }
    }
}

TEST_F(ZYRDateUtilTest, DateReadsAcceptOnlyTheDate) {
    struct Case {
        std::u16string text;
        bool accepted;
    };
    // Month and day need two digits each, and 30 February is refused instead of becoming 2 March.
    const Case cases[] = {
        {u"2013-05-06", true},  {u"2013-05-06 10:20:30", false}, {u"2013-5-6", false},
        {u"2013-02-30", false}, {u"06/05/2013", false},          {u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.text));
        auto read = ZYRDateUtil::getDate_s(c.text);
        ASSERT_EQ(read.has_value(), c.accepted);
    }
    // Midnight GMT of the day, whatever the process's zone.
    const Date midnight = *ZYRDateUtil::getDate_s(u"2013-05-06");
    EXPECT_EQ(midnight, ZYRDateUtil::getDate3(2013, 5, 6));
    // This is 15831 days of 86400 seconds. Midnight in the fixture's zone would be 50400 seconds
    // earlier.
    EXPECT_EQ(midnight.timeIntervalSince1970(), 1367798400.0);
    EXPECT_EQ(ZYRDateUtil::toString(midnight), u"2013-05-06");
}

TEST_F(ZYRDateUtilTest, TimeReadsAcceptTheFourFormsOnFirstJanuary2000) {
    struct Case {
        std::u16string text;
        bool accepted;
    };
    // Hour 24 is refused and not carried into the next day, and a text that includes a date is not
    // cut down to its time.
    const Case cases[] = {
        {u"23:59:59", true}, {u"07:08:09.123", true}, {u"07:08:09 +00:00", true},  {u"07:08:09.123 +00:00", true},
        {u"7:08", false},    {u"24:00:00", false},    {u"07:08:09 +02:00", false}, {u"2000-01-01 07:08:09", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.text));
        EXPECT_EQ(ZYRTimeUtil::getTime_s(c.text).has_value(), c.accepted);
    }
    EXPECT_EQ(*ZYRTimeUtil::getTime_s(u"23:59:59"), ZYRTimeUtil::getTime3(23, 59, 59));
    EXPECT_EQ(ZYRDateTimeUtil::toString(ZYRTimeUtil::getTime3(23, 59, 59)), u"2000-01-01 23:59:59.000");
}

// Texts with more fraction digits than any field takes are refused like any text of another form, never
// handed on to end the process inside the date parser.
TEST_F(ZYRDateUtilTest, TextsWithEndlessFractionsAreRefused) {
    // Ten digits are the shortest fraction refused here, and the nine digits in the last check are
    // still read. The count decides, not the value, since these digits are all zeros.
    for (const size_t zeros : {10u, 35u, 40u, 400u}) {
        const std::u16string fraction(zeros, u'0');
        EXPECT_FALSE(ZYRTimeUtil::getTime_s(u"00:00:00." + fraction).has_value()) << zeros;
        EXPECT_FALSE(ZYRDateTimeUtil::getDateTime_s(u"2013-05-06 00:00:00." + fraction).has_value()) << zeros;
    }
    // Digits after the third are accepted but have no effect on the result.
    EXPECT_EQ(*ZYRTimeUtil::getTime_s(u"00:00:00.123456789"), *ZYRTimeUtil::getTime_s(u"00:00:00.123"));
}

TEST_F(ZYRDateUtilTest, TextFormsAreGmt) {
    const Date instant = *ZYRDateTimeUtil::getDateTime_s(u"2013-05-06 07:08:09.123");
    EXPECT_EQ(ZYRDateTimeUtil::toString(instant), u"2013-05-06 07:08:09.123");
    EXPECT_EQ(ZYRTimeUtil::toString(instant), u"07:08:09.123");
    EXPECT_EQ(ZYRDateUtil::toString(instant), u"2013-05-06");
    EXPECT_EQ(ZYRStringUtil::toString_dateTime(instant), u"2013-05-06 07:08:09.123");
    // A boxed Date does not say which of the three kinds it is, so the type code passed along
    // picks the text form; 15 gives the time.
    EXPECT_EQ(ZYRStringUtil::toString_object(platform::box(instant), 15), u"07:08:09.123");
    // Late in the GMT day: the local date (+14 h) is already the next day.
    const Date late = ZYRDateTimeUtil::getDateTime6(2013, 5, 6, 23, 0, 0);
    // 23:00 GMT is 13:00 on 7 May in the fixture's zone, so local fields would give day 7 and hour
    // 13.
    EXPECT_EQ(ZYRDateUtil::toString(late), u"2013-05-06");
    EXPECT_EQ(ZYRDateUtil::day(late), 6);
    EXPECT_EQ(ZYRTimeUtil::hour(late), 23);
}

TEST_F(ZYRDateUtilTest, FieldsAndWeekdays) {
    const Date monday = ZYRDateUtil::getDate3(2013, 5, 6);
    // Weekdays count from Monday as 1 to Sunday as 7.
    EXPECT_EQ(ZYRDateUtil::dayOfWeek(monday), 1);
    EXPECT_EQ(ZYRDateUtil::dayOfWeek(ZYRDateUtil::getDate3(2013, 5, 12)), 7);
    EXPECT_EQ(ZYRDateTimeUtil::year(monday), 2013);
    EXPECT_EQ(ZYRDateTimeUtil::month(monday), 5);
    const Date t = ZYRTimeUtil::getTime3(13, 14, 15);
    EXPECT_EQ(ZYRTimeUtil::hour(t), 13);
    EXPECT_EQ(ZYRTimeUtil::minute(t), 14);
    EXPECT_EQ(ZYRDateTimeUtil::second(t), 15);
    // Out-of-range fields roll over.
    EXPECT_EQ(ZYRDateUtil::toString(ZYRDateUtil::getDate3(2013, 13, 1)), u"2014-01-01");
    EXPECT_THROW(ZYRDateUtil::dayOfYear(monday), platform::Exception);
}

TEST_F(ZYRDateUtilTest, EqualityIsByTextForm) {
    // The two instants lie at .1231 and .1235 of the second and are both written as .123, so they
    // are equal. Adding 0.001 to the first gives .124, which differs.
    const Date a = ZYRDateTimeUtil::getDateTime6(2013, 5, 6, 7, 8, 9) + 0.1231;
    const Date b = a + 0.0004;  // the same millisecond
    EXPECT_TRUE(ZYRDateTimeUtil::equal(a, b));
    EXPECT_FALSE(ZYRDateTimeUtil::notEqual(a, b));
    EXPECT_FALSE(ZYRDateTimeUtil::equal(a, a + 0.001));
    // Date equality ignores the time of day, and time equality ignores the day: the next line
    // matches an instant in 2000 with one in 2013.
    EXPECT_TRUE(ZYRDateUtil::equal(ZYRDateUtil::getDate3(2013, 5, 6), a));
    EXPECT_TRUE(ZYRTimeUtil::equal(ZYRTimeUtil::getTime3(7, 8, 9) + 0.123, a));
    // With an absent operand both equal and notEqual are false, so neither can be replaced by the
    // negation of the other.
    EXPECT_FALSE(ZYRDateUtil::equal(a, std::nullopt));
    EXPECT_FALSE(ZYRDateUtil::notEqual(a, std::nullopt));
}

TEST_F(ZYRDateUtilTest, AbsentArgumentsThrowWithTheTypeAsReason) {
    // Returns the reason of the exception that the call throws. ADD_FAILURE is used because FAIL
    // returns from the function without a value, which a lambda with a result type does not allow.
    const auto reasonOf = [](auto&& call) -> std::optional<std::u16string> {
        try {
            call();
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.name(), u"NullArgumentException");
            return e.reason();
        }
        ADD_FAILURE() << "no exception";
        return std::nullopt;
    };
    EXPECT_EQ(reasonOf([] { ZYRDateUtil::getDate_s(std::nullopt); }), u"date");
    EXPECT_EQ(reasonOf([] { ZYRTimeUtil::getTime_s(std::nullopt); }), u"time");
    EXPECT_EQ(reasonOf([] { ZYRDateTimeUtil::getDateTime_s(std::nullopt); }), u"dateTime");
    EXPECT_EQ(reasonOf([] { ZYRDateUtil::getDate(std::nullopt); }), u"");
    // The nullable reads pass absence through where the plain ones above throw.
    EXPECT_EQ(ZYRDateUtil::getNullableDate_s(std::nullopt), std::nullopt);
    EXPECT_EQ(ZYRTimeUtil::getNullableTime_s(std::nullopt), std::nullopt);
}

TEST_F(ZYRDateUtilTest, NowHasTheShapeOfItsType) {
    // The current instant is reduced to the kind of each class: a date keeps the day at midnight
    // GMT, a time keeps the time of day and moves to 2000-01-01.
    const Date today = ZYRDateUtil::now();
    EXPECT_EQ(ZYRTimeUtil::toString(today), u"00:00:00.000");
    EXPECT_EQ(ZYRDateUtil::toString(today), ZYRDateUtil::toString(Date::now()));
    EXPECT_EQ(ZYRDateUtil::toString(ZYRTimeUtil::now()), u"2000-01-01");
}

TEST_F(ZYRDateUtilTest, ConcurrentReadsAndWritesAgree) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread has its own year, so fields leaking through a shared formatter or
                // calendar would show. For t = 1 and i = 30 this is 2001-07-03 06:30:00. With
                // whole seconds the text form loses nothing, so the comparison below can be exact.
                const Date d = ZYRDateTimeUtil::getDateTime6(2000 + t, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0);
                if (*ZYRDateTimeUtil::getDateTime_s(ZYRDateTimeUtil::toString(d)) != d)
                    ++wrong;
            }
        });
    }
    // All threads have to finish before the count is read and before the variables they captured
    // by reference go away.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace objectlayer
