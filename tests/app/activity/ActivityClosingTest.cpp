// Closing an activity without a window, over rows given here: the checks and their messages, the follow-up
// requests and their notification, the quota check of role "GA" with the activation updates, the sales-front
// moves, and the closing sequence with its wait for a synchronisation.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityClosing.h"
#include "app/activity/ActivityClosingRules.h"
#include "app/activity/ActivityClosingSurvey.h"
#include "app/activity/ClosingTestRows.h"
#include "app/activity/DetailTestRows.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/XoActivityControl.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

using testing::ClosingRulesActivities;
using testing::RowsClosingStore;
using testing::RowsDetailStore;

// Builds a result with both trailing flags off. The first of them marks a deleted result; a test
// that needs either flag writes the ClosingResult out in full. Without a type and an id the result
// names no action.
ClosingResult closingRes(const char16_t* code, const char16_t* group, std::optional<std::u16string> objType = {},
                         std::optional<std::u16string> objId = {}) {
    return {code, group, std::move(objType), std::move(objId), false, false};
}

// Fixture for closing visit A1 without a window. The closing reads its rows from store_ and
// details_ and the facts about the activity from rules_, which scope_ puts in place for the length
// of a test. The clock stands still at a known time, so whatever depends on today gives the same
// result on any day the tests run.
class ActivityClosingTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The tests run queued main-thread work themselves through runUntilIdle, so this thread
        // has to count as the main one.
        platform::MainQueue::setMainThread();
        writeFile(dir_ / "settings.json", R"({"syncTemp_user": "jgarcia", "ldap_user": "jgarcia"})");
        (void)defaults_->reloadSettings();
        // The context keeps a pointer to the fixture's clock, so moving clock_ within a test
        // changes the time the application sees.
        AppContext::current().timeZone = zone_;
        AppContext::current().clock = &clock_;
    }
    void TearDown() override {
        // Work still queued runs while the shell set up by the base class exists; after the base
        // tear-down it would find that context gone.
        platform::MainQueue::runUntilIdle();
        ShellTest::TearDown();
    }
    // Installs the build variant again under another role. The zone and the clock are set once
    // more afterwards, so that the test goes on at the fixture's fixed time whatever the install
    // put in their place.
    void asRole(const char16_t* role) {
        BuildVariant v = BuildVariant::ofThisBuild();
        v.userRole = role;
        install(v, true);
        AppContext::current().timeZone = zone_;
        AppContext::current().clock = &clock_;
    }
    // A visit of the type with the results, at point of sale 0000100001 on the front.
    void visitWith(const char16_t* type, std::vector<ClosingResult> results, const char16_t* front = u"FC") {
        // The type is written twice, to the row the closing reads and to the facts in rules_, and
        // the two have to agree. A repeated call replaces all three entries of A1 and its point of
        // sale, which lets a loop start each case with no pending operation and no pending replay.
        store_.activities[u"A1"] = {u"A1", type, u"0000100001", u"ZCRPDV", std::move(results), false};
        store_.heads[u"0000100001"] = {std::u16string(front), false};
        rules_.facts[u"A1"] = ActivityFacts{u"A1", type, u"E0002", false, 0, u"", std::vector<ResponsibleFacts>{}};
    }
    // By default there is neither a date nor a comment, which means that no next visit is asked
    // for. Giving just one of the two makes the check fail.
    ClosingScreenState state(std::optional<platform::Date> date = {}, std::u16string comment = {}) {
        ClosingScreenState s;
        s.activityId = u"A1";
        s.nextVisitDate = date;
        s.commentNext = std::move(comment);
        return s;
    }

    platform::TimeZone zone_ = platform::TimeZone::named("Europe/Madrid").value_or(platform::TimeZone::gmt());
    // Built from zone_, so it must stay declared after it: members are initialised in the order of
    // declaration. The time is 10:00 in Madrid on 12 July 2016.
    platform::ManualClock clock_{*platform::Calendar(zone_).date(2016, 7, 12, 10, 0)};
    RowsClosingStore store_;
    RowsDetailStore details_;
    ClosingRulesActivities rules_;
    // Refers to rules_ and is declared after it, so it is destroyed first and the registration
    // ends before the rows go away.
    ScopedActivityStore scope_{rules_};
};

// The survey rules' days are Madrid's: at any hour of the day a rule valid only today applies and one that ended
// yesterday does not (half an hour after midnight in Madrid the GMT day is still the one before).
TEST_F(ActivityClosingTest, TheSurveyRulesOfTodayApplyAtAnyHour) {
    // Two rules that differ in their day and in the survey they name: survey 9 for 11 July and
    // survey 7 for 12 July. The asterisks fit the place returned here, so the day decides which of
    // them is found.
    class OneDayRules final : public SurveyRuleStore {
      public:
        std::optional<SurveyPlace> place(const std::u16string&) override { return SurveyPlace{u"28013", u"FC", u"01"}; }
        std::vector<std::u16string> zones(const std::u16string&) override { return {}; }
        std::vector<SurveyRuleRow> rules() override {
            // The days of a rule are stored as GMT midnights, while today is taken from the clock
            // in the application's zone. The two have to be compared as calendar days, not as
            // instants.
            const auto day = [](int d) { return platform::Calendar::gmt().date(2016, 7, d); };
            return {{u"*", u"", u"*", u"*", u"*", day(11), day(11), u"0", u"0000000009"},
                    {u"*", u"", u"*", u"*", u"*", day(12), day(12), u"1", u"0000000007"}};
        }
    } rules;
    for (const auto& [hour, minute] : {std::pair{0, 30}, std::pair{12, 0}, std::pair{23, 30}}) {
        SCOPED_TRACE(hour);
        // In July Madrid is two hours ahead of GMT, so 00:30 on the 12th is 22:30 GMT on the 11th.
        // A comparison by the GMT day would pick survey 9 in that round; 23:30 is 21:30 GMT on the
        // same day.
        clock_.setNow(*platform::Calendar(zone_).date(2016, 7, 12, hour, minute));
        EXPECT_EQ(hayEncuesta(rules, u"0000100001"), std::optional<std::u16string>(u"0000000007"));
    }
}

TEST_F(ActivityClosingTest, ChecksAndTheirMessages) {
    const platform::Date next = *platform::Calendar(zone_).date(2016, 7, 19, 9, 0);
    // A next visit needs both a date and a comment or neither of them, and it is looked at only
    // after the results. A result with the code NULL does not count as one, but it does not spoil
    // another that does. When closing is allowed, the message is the neutral kNoDescription.
    struct Case {
        const char* what;
        const char16_t* type;
        std::vector<ClosingResult> results;
        std::optional<platform::Date> date;
        std::u16string comment;
        bool mayClose;
        const char16_t* message;
    } cases[] = {
        {"ZP70 needs no results", u"ZP70", {}, {}, u"", true, closing_texts::kNoDescription},
        {"ZP10 with only NULL",
         u"ZP10",
         {closingRes(u"NULL", u"ZR100010")},
         {},
         u"",
         false,
         u"Es obligatorio informar los resultados"},
        {"ZP10 without results", u"ZP10", {}, {}, u"", false, u"Es obligatorio informar los resultados"},
        {"NULL beside another result counts",
         u"ZP10",
         {closingRes(u"NULL", u"ZR100010"), closingRes(u"0010", u"ZR100010")},
         {},
         u"",
         true,
         closing_texts::kNoDescription},
        {"a comment without a date",
         u"ZP10",
         {closingRes(u"0010", u"ZR100010")},
         {},
         u"Volver el martes",
         false,
         u"Es obligatorio informar todos los datos para la próxima visita"},
        {"a date without a comment",
         u"ZP10",
         {closingRes(u"0010", u"ZR100010")},
         next,
         u"",
         false,
         u"Es obligatorio informar todos los datos para la próxima visita"},
        {"both", u"ZP10", {closingRes(u"0010", u"ZR100010")}, next, u"Volver", true, closing_texts::kNoDescription},
        {"results come before the next visit",
         u"ZP10",
         {},
         next,
         u"",
         false,
         u"Es obligatorio informar los resultados"},
    };
    for (const auto& c : cases) {
        visitWith(c.type, c.results);
        ActivityClosing closing(store_, details_);
        const auto s = state(c.date, c.comment);
        // The check comes first because its quotaError goes into errorFinalize, which chooses the
        // message from it and from the same state.
        const auto check = closing.canFinalize(s);
        EXPECT_EQ(check.mayClose, c.mayClose) << c.what;
        EXPECT_FALSE(check.quotaError) << c.what << ": no quota check for GC";
        EXPECT_EQ(closing.errorFinalize(s, check.quotaError), c.message) << c.what;
    }
}

TEST_F(ActivityClosingTest, RoleGaShowsTheQuotaMessageFirst) {
    // The role has to be installed before the closing is built and asked; under the role of the
    // other tests no quota is looked at.
    asRole(u"GA");
    // The room is 10 - 9 - 1 = 0, so the single 0020 result for ACC1 cannot be booked.
    store_.quotas[u"ACC1"] = {u"ACC1", u"JGARCIA", 10, 9, 1};
    visitWith(u"ZA10", {closingRes(u"0020", u"ZR400020", u"1", u"ACC1")});
    ActivityClosing closing(store_, details_);
    // Results missing too: the comment without a date also fails, and still the quota message wins.
    auto s = state({}, u"sin fecha");
    const auto check = closing.canFinalize(s);
    EXPECT_FALSE(check.mayClose);
    ASSERT_TRUE(check.quotaError);
    EXPECT_EQ(closing.errorFinalize(s, check.quotaError),
              u"Se sobrepasa el cupo asignado en los resultados, por favor revise la asignación");
    EXPECT_TRUE(store_.written.empty());

    // A passing check books at once, at every tap.
    store_.quotas[u"ACC1"] = {u"ACC1", u"JGARCIA", 5, 3, 1};
    // The comment has to go, because without a date it would still refuse the closing even though
    // there is room now. The same closing object then passes, so the refused check left nothing
    // behind that counts against the room: 5 - 3 - 1 = 1 is enough, and the assigned units go from
    // 3 to 4.
    s.commentNext.clear();
    EXPECT_TRUE(closing.canFinalize(s).mayClose);
    ASSERT_EQ(store_.written.size(), 1u);
    EXPECT_EQ(store_.written[0].assigned, 4);
}

TEST_F(ActivityClosingTest, QuotaCheckTable) {
    // The room is the plan less the implemented and assigned units and less what earlier results
    // of the same activity have taken. A 0020 needs room and a quota row. A 0030 moves a unit to
    // implemented if there is room and passes without booking if there is none. A 0040 gives an
    // assigned unit back and needs the row, but no room.
    struct Case {
        const char* what;
        std::vector<ClosingResult> results;
        std::optional<ClosingQuota> row;           // of action ACC1
        std::optional<std::u16string> leadStatus;  // of lead L1 (action ACC1)
        bool passes;
        std::optional<std::pair<int64_t, int64_t>> written;  // QUOTA_ASIG, QUOTA_IMPL
    } cases[] = {
        {"one 0020 within the room",
         {closingRes(u"0020", u"ZR400020", u"1", u"ACC1")},
         ClosingQuota{u"ACC1", u"JGARCIA", 5, 3, 1},
         {},
         true,
         std::pair<int64_t, int64_t>{4, 1}},
        {"two 0020: the second finds 5 - 1 - 3 - 1 = 0",
         {closingRes(u"0020", u"ZR400020", u"1", u"ACC1"), closingRes(u"0020", u"ZR400020", u"1", u"ACC1")},
         ClosingQuota{u"ACC1", u"JGARCIA", 5, 3, 1},
         {},
         false,
         {}},
        {"0020 without a quota row", {closingRes(u"0020", u"ZR110010", u"1", u"ACC1")}, {}, {}, false, {}},
        {"0030 of an assigned activation moves a unit",
         {closingRes(u"0030", u"ZR400020", u"2", u"L1")},
         ClosingQuota{u"ACC1", u"JGARCIA", 5, 3, 1},
         u"E0002",
         true,
         std::pair<int64_t, int64_t>{2, 2}},
        {"0030 of an assigned activation without room: nothing",
         {closingRes(u"0030", u"ZR400020", u"2", u"L1")},
         ClosingQuota{u"ACC1", u"JGARCIA", 4, 3, 1},
         u"E0002",
         true,
         {}},
        {"0040 of an assigned activation gives one back, room or not",
         {closingRes(u"0040", u"ZR400020", u"2", u"L1")},
         ClosingQuota{u"ACC1", u"JGARCIA", 4, 3, 1},
         u"E0002",
         true,
         std::pair<int64_t, int64_t>{2, 1}},
        {"0040 of an assigned activation without a quota row",
         {closingRes(u"0040", u"ZR400020", u"2", u"L1")},
         {},
         u"E0002",
         false,
         {}},
        {"0030 of an action without a quota row passes",
         {closingRes(u"0030", u"ZR400020", u"1", u"ACC1")},
         {},
         {},
         true,
         {}},
        {"0030 of an action with room",
         {closingRes(u"0030", u"ZR400020", u"1", u"ACC1")},
         ClosingQuota{u"ACC1", u"JGARCIA", 5, 3, 1},
         {},
         true,
         std::pair<int64_t, int64_t>{3, 2}},
        {"no action named",
         {closingRes(u"0010", u"ZR100010")},
         ClosingQuota{u"ACC1", u"JGARCIA", 1, 1, 0},
         {},
         true,
         {}},
        {"other groups never block",
         {closingRes(u"0020", u"ZR200010", u"1", u"ACC1")},
         ClosingQuota{u"ACC1", u"JGARCIA", 1, 1, 0},
         {},
         true,
         {}},
        {"a deleted result is not booked",
         {ClosingResult{u"0020", u"ZR400020", u"1", u"ACC1", true, false}},
         ClosingQuota{u"ACC1", u"JGARCIA", 1, 1, 0},
         {},
         true,
         {}},
    };
    for (const auto& c : cases) {
        RowsClosingStore store;
        if (c.row)
            store.quotas[u"ACC1"] = *c.row;
        if (c.leadStatus)
            store.leads[u"L1"] = {u"L1", c.leadStatus, u"ACC1", u"0000100001"};
        // The counters fetch rows through a reference to the local store, so the store has to be
        // declared before them and outlive them. Both are new for each case; otherwise the units
        // of one case would count in the next.
        QuotaCounters counters([&store](const std::u16string& id) { return store.quota(id); });
        EXPECT_EQ(tieneCuota(store, c.results, counters), c.passes) << c.what;
        if (c.written) {
            ASSERT_EQ(store.written.size(), 1u) << c.what;
            EXPECT_EQ(store.written[0].assigned, c.written->first) << c.what;
            EXPECT_EQ(store.written[0].implemented, c.written->second) << c.what;
            // Booking shifts units between the counters of the row and leaves the plan alone.
            EXPECT_EQ(store.written[0].plan, c.row->plan) << c.what;
        } else {
            // No expected numbers means that nothing may change, not that nothing may be written:
            // a passing check may store the row again with the same values.
            for (const auto& w : store.written) {
                EXPECT_EQ(w, *c.row) << c.what << ": a row written must be unchanged";
            }
            // In the case with two 0020 results the first one alone would fit. The rows are
            // therefore written only once every result has passed, or a refused closing would
            // leave a unit booked.
            if (!c.passes) {
                EXPECT_TRUE(store.written.empty()) << c.what << ": a failed check writes nothing";
            }
        }
    }
}

// Runs without the shell fixture, since the counters depend on nothing but the function that reads
// quota rows. That function finds no row here, and the sums are kept all the same.
TEST(ActivityClosingCountersTest, AFormWithoutChoicesFindsNothing) {
    QuotaCounters counters([](const std::u16string&) { return std::optional<ClosingQuota>(); });
    // The index of an action not met yet is a large marker value, 2147483647, and not -1. It must
    // be tested for before it is used as a position.
    EXPECT_EQ(counters.indiceAccion(u"ACC1"), 2147483647u);
    EXPECT_EQ(counters.controlCupoAccion(u"ACC1"), nullptr);
    EXPECT_EQ(counters.asignado(u"ACC1"), 0);
    // The first sum for an action creates its entry, so ACC1 gets index 0 and ACC2 index 1. Later
    // sums add to the entry, negative ones too: 2 - 1 = 1.
    counters.sumarAsignado(2, u"ACC1");
    counters.sumarImplementado(1, u"ACC2");
    counters.sumarAsignado(-1, u"ACC1");
    EXPECT_EQ(counters.indiceAccion(u"ACC2"), 1u) << "in the order first met";
    EXPECT_EQ(counters.asignado(u"ACC1"), 1);
    EXPECT_EQ(counters.implementado(u"ACC2"), 1);
    EXPECT_EQ(counters.implementado(u"ACC1"), 0);
}

// Follows each result to the state of its activation: 0020 makes it assigned (E0002), 0030
// implemented (E0003) and 0040 free again (E0001), while 0050 leaves it as it is. An activation
// that is not in the store is passed over without stopping the rest.
TEST_F(ActivityClosingTest, ActivationUpdatesAndQuotaRereads) {
    store_.leads[u"L1"] = {u"L1", u"E0001", u"ACC1", u"0000100001"};
    store_.leads[u"L2"] = {u"L2", u"E0002", u"ACC2", u"0000100001"};
    store_.leads[u"L3"] = {u"L3", u"E0002", u"ACC1", u"0000100001"};
    const ClosingActivity a{
        u"A1",
        u"ZA10",
        u"0000100001",
        u"ZCRPDV",
        {closingRes(u"0020", u"ZR400020", u"2", u"L1"), closingRes(u"0030", u"ZR110010", u"2", u"L2"),
         closingRes(u"0040", u"ZR400020", u"2", u"L3"), closingRes(u"0050", u"ZR400020", u"2", u"L1"),
         closingRes(u"0020", u"ZR400020", u"2", u"NOTHERE"), closingRes(u"0020", u"ZR400020", u"1", u"ACC3"),
         closingRes(u"0020", u"ZR200010", u"1", u"ACC4"), closingRes(u"0020", u"ZR400020", u"1", u"")},
        false};
    // The callback is given the id of the activity, not those of the actions, and just once
    // however many results name an action.
    std::vector<std::u16string> waiting;
    EXPECT_TRUE(cambioCMKT(store_, a, u"JGARCIA", [&](const std::u16string& id) { waiting.push_back(id); }));
    using P = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(store_.leadStatuses, (std::vector<P>{{u"L1", u"E0002"}, {u"L2", u"E0003"}, {u"L3", u"E0001"}}));
    // L1 and L3 both belong to ACC1, which is read at L1 and not again at L3. ACC3 is named
    // directly as an action, without an activation in between.
    EXPECT_EQ(store_.quotaReads, (std::vector<std::u16string>{u"ACC1", u"ACC2", u"ACC3"}))
        << "each action once, in the order met; other groups and empty ids are not looked at";
    EXPECT_EQ(waiting, std::vector<std::u16string>{u"A1"});

    RowsClosingStore none;
    // No result names an action, so there is nothing to wait for and the answer is false. The
    // closing uses this answer to choose between closing at once and planning the close.
    EXPECT_FALSE(
        cambioCMKT(none, {u"A2", u"ZP10", u"1", u"ZCRPDV", {closingRes(u"0010", u"ZR100010")}, false}, u"JGARCIA", {}));
}

TEST_F(ActivityClosingTest, SalesFrontMoves) {
    using Change = RowsClosingStore::FrontChange;
    // The move depends on the code and group of the result, the front at that moment and in some
    // cases the type of the activity. The answer is the last front set, or nothing if there was no
    // move. Each recorded change holds the new front and whether it was submitted; a pending
    // replay still changes the front but holds back the submission.
    struct Case {
        const char* what;
        const char16_t* type;
        std::vector<ClosingResult> results;
        const char16_t* front;
        bool replayPending;
        std::optional<std::u16string> answer;
        std::u16string frontAfter;
        std::vector<Change> changes;
    } cases[] = {
        {"FC + 0020/ZR200010",
         u"ZP10",
         {closingRes(u"0020", u"ZR200010")},
         u"FC",
         false,
         u"RF",
         u"RF",
         {{u"RF", true}}},
        {"RP + 0020/ZR200010",
         u"ZP10",
         {closingRes(u"0020", u"ZR200010")},
         u"RP",
         false,
         u"RC",
         u"RC",
         {{u"RC", true}}},
        {"0120/ZR100010 moves any front to RP",
         u"ZP10",
         {closingRes(u"0120", u"ZR100010")},
         u"FA",
         false,
         u"RP",
         u"RP",
         {{u"RP", true}}},
        {"ZA10 + 0040/ZR400010 moves RF to FC",
         u"ZA10",
         {closingRes(u"0040", u"ZR400010")},
         u"RF",
         false,
         u"FC",
         u"FC",
         {{u"FC", true}}},
        {"ZP10 + 0040/ZR400010 changes nothing",
         u"ZP10",
         {closingRes(u"0040", u"ZR400010")},
         u"RF",
         false,
         {},
         u"RF",
         {}},
        {"ZP10 + 0070/ZR100010 moves RF to FC",
         u"ZP10",
         {closingRes(u"0070", u"ZR100010")},
         u"RF",
         false,
         u"FC",
         u"FC",
         {{u"FC", true}}},
        {"0050/ZR100030 moves RC to RP",
         u"ZP10",
         {closingRes(u"0050", u"ZR100030")},
         u"RC",
         false,
         u"RP",
         u"RP",
         {{u"RP", true}}},
        {"replay pending: changed, not submitted",
         u"ZP10",
         {closingRes(u"0020", u"ZR200010")},
         u"FC",
         true,
         u"RF",
         u"RF",
         {{u"RF", false}}},
        {"no matching result", u"ZP10", {closingRes(u"0010", u"ZR100010")}, u"FC", false, {}, u"FC", {}},
        {"no results", u"ZP10", {}, u"FC", false, {}, u"FC", {}},
        {"a later match without a move still records the change once a code was set",
         u"ZP10",
         {closingRes(u"0020", u"ZR200010"), closingRes(u"0020", u"ZR200010")},
         u"FC",
         false,
         u"RF",
         u"RF",
         {{u"RF", true}, {std::nullopt, true}}},
        {"a later result may move the front back",
         u"ZP10",
         {closingRes(u"0020", u"ZR200010"), closingRes(u"0110", u"ZR100010")},
         u"FC",
         false,
         u"FC",
         u"FC",
         {{u"RF", true}, {u"FC", true}}},
        {"0070/ZR200010 moves FC to RF",
         u"ZP10",
         {closingRes(u"0070", u"ZR200010")},
         u"FC",
         false,
         u"RF",
         u"RF",
         {{u"RF", true}}},
    };
    for (const auto& c : cases) {
        // A store of its own for each case, since the recorded changes pile up and the front is
        // altered in place.
        RowsClosingStore store;
        store.heads[u"0000100001"] = {std::u16string(c.front), c.replayPending};
        const ClosingActivity a{u"A1", c.type, u"0000100001", u"ZCRPDV", c.results, false};
        EXPECT_EQ(cambiarFrente(store, a), c.answer) << c.what;
        // Results are applied in order, each to the front left by the one before: FC becomes RF
        // with the 0020, and a following 0110 takes RF back to FC. Reordering the results could
        // therefore end on another front.
        EXPECT_EQ(store.heads[u"0000100001"].front, c.frontAfter) << c.what;
        EXPECT_EQ(store.frontChanges, c.changes) << c.what;
    }
}

TEST_F(ActivityClosingTest, FollowUpRequestsInTheNotification) {
    // The requests travel in the user info of the closing notification. The codes Z03 and Z04
    // share one entry, so the last result that asks decides, whereas the request to mail the
    // manager has entries of its own. An absent value means that the key must be absent too.
    struct Case {
        const char* what;
        std::vector<ClosingResult> results;
        bool deleted;
        std::optional<std::u16string> code;
        std::optional<int64_t> mail;
        std::optional<std::u16string> address;
    } cases[] = {
        {"0120/ZR100010 marks for deletion and asks for Z03", {closingRes(u"0120", u"ZR100010")}, true, u"Z03", {}, {}},
        {"a later 0110 after a 0070 decides Z03",
         {closingRes(u"0070", u"ZR100010"), closingRes(u"0110", u"ZR100010")},
         false,
         u"Z03",
         {},
         {}},
        {"0070 alone: Z04", {closingRes(u"0070", u"ZR100010")}, false, u"Z04", {}, {}},
        {"a manager with an address", {closingRes(u"0040", u"ZR400010")}, false, {}, 1, u"jefe@kolva.test"},
        {"a manager without an employee row", {closingRes(u"0090", u"ZR400010")}, false, {}, 1, {}},
        {"nothing asked", {closingRes(u"0010", u"ZR100010")}, false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left in the store, above all the deleted points of sale,
        // which are counted below. It has to come before visitWith, which fills the store again.
        store_ = {};
        visitWith(u"ZP10", c.results);
        // The manager is known in every case but has no address at first. This tells a missing
        // address from a missing request: the mail is still asked for, only without
        // mailToSendAddress.
        store_.managers[u"0000100001"] = {true, u"JEFE", std::nullopt};
        if (c.address)
            store_.managers[u"0000100001"].email = c.address;
        std::shared_ptr<platform::DictionaryBox> info;
        int posts = 0;
        // Declared after info and posts, so the observer is removed before the variables its
        // callback writes to are destroyed. It also ends with the case, which keeps a later
        // closing from being counted here.
        platform::ScopedObserver observer(
            AppContext::current().notificationCenter(),
            AppContext::current().notificationCenter().addObserver(std::u16string(kClosedNotification), nullptr,
                                                                   [&](const platform::Notification& n) {
                                                                       info = n.userInfo;
                                                                       ++posts;
                                                                   }));
        ActivityClosing closing(store_, details_);
        auto s = state();
        EXPECT_TRUE(closing.preFinalize(s));
        // The queue is run before the notifications are counted, so one that is delivered through
        // the main queue is included.
        platform::MainQueue::runUntilIdle();
        ASSERT_EQ(posts, 1);
        ASSERT_TRUE(info);
        // Gives nothing both for a missing key and for a value that is not a string, so a number
        // under a text key would fail the comparison.
        const auto text = [&](const char16_t* key) -> std::optional<std::u16string> {
            const auto b = std::dynamic_pointer_cast<platform::StringBox>(info->get(key));
            return b ? std::optional(b->value()) : std::nullopt;
        };
        EXPECT_EQ(store_.deletedPdvs.size(), c.deleted ? 1u : 0u);
        EXPECT_EQ(text(u"DBIcode"), c.code);
        // Despite its key, this entry carries the number of the point of sale and not the activity
        // id A1. Whoever reads the notification has to treat it that way.
        EXPECT_EQ(text(u"DBIactivityID"), c.code ? std::optional<std::u16string>(u"0000100001") : std::nullopt);
        const auto mail = std::dynamic_pointer_cast<platform::NumberBox>(info->get(u"mustSendMail"));
        EXPECT_EQ(mail ? std::optional(mail->int64Value()) : std::nullopt, c.mail);
        EXPECT_EQ(text(u"mailToSendPdV"), c.mail ? std::optional<std::u16string>(u"0000100001") : std::nullopt);
        EXPECT_EQ(text(u"mailToSendAddress"), c.address);
    }
}

// The plain path: the result names no action, no comment is held back and no operation is pending,
// so the activity is closed within preFinalize and no later close is planned.
TEST_F(ActivityClosingTest, NothingPendingClosesAtOnce) {
    visitWith(u"ZP10", {closingRes(u"0010", u"ZR100010")});
    // Set beforehand so that its removal by the closing can be seen at the end.
    defaults().setBool(true, surveyDoneKey(u"A1"));
    const platform::Date next = *platform::Calendar(zone_).date(2016, 7, 19, 9, 0);
    ActivityClosing closing(store_, details_);
    auto s = state(next, u"Volver con la oferta");
    // Stands for a next visit edited on the screen. The closing clears it in the state it was
    // given, which is why the state is passed as a variable that can be changed.
    s.nextModify = true;
    ASSERT_TRUE(closing.preFinalize(s));
    EXPECT_EQ(rules_.closed, std::vector<std::u16string>{u"A1"});
    EXPECT_TRUE(store_.planned.empty());
    ASSERT_TRUE(store_.closure);
    EXPECT_EQ(store_.closure->nextStart, next);
    // Dates count in seconds here: 30 * 60 is 1800, so a visit from 9:00 ends at 9:30.
    EXPECT_EQ(store_.closure->nextEnd, next + 30 * 60) << "the type's 30 minutes";
    ASSERT_EQ(rules_.followUps.size(), 1u);
    EXPECT_EQ(rules_.followUps[0].comment, u"Volver con la oferta");
    EXPECT_EQ(rules_.followUps[0].type, u"ZP10") << "no front change keeps the type";
    ASSERT_EQ(details_.stored.size(), 1u);
    EXPECT_EQ(details_.stored[0].first, u"ZP03");
    EXPECT_FALSE(s.nextModify);
    EXPECT_FALSE(defaults().objectForKey(surveyDoneKey(u"A1"))) << "the survey mark goes with the closing";
}

// The front is moved before the next visit is created, because the type of that visit follows from
// the new front. RF leads to the same ZP10 the visit already had, so the front read at the end is
// what shows that the move took place.
TEST_F(ActivityClosingTest, FrontChangeGivesTheNextVisitItsType) {
    visitWith(u"ZP10", {closingRes(u"0020", u"ZR200010")}, u"FC");
    ActivityClosing closing(store_, details_);
    auto s = state(*platform::Calendar(zone_).date(2016, 7, 19, 9, 0), u"Volver");
    ASSERT_TRUE(closing.preFinalize(s));
    ASSERT_EQ(rules_.followUps.size(), 1u);
    EXPECT_EQ(rules_.followUps[0].type, u"ZP10") << "RF gives ZP10 for role GC";
    EXPECT_EQ(store_.heads[u"0000100001"].front, u"RF");
}

TEST_F(ActivityClosingTest, AHeldBackCommentIsReleasedAndTheCloseWaits) {
    visitWith(u"ZP10", {closingRes(u"0010", u"ZR100010")});
    // The second flag marks a comment as held back. The first comment does not have it, so the
    // search stops at index 1 and leaves the one at index 2 alone.
    rules_.commentsOf[u"A1"] = {CommentFacts{false, false, 0}, CommentFacts{false, true, 0},
                                CommentFacts{false, true, 0}};
    const platform::Date next = *platform::Calendar(zone_).date(2016, 7, 19, 9, 0);
    // Two closings one after the other, each with a new object. The list of waiting activities
    // lives outside the closing, so the second round meets the entry left by the first: the close
    // is planned twice, but the id is listed once.
    for (int round = 0; round < 2; ++round) {
        ActivityClosing closing(store_, details_);
        auto s = state(next, u"Volver");
        ASSERT_TRUE(closing.preFinalize(s));
    }
    EXPECT_TRUE(rules_.closed.empty()) << "planned again, closed after a synchronisation";
    EXPECT_EQ(store_.planned, (std::vector<std::u16string>{u"A1", u"A1"}));
    ASSERT_FALSE(rules_.released.empty());
    EXPECT_EQ(rules_.released[0], (std::pair<std::u16string, std::size_t>{u"A1", 1})) << "only the first such comment";
    EXPECT_EQ(XoActivityControl::obtenerListaActividadesPendientesCierre(), std::vector<std::u16string>{u"A1"})
        << "closing twice adds once";
    // The date of the next visit is kept with the waiting activity, since the screen state that
    // held it is gone by the time the close is carried out.
    EXPECT_EQ(XoActivityControl::obtenerFechaProximaVisitaActividad(u"A1"), next);
}

TEST_F(ActivityClosingTest, TheWaitingCloseSurvivesARestart) {
    // The last flag of the result is the only difference from a visit that closes at once, and it
    // is enough to make the close wait.
    visitWith(u"ZP10", {ClosingResult{u"0010", u"ZR100010", {}, {}, false, true}});
    ActivityClosing closing(store_, details_);
    auto s = state();
    ASSERT_TRUE(closing.preFinalize(s));
    ASSERT_EQ(store_.planned, std::vector<std::u16string>{u"A1"});
    // The process ends while the close waits for the server; the next start reads the same home.
    install(BuildVariant::ofThisBuild(), true);
    // The list is read after a new install, so it can only have come from what was stored on disk.
    // Kept just in memory, the waiting close would be lost here and the activity would stay open.
    EXPECT_EQ(XoActivityControl::obtenerListaActividadesPendientesCierre(), std::vector<std::u16string>{u"A1"});
}

TEST_F(ActivityClosingTest, ANamedActionWaitsForTheServer) {
    // No quota row is given for ACC1. Under role GA a 0020 without one would be refused, but this
    // test keeps the default role, for which that check is not made.
    store_.leads[u"L1"] = {u"L1", u"E0001", u"ACC1", u"0000100001"};
    visitWith(u"ZA10", {closingRes(u"0020", u"ZR400020", u"2", u"L1")});
    ActivityClosing closing(store_, details_);
    auto s = state();
    ASSERT_TRUE(closing.preFinalize(s));
    EXPECT_EQ(store_.planned, std::vector<std::u16string>{u"A1"});
    EXPECT_TRUE(rules_.closed.empty());
    // Planned, still open and listed as waiting belong together: the list is what lets the close
    // be finished after the synchronisation.
    EXPECT_TRUE(XoActivityControl::estaPendienteCerrar(u"A1"));
}

TEST_F(ActivityClosingTest, RefusalsLeaveTheActivityOpen) {
    // Both cases stop on an operation that is still pending; which operation it was selects the
    // message.
    struct Case {
        const char* what;
        const char16_t* lastOperation;
        const char16_t* message;
    } cases[] = {
        {"creation pending", u"CREATE_ACTVT",
         u"La actividad está pendiente de creación. En estos momentos no puede finalizarse, pruebe unos segundos "
         u"más tarde."},
        {"an earlier close pending", u"CLOSE_ACTVT",
         u"La actividad tiene operaciones pendientes que no permiten finalizarla, pruebe unos segundos más tarde."},
    };
    for (const auto& c : cases) {
        // The alerts shown add up over the loop, and the count below expects the single alert of
        // this case.
        alerts_.clear();
        visitWith(u"ZP10", {closingRes(u"0010", u"ZR100010")});
        // Has to follow visitWith, which replaces the facts of A1 and with them the last operation
        // and the pending mark.
        rules_.facts[u"A1"].lastOperation = c.lastOperation;
        rules_.facts[u"A1"].pending = true;
        ActivityClosing closing(store_, details_);
        auto s = state();
        EXPECT_FALSE(closing.preFinalize(s)) << c.what;
        // The alert is looked for only after the queue has run, so it is found also when it is
        // shown through the main queue.
        platform::MainQueue::runUntilIdle();
        ASSERT_EQ(alerts_.shown().size(), 1u) << c.what;
        EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
        EXPECT_EQ(alerts_.shown()[0].spec.message, c.message) << c.what;
        EXPECT_TRUE(rules_.closed.empty()) << c.what;
        EXPECT_FALSE(XoActivityControl::estaPendienteCerrar(u"A1")) << c.what;
        // A refusal has to take back the entry for the activity, or a later synchronisation would
        // find it as one to be closed. A missing list and an empty one are equally good.
        const auto list = defaults().arrayForKey(constants::kClosedAct);
        EXPECT_TRUE(!list || list->size() == 0) << c.what << ": the id leaves closedAct";
    }
    // The facts are those of the last case here, an earlier close still pending. A pending mark
    // alone does not count as a pending creation; the last operation has to be CREATE_ACTVT as
    // well.
    EXPECT_TRUE(ActivityClosing(store_, details_).isPendingCreated(u"A1") == false);
    rules_.facts[u"A1"].lastOperation = u"CREATE_ACTVT";
    EXPECT_TRUE(ActivityClosing(store_, details_).isPendingCreated(u"A1"));
}

// A 0120 result asks for the point of sale to be deleted. If that step fails, the closing still
// reports success, closes the activity and keeps the request Z03, so the failure does not hold the
// visit open.
TEST_F(ActivityClosingTest, AFailedDeletionIsLoggedAndTheCloseGoesOn) {
    visitWith(u"ZP10", {closingRes(u"0120", u"ZR100010")});
    store_.failDeletion = true;
    ActivityClosing closing(store_, details_);
    auto s = state();
    EXPECT_TRUE(closing.preFinalize(s));
    EXPECT_EQ(rules_.closed, std::vector<std::u16string>{u"A1"});
    // The note can still be read from the closing object after preFinalize, and it shows the
    // request without going through the notification.
    EXPECT_EQ(closing.note().dbiCode, u"Z03");
}

}  // namespace
}  // namespace app
