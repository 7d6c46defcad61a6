/*
 * Checks which week the agenda shows, its header texts, and the week it remembers in the user
 * defaults. open() starts from the saved Monday or, without one, from the week of now. From then
 * on the agenda counts as building until weekInstalled() is called, and moveWeek() gives nothing
 * meanwhile, so the tests call the two in turn. The last test covers the accompaniment badges,
 * which need no agenda.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/WeekAgenda.h"
#include "platform/core/Object.h"
#include "platform/defaults/UserDefaults.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testdates::local;

class WeekAgendaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Test name and process id keep the directories apart when tests run side by side; what an
        // earlier run may have left is removed first.
        dir_ = fs::temp_directory_path() /
               ("agenda-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        defaults_ = std::make_unique<platform::UserDefaults>(dir_ / "defaults.json");
    }
    void TearDown() override {
        // The defaults go before the directory that holds their file.
        defaults_.reset();
        fs::remove_all(dir_);
    }
    // Agendas made in one test share the same defaults, so a later one starts from what an earlier
    // one saved.
    WeekAgenda agenda(platform::Date now) { return WeekAgenda(zone_, now, *defaults_); }
    void saveDate(platform::Date d) { defaults_->setObject(platform::box(d), kSavedDateKey); }

    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    fs::path dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
};

TEST_F(WeekAgendaTest, FirstOpeningShowsTheCurrentWeekThenMovesByWeeks) {
    // A Wednesday; "NODATE" counts as no saved week.
    defaults_->setString(std::u16string(kNoSavedDate), kSavedDateKey);
    auto a = agenda(local(zone_, 2015, 3, 18, 9, 0));
    EXPECT_EQ(a.currentWeek(), 12);
    const WeekWindow first = a.open();
    EXPECT_EQ(first.first, local(zone_, 2015, 3, 16));
    EXPECT_EQ(first.last, local(zone_, 2015, 3, 22));
    // The title runs to Friday the 20th, although the window lasts until Sunday the 22nd.
    EXPECT_EQ(a.firstHeader().title, u"Semana 12 (Mar 16 - Mar 20, 2015)");

    // While the first week is built an arrow does nothing.
    EXPECT_EQ(a.moveWeek(+1), std::nullopt);
    a.weekInstalled();
    const auto next = a.moveWeek(+1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->first, local(zone_, 2015, 3, 23));
    // A window reached by an arrow ends on Saturday, whereas the one from open() ends on Sunday.
    EXPECT_EQ(next->last, local(zone_, 2015, 3, 28));
    EXPECT_EQ(a.currentWeek(), 13);
    EXPECT_TRUE(a.nextAction());
    EXPECT_EQ(a.moveWeek(-1), std::nullopt);  // the second press of a double tap
    a.weekInstalled();
    EXPECT_FALSE(a.nextAction());
    const auto back = a.moveWeek(-1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first, local(zone_, 2015, 3, 16));
    EXPECT_EQ(a.currentWeek(), 12);
}

// The saved date wins over now, which is in June. The week of 29 December 2014 is week 1, and the
// title takes the year of its Friday, 2 January 2015.
TEST_F(WeekAgendaTest, SavedMondayAcrossAMonthEnd) {
    saveDate(local(zone_, 2014, 12, 29));
    auto a = agenda(local(zone_, 2015, 6, 10));
    const WeekWindow w = a.open();
    EXPECT_EQ(w.first, local(zone_, 2014, 12, 29));
    const WeekHeader h = a.firstHeader();
    EXPECT_EQ(h.title, u"Semana 1 (Dic 29 - Ene 2, 2015)");
    EXPECT_EQ(h.dayTitles, (std::vector<std::u16string>{u"Lun 29", u"Mar 30", u"Mie 31", u"Jue 1", u"Vie 2"}));
}

TEST_F(WeekAgendaTest, WeekWhoseSaturdayFallsInTheNextYear) {
    saveDate(local(zone_, 2021, 12, 27));
    auto a = agenda(local(zone_, 2022, 6, 1));
    EXPECT_EQ(a.open().first, local(zone_, 2021, 12, 27));
    // Here Friday is still 31 December, so the year stays 2021 and the week is 52, though Saturday
    // is already in 2022.
    EXPECT_EQ(a.firstHeader().title, u"Semana 52 (Dic 27 - Dic 31, 2021)");
    a.weekInstalled();
    const auto next = a.moveWeek(+1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->first, local(zone_, 2022, 1, 3));
    EXPECT_EQ(a.header(next->first).title, u"Semana 1 (Ene 3 - Ene 7, 2022)");
}

TEST_F(WeekAgendaTest, LeavingSavesTheActivityWeekAndCreationReturnsToIt) {
    auto a = agenda(local(zone_, 2015, 3, 18, 12, 0));
    a.open();
    a.weekInstalled();
    // Leaving for an activity planned on Thursday 2 April saves its Monday.
    a.saveWeekForActivity(testdates::planDay(2015, 4, 2));
    auto saved = std::dynamic_pointer_cast<platform::DateBox>(defaults_->objectForKey(kSavedDateKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->date(), local(zone_, 2015, 3, 30));

    // Each move must be followed by weekInstalled(), or the next one would give nothing and fail
    // the assertion.
    ASSERT_TRUE(a.moveWeek(+1));
    a.weekInstalled();
    ASSERT_TRUE(a.moveWeek(+1));
    a.weekInstalled();
    const WeekWindow w = a.refreshAfterCreation();
    EXPECT_EQ(w.first, local(zone_, 2015, 3, 30));
    EXPECT_EQ(w.last, local(zone_, 2015, 4, 5));
    // The refresh starts a new build, so arrows are blocked again until the week is installed.
    EXPECT_TRUE(a.building());

    // A closed activity keeps the shown week; closing resets it.
    a.weekInstalled();
    a.saveWeekForActivity(std::nullopt);
    saved = std::dynamic_pointer_cast<platform::DateBox>(defaults_->objectForKey(kSavedDateKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->date(), local(zone_, 2015, 3, 30));
    a.resetSavedWeek();
    // The reset writes the text NODATE rather than removing the key, so the key can hold either a
    // date or a string, and open() has to accept both.
    EXPECT_EQ(defaults_->stringForKey(kSavedDateKey), u"NODATE");
    EXPECT_EQ(agenda(local(zone_, 2015, 3, 18)).open().first, local(zone_, 2015, 3, 16));
}

TEST(WeekAgendaBadges, TextByCompanyModeAndRole) {
    struct Case {
        const char16_t* mode;
        const char16_t* role;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"ZOLT", u"GA", u"Acompañamiento MA"},
        {u"ZOLT", u"GC", u"Acompañamiento AM"},
        {u"ZOLT", u"XX", u"Acompañamiento"},
        {u"VOQ", u"GC", u"Acomp. Gerente"},
        {u"OTRO", u"GA", u""},
    };
    // The company mode is looked at first: the role changes the text within ZOLT, where an unknown
    // role such as XX gives the bare word, while a mode like OTRO gives no badge even with a known
    // role.
    for (const auto& c : cases) {
        BuildVariant v = BuildVariant::ofThisBuild();
        v.companyMode = c.mode;
        v.userRole = c.role;
        EXPECT_EQ(WeekAgenda::accompanimentText(v), c.text);
    }
    // The result holds zero-based positions of the marked days: the third and fifth entries give 2
    // and 4.
    EXPECT_EQ(WeekAgenda::accompanimentDays({u"", u"", u"X", u"", u"X"}), (std::vector<int>{2, 4}));
    EXPECT_TRUE(WeekAgenda::accompanimentDays({}).empty());
}

}  // namespace
}  // namespace app
