/*
 * Checks zone lookup by identifier and the GMT offsets it yields in winter and summer, the
 * process-wide current zone, and the real and hand-driven clocks. Only the current-zone test
 * changes process state, so it runs in the fixture that puts TZ and the current zone back; the
 * other two are plain tests.
 */
#include "platform/time/TimeZone.h"

#include <gtest/gtest.h>

#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/time/MonotonicClock.h"
#include "platform/time/TimeTestSupport.h"

namespace platform {
namespace {

TEST(TimeZone, NamedZonesAndTheirOffsets) {
    // Noon in mid-January and mid-July lies far from any changeover day, so each zone shows its
    // settled offset.
    const Date winter = *Calendar::gmt().date(2013, 1, 15, 12);
    const Date summer = *Calendar::gmt().date(2013, 7, 15, 12);
    struct Case {
        const char* id;
        int32_t winterOffset;
        int32_t summerOffset;
    };
    const Case cases[] = {
        {"GMT", 0, 0},
        {"America/New_York", -5 * 3600, -4 * 3600},
        {"Asia/Tokyo", 9 * 3600, 9 * 3600},
        {"Europe/Madrid", 3600, 2 * 3600},
        {"GMT+02:30", 9000, 9000},
    };
    for (const Case& c : cases) {
        const auto zone = TimeZone::named(c.id);
        ASSERT_TRUE(zone.has_value()) << c.id;
        EXPECT_EQ(zone->secondsFromGmt(winter), c.winterOffset) << c.id;
        EXPECT_EQ(zone->secondsFromGmt(summer), c.summerOffset) << c.id;
        // The expected flag comes from the offsets: New York's -18000 and -14400 differ, so summer
        // is daylight time; Tokyo's are equal, so it is not.
        EXPECT_EQ(zone->isDaylightSavingTime(summer), c.summerOffset != c.winterOffset) << c.id;
    }
    EXPECT_FALSE(TimeZone::named("Mars/Olympus_Mons").has_value());
    EXPECT_FALSE(TimeZone::named("").has_value());
    EXPECT_EQ(TimeZone::gmt().id(), "GMT");
    EXPECT_EQ(*TimeZone::named("Asia/Tokyo"), *TimeZone::named("Asia/Tokyo"));
    EXPECT_FALSE(*TimeZone::named("Asia/Tokyo") == TimeZone::gmt());
}

class CurrentZone : public testing::ForeignZoneTest {};

TEST_F(CurrentZone, FollowsTheHostAndSetCurrent) {
    moveProcessTo("America/New_York");
    EXPECT_EQ(TimeZone::current().id(), "America/New_York");
    TimeZone::setCurrent(*TimeZone::named("Asia/Tokyo"));
    EXPECT_EQ(TimeZone::current().id(), "Asia/Tokyo");
    // An unknown host zone gets the C library's offset for it (none).
    setenv("TZ", "Nowhere/Special", 1);
    // The C library must take in the new TZ before the platform re-reads the host zone.
    tzset();
    EXPECT_EQ(TimeZone::resetCurrentToHost().secondsFromGmt(Date::now()), 0);
}

TEST(Clocks, MonotonicAndManual) {
    const uint64_t first = monotonicNanoseconds();
    const uint64_t second = monotonicNanoseconds();
    EXPECT_GE(second, first);
    // Ticks compare directly with nanoseconds because the timebase is 1/1, as the next two checks
    // confirm.
    EXPECT_GE(monotonicTicks(), second);
    EXPECT_EQ(monotonicTimebase().numerator, 1u);
    EXPECT_EQ(monotonicTimebase().denominator, 1u);
    EXPECT_GT(monotonicSeconds(), 0.0);

    const Clock& system = Clock::system();
    EXPECT_GE(system.monotonicNanoseconds(), second);
    EXPECT_GT(system.now().timeIntervalSinceReferenceDate(), 4e8);  // after 2013

    ManualClock manual(Date(100.0), 5);
    manual.advance(1.5);
    EXPECT_EQ(manual.now(), Date(101.5));
    EXPECT_EQ(manual.monotonicNanoseconds(), 5u + 1'500'000'000u);
    manual.setNow(Date(10.0));
    manual.advance(-1.0);
    EXPECT_EQ(manual.now(), Date(9.0));
    // Setting the time and stepping it back move only the wall clock; the monotonic count never
    // falls.
    EXPECT_EQ(manual.monotonicNanoseconds(), 5u + 1'500'000'000u);
}

}  // namespace
}  // namespace platform
