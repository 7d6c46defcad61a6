// The section screens' rules without a screen: origins, contact numbers, the comment shown.
#include <gtest/gtest.h>

#include "app/pdv/PdvSectionRules.h"
#include "platform/time/Calendar.h"

namespace app::sections {
namespace {

// Checks the plain functions behind the section screens by calling parseOrigin, parseOrigins,
// contactNumber and commentText with values built in each test, with no screen or store involved.
// The origin and contact number tests pass this one fixed zone, so the dates and digits they
// expect do not depend on the zone of the machine. The tests change no shared state and can run in
// any order.
const platform::TimeZone kMadrid = *platform::TimeZone::named("Europe/Madrid");

TEST(PdvOrigins, SplitsTheDescriptionAtTheMovementSign) {
    struct Case {
        const char16_t* desc;
        const char16_t* origin;
        const char16_t* lastMov;
        bool dated;
    };
    const Case cases[] = {
        {u"Alta directa", u"Alta directa", u"", false},                          // no ">"
        {u"Captación>sin fecha", u"Captación", u"", false},                      // one ">", no ":"
        {u"Captación>Último: 03/05/2014", u"Captación", u" 03/05/2014", false},  // text after ":" unchanged
        {u"Captación>Último:03/05/2014", u"Captación", u"03/05/2014", true},
        {u"A>B>Último:03/05/2014", u"A>B>Último:03/05/2014", u"", false},  // two ">": shown whole
        {u"Feria>Mov:no es fecha", u"Feria", u"no es fecha", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        const auto e = parseOrigin({std::u16string(c.desc), u"BP1"}, kMadrid);
        EXPECT_EQ(e.desc, c.origin);
        EXPECT_EQ(e.lastMov, c.lastMov);
        // A nonzero order means that the text after the colon was read as a date. " 03/05/2014"
        // with its leading space stays 0, although the text itself is kept.
        EXPECT_EQ(e.order != 0, c.dated);
        EXPECT_EQ(e.code, u"BP1");
    }
    EXPECT_EQ(parseOrigin({std::nullopt, std::nullopt}, kMadrid).desc, u"");
    EXPECT_EQ(parseOrigin({std::nullopt, std::nullopt}, kMadrid).code, u"");
}

TEST(PdvOrigins, NewestMovementFirstUndatedLast) {
    // The input starts with an undated origin and has 2013 before 2014, so a list left in input
    // order fails.
    const auto list = parseOrigins({{u"Sin fecha", u"1"},
                                    {u"Feria>Mov:10/10/2013", u"2013"},
                                    {u"Web>Mov:01/02/2014", u"2014"},
                                    {u"Otro>nada", u"3"}},
                                   kMadrid);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].code, u"2014");
    EXPECT_EQ(list[1].code, u"2013");
    EXPECT_EQ(list[2].code, u"1");  // undated ones keep their order
    EXPECT_EQ(list[3].code, u"3");
}

TEST(PdvContactNumber, TwentyFourHourClockAndNeverTaken) {
    const platform::Calendar cal(kMadrid);
    platform::DateComponents morning;
    morning.year = 2026;
    morning.month = 3;
    morning.day = 5;
    morning.hour = 10;
    morning.minute = 7;
    morning.second = 9;
    auto evening = morning;
    evening.hour = 22;
    const auto am = contactNumber(*cal.date(morning), kMadrid, nullptr);
    const auto pm = contactNumber(*cal.date(evening), kMadrid, nullptr);
    // Two digits each for day, month, hour, minute and second: 5 March, 10:07:09 gives 05 03 10 07
    // 09.
    EXPECT_EQ(am, u"0503100709");
    EXPECT_EQ(pm, u"0503220709");  // twelve hours apart, different numbers
    // The callback tells whether a number is taken. With ...09 and ...10 taken, the number goes up
    // by one until ...11 is free.
    const auto next = contactNumber(*cal.date(morning), kMadrid,
                                    [](const std::u16string& n) { return n == u"0503100709" || n == u"0503100710"; });
    EXPECT_EQ(next, u"0503100711");
}

TEST(PdvCommentText, PendingRowsShowTheirPendingTexts) {
    PdvCommentRow stored{1, u"00", u"guardado", std::nullopt, std::nullopt, {}};
    PdvCommentRow pending{2, u"00", u"viejo", u"nuevo", std::nullopt, {}};
    pending.state.pending = true;
    PdvCommentRow deleted{3, u"01", u"borrado", std::nullopt, std::nullopt, {}};
    deleted.state.deleted = true;
    EXPECT_EQ(commentText({stored}), u"guardado");
    EXPECT_EQ(commentText({pending}), u"nuevo");
    // Texts are joined in row order with no separator, and the deleted row adds nothing.
    EXPECT_EQ(commentText({stored, deleted, pending}), u"guardadonuevo");
    EXPECT_EQ(commentText({}), u"");
}

}  // namespace
}  // namespace app::sections
