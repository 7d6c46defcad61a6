/*
 * Checks date and time values against fixed expectations: setting and reading parts, ISO text in
 * and out, zone conversion, and seconds from a reference date, plus the typed field that can hold
 * such values. The date tests share a fixture that pins the device zone, and the local hours they
 * expect rest on it. Setters and parsers answer 0 or a negative code, and the tests look at the
 * code as well as at the value left behind. The field tests run outside the fixture, as they
 * convert nothing between zones.
 */
#include "messaging/common/DateTime.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "messaging/common/Assert.h"
#include "messaging/common/ECField.h"
#include "platform/time/TimeZone.h"

namespace {

// Runs each test in a fixed device zone and puts the host's back afterwards.
class DateTimeTest : public ::testing::Test {
  protected:
    // Berlin is one hour ahead of GMT in winter and two in summer; the expected texts and hours
    // below are worked out from these offsets.
    void SetUp() override { platform::TimeZone::setCurrent(*platform::TimeZone::named("Europe/Berlin")); }
    void TearDown() override { platform::TimeZone::resetCurrentToHost(); }
};

TEST_F(DateTimeTest, PartsAndValue) {
    ECDateTime unset;
    EXPECT_FALSE(unset.IsSet());
    EXPECT_EQ(-1, unset.GetDate(nullptr, nullptr, nullptr));
    ECDateTime d;
    ASSERT_EQ(0, d.Set(1899, 12, 31, 6, 0, 0));
    // The number counts days from 30 December 1899: the 31st is day 1, and 06:00 adds 6/24 = 0.25.
    EXPECT_DOUBLE_EQ(1.25, static_cast<double>(d));
    ASSERT_EQ(0, d.Set(2024, 2, 29, 23, 59, 59));
    ETINT32 y = 0, m = 0, day = 0, h = 0, mi = 0, s = 0;
    ASSERT_EQ(0, d.GetDate(&y, &m, &day));
    ASSERT_EQ(0, d.GetTime(&h, &mi, &s));
    EXPECT_EQ(2024, y);
    EXPECT_EQ(2, m);
    EXPECT_EQ(29, day);
    EXPECT_EQ(23, h);
    EXPECT_EQ(59, mi);
    EXPECT_EQ(59, s);
    EXPECT_EQ(-4, d.Set(2023, 2, 29, 0, 0, 0));
    EXPECT_EQ(-4, d.SetTime(24, 0, 0));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(90061, ECTimeSpan(1, 1, 1, 1).GetTotalSeconds());
    // One and a half seconds below zero comes out as -2, so the fraction is rounded and not cut
    // off, which would give -1.
    EXPECT_EQ(-2, ECTimeSpan(-1.5 / 86400).GetTotalSeconds());
}

TEST_F(DateTimeTest, IsoTextRoundTripsAndRefusesBadForms) {
    struct Case {
        const char* text;
        ETINT32 rc;
        const char* local;  // GetISO(false) afterwards
    } cases[] = {
        {"20261217", 0, "20261217"},
        {"20261217X", 0, "20261217"},
        {"20261217T101500", 0, "20261217T101500"},
        {"20260701T101500Z", 0, "20260701T121500"},  // summer time in Berlin
        {"20261217T101500Z", 0, "20261217T111500"},
        {"T101500", 0, "T101500"},
        {"", 0, ""},
        {"2026121", -4, ""},
        {"20261217X101500", -4, ""},
        {"20261317", -4, ""},
        {"2026A217", -4, ""},
        {"20261217T251500", -4, ""},
    };
    // Each row starts from a fresh, unset value, so a refused text must leave it unset and GetISO
    // then writes an empty text.
    for (const Case& c : cases) {
        ECDateTime d;
        EXPECT_EQ(c.rc, d.SetISO(ECString(c.text))) << c.text;
        ECString out;
        d.GetISO(out, false);
        EXPECT_STREQ(c.local, out.GetString()) << c.text;
    }
    ECDateTime d;
    ASSERT_EQ(0, d.SetISO(ECString("20261217T235959")));
    ECString out;
    d.GetISO(out, true);
    EXPECT_STREQ("20261217T225959Z", out.GetString());
    ASSERT_EQ(0, d.SetISO(ECString("20261217")));
    // A date without a time gets the Z but no shift. Taken as midnight in Berlin, it would have
    // slipped to 23:00 on the 16th.
    d.GetISO(out, true);
    EXPECT_STREQ("20261217Z", out.GetString());
}

TEST_F(DateTimeTest, ZoneTableConvertsWithItsOwnRules) {
    std::set<std::string> ids;
    for (ETINT32 i = 0; i < kTimeZoneCount; ++i) {
        const TimeZoneEntry* entry = GetTimeZoneEntry(i);
        ASSERT_NE(nullptr, entry);
        EXPECT_TRUE(platform::TimeZone::named(entry->zoneId).has_value()) << entry->zoneId;
        ids.insert(std::string(entry->zoneId));
    }
    // 89 distinct ids, together with the null at index 89, pin the table's size and show that no
    // zone id occurs twice.
    EXPECT_EQ(89u, ids.size());
    EXPECT_EQ(nullptr, GetTimeZoneEntry(89));

    ECDateTime noon;
    ASSERT_EQ(0, noon.Set(2026, 7, 1, 12, 0, 0));
    struct Case {
        ETINT32 zone;
        int hour;
    } cases[] = {{14, 16}, {73, 3}, {59, 6}, {-1, 10}, {200, 10}};
    for (const Case& c : cases) {
        ECDateTime gmt = noon.ConvertZone(c.zone);
        EXPECT_TRUE(gmt.IsGMT());
        ETINT32 h = -1, mi = -1, s = -1;
        gmt.GetTime(&h, &mi, &s);
        EXPECT_EQ(c.hour, h) << c.zone;
        EXPECT_EQ(c.zone == 59 ? 30 : 0, mi) << c.zone;
        EXPECT_EQ(gmt, gmt.ConvertZone(14));  // already GMT
    }
    // Midnight back to local stays on its day.
    ECDateTime midnight;
    ASSERT_EQ(0, midnight.Set(2026, 1, 1, 0, 0, 0));
    // The way through GMT crosses a year: midnight in Berlin is 23:00 on 31 December 2025, and the
    // way back must restore both day and year.
    ECDateTime back = midnight.ConvertZone(-1).ConvertToLocal();
    ETINT32 y = 0, m = 0, d = 0, h = -1;
    back.GetDate(&y, &m, &d);
    back.GetTime(&h, nullptr, nullptr);
    EXPECT_EQ(2026, y);
    EXPECT_EQ(1, d);
    EXPECT_EQ(0, h);
    ECDateTime dateOnly;
    dateOnly.SetDate(2026, 1, 1);
    // With no time part there is nothing to shift, so the value stays the same.
    EXPECT_EQ(static_cast<double>(dateOnly), static_cast<double>(dateOnly.ConvertZone(14)));
}

TEST_F(DateTimeTest, ReferenceDateSeconds) {
    ECDateTime d;
    ASSERT_EQ(0, d.Set(2001, 1, 1, 1, 0, 0));  // 01:00 in Berlin is 00:00 GMT
    EXPECT_EQ(0, ECDateTimeToNSTimeInterval(d));
    ECDateTime back;
    NSTimeIntervalToECDateTime(0, back);
    EXPECT_EQ(static_cast<double>(d), static_cast<double>(back));
}

TEST(ECFieldTest, TypedValuesAndMismatches) {
    ECField field;
    EXPECT_EQ(eFTNONE, field.GetType());
    field = 42;
    EXPECT_EQ(eFTINT32, field.GetType());
    EXPECT_EQ(42, static_cast<int>(field));
    field = "text";
    EXPECT_STREQ("text", static_cast<const char*>(field));
    ECField copy = field;
    field = 1.5;
    EXPECT_STREQ("text", static_cast<const char*>(copy));
    uint64_t before = assertionFailureCount();
    EXPECT_EQ(0, static_cast<int>(field));
    EXPECT_STREQ("", static_cast<const char*>(field));
    // Reading the 1.5 as an int and as a text are two mismatches: each gives a neutral value and
    // raises one assertion.
    EXPECT_EQ(before + 2, assertionFailureCount());
    field.ChangeType(eFTECString);
    EXPECT_STREQ("", static_cast<const char*>(field));
    ECDateTime d;
    d.Set(2026, 12, 17, 9, 0, 0);
    ECField date(d);
    EXPECT_EQ(d, static_cast<ECDateTime>(date));
    ECField span(ECTimeSpan(0, 1, 0, 0));
    EXPECT_EQ(3600, static_cast<ECTimeSpan>(span).GetTotalSeconds());
}

}  // namespace
