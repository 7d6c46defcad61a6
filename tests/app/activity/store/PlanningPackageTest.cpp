// Plannings and unplannings of open activities recorded as pending changes of a real package: the status, the
// dates, the operation each leaves, the refusals while the server has not answered, and the background path that
// answers on the main queue. Nothing is ever submitted.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PendingFixture.h"
#include "app/activity/KolvaPlanning.h"
#include "app/activity/PlannerGeometry.h"
#include "packages/kolva/Activities.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Calendar.h"

namespace app::testing {
namespace {

using namespace kolva;
using Kind = PlanningOutcome::Kind;

// What the package's PLAN_ACTVT leaves as the activity's last operation: it is the package's default update.
constexpr char16_t kPlanOperation[] = u"update";

// Records plannings and unplannings against activities put into the package in a chosen state,
// then reads the row again to check what was kept. The activity's origin sets that state:
// downloaded, created here, or with a creation or change already sent and unanswered. Together
// with the category, it decides whether a request is saved, refused or removes the row. The direct
// calls return their outcome at once, while the background ones need the test to run the main
// queue until the answer comes.
class PlanningPackageTest : public PendingFixture {
  protected:
    // How an activity of the test came to the device.
    enum class Origin { downloaded, createdHere, createdAndSent, changedAndSent };

    // Builds the row in up to two steps: it is created or downloaded, and for the two sent origins
    // its pending change is then submitted. That submission leaves the change awaiting an answer,
    // which is the state the refusals depend on.
    std::shared_ptr<ZYR_KOLVAACTVT_ACTIVE> activity(const std::u16string& id, const std::u16string& category,
                                                    const std::u16string& status, Origin origin) {
        const auto fill = [&](ZYR_KOLVAACTVT_ACTIVE& a) {
            a.setACTVT_ID(id);
            a.setACTVT_TYPE(std::u16string(u"ZP10"));
            a.setACTVT_CAT(category);
            a.setSTATUS(status);
            if (status == u"E0002") {
                // An activity that starts as planned gets dates one day before start_ and end_: 15
                // March, 10:20 to 11:20. They give the unplanning test something to see cleared or
                // kept.
                a.setDATE_INI(start_ - 86400);
                a.setTIME_INI(start_ - 86400);
                a.setDATE_FIN(end_ - 86400);
                a.setTIME_FIN(end_ - 86400);
            }
        };
        std::shared_ptr<ZYR_KOLVAACTVT_ACTIVE> a;
        if (origin == Origin::createdHere || origin == Origin::createdAndSent) {
            a = ZYR_KOLVAACTVT_ACTIVE::getInstance();
            fill(*a);
            a->CREATE_ACTVT();
        } else {
            a = downloaded<ZYR_KOLVAACTVT_ACTIVE>(fill);
            // A downloaded row has no change of its own, so one is recorded first to give
            // submitPending something to send.
            if (origin == Origin::changedAndSent)
                a->PLAN_ACTVT();
        }
        if (origin == Origin::createdAndSent || origin == Origin::changedAndSent)
            a->submitPending();
        return a;
    }
    // Looks the row up by key again and gives null when it is gone, which the unplanning test uses
    // to check a removal.
    static std::shared_ptr<ZYR_KOLVAACTVT_ACTIVE> reread(const std::u16string& id) {
        return ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
    }

    platform::Date start_ = platform::Calendar::gmt().date(2016, 3, 16, 10, 20).value_or(platform::Date());
    // One hour after start_, so 11:20. It is initialised from start_ and must stay declared after
    // it.
    platform::Date end_ = start_ + 3600;
};

TEST_F(PlanningPackageTest, PlanningWritesTheDatesAndTheStatusAsAPendingChange) {
    struct Case {
        const char* name;
        Origin origin;
        std::u16string lastOperation;
    };
    const Case cases[] = {
        {"from the server", Origin::downloaded, kPlanOperation},
        // Its creation is not sent yet: the row changes, the creation stays the change to send.
        {"created here", Origin::createdHere, u"CREATE_ACTVT"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own key, ACT1 and ACT2, because both rows live in the
        // same package during the test.
        const std::u16string id = u"ACT" + platform::u16(std::to_string(++n));
        activity(id, u"ZP1", u"E0001", c.origin);
        const PlanningOutcome o = recordPlanning(id, start_, end_);
        EXPECT_EQ(o.kind, Kind::saved);
        EXPECT_EQ(o.newStatus, u"E0002");
        const auto a = reread(id);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->STATUS(), std::optional<std::u16string>(u"E0002"));
        // The day and the time of day are kept apart; joined they give the planned start and end again.
        ASSERT_TRUE(a->DATE_INI() && a->TIME_INI() && a->DATE_FIN() && a->TIME_FIN());
        const PlannerGeometry geometry(AppContext::current().zone());
        EXPECT_EQ(geometry.join(*a->DATE_INI(), *a->TIME_INI()), std::optional<platform::Date>(start_));
        EXPECT_EQ(geometry.join(*a->DATE_FIN(), *a->TIME_FIN()), std::optional<platform::Date>(end_));
        EXPECT_TRUE(a->isPending());
        EXPECT_EQ(a->getLastOperation(), c.lastOperation);
        // Recorded, not submitted.
        EXPECT_EQ(a->replayPending(), 0);
    }
}

TEST_F(PlanningPackageTest, UnplanningCancelsTheDevicesOwnAndFreesTheOthers) {
    struct Case {
        const char* name;
        std::u16string category;
        Origin origin;
        Kind kind;
        std::optional<std::u16string> status;  // none: the row is gone
    };
    // With category ZP2 a downloaded activity goes to E0009 and one never sent disappears, while a
    // downloaded ZP1 returns to E0001. Both rows awaiting the server are refused and stay at
    // E0002, whatever their category.
    const Case cases[] = {
        {"a device visit from the server", u"ZP2", Origin::downloaded, Kind::saved, u"E0009"},
        {"a device visit never sent", u"ZP2", Origin::createdHere, Kind::saved, std::nullopt},
        {"a device visit whose creation awaits the server", u"ZP2", Origin::createdAndSent, Kind::refused, u"E0002"},
        {"another visit", u"ZP1", Origin::downloaded, Kind::saved, u"E0001"},
        {"another visit with a change awaiting the server", u"ZP1", Origin::changedAndSent, Kind::refused, u"E0002"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string id = u"UNP" + platform::u16(std::to_string(++n));
        activity(id, c.category, u"E0002", c.origin);
        const PlanningOutcome o = recordUnplanning(id);
        EXPECT_EQ(o.kind, c.kind);
        const auto a = reread(id);
        // The removal also counts as saved, but there is no row left to compare, so the case ends
        // here.
        if (!c.status) {
            EXPECT_FALSE(a);
            continue;
        }
        ASSERT_TRUE(a);
        EXPECT_EQ(a->STATUS(), c.status);
        if (c.kind == Kind::saved) {
            EXPECT_EQ(o.newStatus, *c.status);
            EXPECT_FALSE(a->DATE_INI());
            EXPECT_FALSE(a->TIME_FIN());
            EXPECT_EQ(a->getLastOperation(), kPlanOperation);
        } else {
            // A refusal must leave the planned dates as they were, not only the status.
            EXPECT_TRUE(a->DATE_INI());
        }
    }
}

TEST_F(PlanningPackageTest, APlanningWhoseCreationAwaitsTheServerSavesNothing) {
    activity(u"NEW1", u"ZP2", u"E0001", Origin::createdAndSent);
    EXPECT_EQ(recordPlanning(u"NEW1", start_, end_).kind, Kind::refused);
    const auto a = reread(u"NEW1");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->STATUS(), std::optional<std::u16string>(u"E0001"));
    // The helper sets no dates on an E0001 activity, so a date found here could only come from the
    // refused planning.
    EXPECT_FALSE(a->DATE_INI());
    // An activity that is not there is a failure, logged.
    EXPECT_EQ(recordPlanning(u"MISSING", start_, end_).kind, Kind::failed);
    EXPECT_FALSE(lines_->containing("Error en la planificación de la actividad").empty());
}

TEST_F(PlanningPackageTest, TheBackgroundRecordingAnswersOnTheMainQueue) {
    activity(u"BG1", u"ZP1", u"E0001", Origin::downloaded);
    std::optional<PlanningOutcome> answer;
    bool onMain = false;
    recordPlanningInBackground(u"BG1", start_, end_, [&](PlanningOutcome o) {
        // The thread is noted inside the callback, since only there does it show where the answer
        // was delivered.
        onMain = platform::MainQueue::isMainThread();
        answer = o;
    });
    // One limit of 120 seconds covers both waits in this test, the planning and the unplanning.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!answer && std::chrono::steady_clock::now() < deadline)
        platform::MainQueue::runFor(platform::Interval(0.01));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(answer->kind, Kind::saved);
    ASSERT_TRUE(reread(u"BG1"));
    EXPECT_EQ(reread(u"BG1")->getLastOperation(), kPlanOperation);

    // Without the reset the next loop would end at once on the planning's answer.
    answer.reset();
    recordUnplanningInBackground(u"BG1", [&](PlanningOutcome o) { answer = o; });
    while (!answer && std::chrono::steady_clock::now() < deadline)
        platform::MainQueue::runFor(platform::Interval(0.01));
    ASSERT_TRUE(answer);
    // BG1 is of category ZP1, so unplanning frees it back to E0001 instead of cancelling it.
    EXPECT_EQ(answer->newStatus, u"E0001");
    EXPECT_EQ(reread(u"BG1")->STATUS(), std::optional<std::u16string>(u"E0001"));
}

}  // namespace
}  // namespace app::testing
