// The activity creation recorded in a real KOLVA package: the planned activity with its main responsible and its
// objectives, all pending and none submitted, and the device's local ids on the 24-hour clock, never repeated.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PendingFixture.h"
#include "app/activity/ActivityCreation.h"
#include "app/activity/CreationRules.h"
#include "app/shell/XoActivityControl.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app::testing {
namespace {

using namespace kolva;

// Records activity creations in a real package with the clock and time zone fixed, then finds the
// rows again by the id that the recording returned. The fixed clock matters because local ids are
// built from its time, which makes them predictable. One group of checks covers the rows written,
// another the sequence of ids, and the last one the background path, whose answer arrives while
// the test runs the main queue.
class ActivityCreationPackageTest : public PendingFixture {
  protected:
    void SetUp() override {
        // The base set-up runs first; the zone and clock set afterwards are the ones the tests
        // see.
        PendingFixture::SetUp();
        AppContext::current().timeZone = platform::TimeZone::gmt();
        AppContext::current().clock = &clock_;
    }
    CreationRequest visit(std::vector<CreationObjective> objectives) {
        CreationRequest r;
        r.type = {u"ZP10", u"Visita"};
        r.kind = PartnerKind::pointOfSale;
        r.partner = CreationPartner{u"0000100001", u"Bar Sol", u"RC", false};
        // Planned for the day after the clock's day, so an id built from the planned date would
        // not match the expected one.
        r.planned = *platform::Calendar::gmt().date(2016, 3, 17, 10, 0);
        r.objectives = std::move(objectives);
        return r;
    }
    template <class E>
    static std::vector<std::shared_ptr<E>> rowsOf(const objectlayer::generated::ObjectListPtr& list) {
        // A null list gives an empty vector and objects of another class are skipped, so the size
        // checks count rows of E alone.
        std::vector<std::shared_ptr<E>> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (auto e = std::dynamic_pointer_cast<E>(list->getObject(i)))
                out.push_back(e);
        return out;
    }
    platform::ManualClock clock_{*platform::Calendar::gmt().date(2016, 3, 16, 15, 4, 5)};
};

TEST_F(ActivityCreationPackageTest, RecordsTheActivityWithItsResponsibleAndObjectives) {
    const auto v = recordCreation(visit({{u"ZP10", u"O01", u"VENTA", u"Rotación", u"VENTA"},
                                         {u"ZP10", u"O02", u"MARCA", u"Visibilidad", u"MARCA"}}),
                                  kolvaCreationCatalog());
    // Day, month, hour, minute and second of the clock, two digits each: 16 March at 15:04:05
    // gives 16 03 15 04 05. The year is not part of it.
    EXPECT_EQ(v.id, u"1603150405");
    const auto a = ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(v.id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->STATUS(), std::optional<std::u16string>(u"E0002"));
    EXPECT_EQ(a->ACTVT_CAT(), std::optional<std::u16string>(u"ZP2"));
    // The type's text and the partner's name joined: "Visita" and "Bar Sol".
    EXPECT_EQ(a->ACTVT_DESC(), std::optional<std::u16string>(u"Visita en Bar Sol"));
    EXPECT_EQ(a->BP_ROL(), std::optional<std::u16string>(u"ZCRPDV"));
    EXPECT_EQ(a->CRUSR(), std::optional<std::u16string>(u"JGARCIA"));
    EXPECT_EQ(a->getLastOperation(), u"CREATE_ACTVT");
    EXPECT_TRUE(a->isPending());
    EXPECT_EQ(a->replayPending(), 0) << "recorded, never submitted";

    const auto responsibles = rowsOf<ZYR_KOLVAA_ACTVT_RESPONSIBLE>(ZYR_KOLVAA_ACTVT_RESPONSIBLE::findByACTVT_ID(v.id));
    // Stops the test here on a wrong count, since the next lines index the first element.
    ASSERT_EQ(responsibles.size(), 1u);
    EXPECT_EQ(responsibles[0]->ISMAIN(), std::optional<std::u16string>(u"X"));
    EXPECT_EQ(responsibles[0]->RESP_USERID(), u"JGARCIA");
    EXPECT_TRUE(responsibles[0]->isPending());
    const auto objectives = rowsOf<ZYR_KOLVAA_ACTVT_OBJECTIVES>(ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(v.id));
    ASSERT_EQ(objectives.size(), 2u);
    std::vector<std::u16string> codes{objectives[0]->OBJECTIVE_CODE(), objectives[1]->OBJECTIVE_CODE()};
    // Sorted before comparing, so the check does not depend on the order in which the finder
    // returns the objectives.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::u16string>{u"O01", u"O02"}));
    EXPECT_TRUE(objectives[0]->isPending());
}

TEST_F(ActivityCreationPackageTest, WithoutObjectivesOnlyTheResponsibleIsWritten) {
    const auto v = recordCreation(visit({}), kolvaCreationCatalog());
    EXPECT_EQ(rowsOf<ZYR_KOLVAA_ACTVT_RESPONSIBLE>(ZYR_KOLVAA_ACTVT_RESPONSIBLE::findByACTVT_ID(v.id)).size(), 1u);
    EXPECT_TRUE(rowsOf<ZYR_KOLVAA_ACTVT_OBJECTIVES>(ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(v.id)).empty());
}

TEST_F(ActivityCreationPackageTest, LocalIdsUseTheTwentyFourHourClockAndSkipThoseOnTheDevice) {
    const auto at = [](int hour) { return *platform::Calendar::gmt().date(2015, 5, 9, hour, 4, 5); };
    // The cases run in order and depend on it: the third sets the clock to the same instant as the
    // second and expects 06 because 05 was already given out. No activity is written between them,
    // so the id issued is enough to block its reuse.
    struct Case {
        int hour;
        const char16_t* expected;
    } cases[] = {
        {3, u"0905030405"},
        {15, u"0905150405"},  // twelve hours later: another id
        {15, u"0905150406"},  // the same second again: the next second
    };
    for (const auto& c : cases) {
        clock_.setNow(at(c.hour));
        EXPECT_EQ(XoActivityControl::generacionIdVirtualCorto(), c.expected);
    }
    // An activity on the device holds the next one.
    auto a = ZYR_KOLVAACTVT_ACTIVE::getInstance();
    a->setACTVT_ID(std::u16string(u"0905150407"));
    a->setACTVT_TYPE(std::u16string(u"ZP10"));
    a->CREATE_ACTVT();
    // Two seconds after 15:04:05 is 15:04:07, whose id 0905150407 now belongs to the activity just
    // created, so the answer moves on to 08.
    clock_.setNow(at(15) + 2);
    EXPECT_EQ(XoActivityControl::generacionIdVirtualCorto(), u"0905150408");
}

TEST_F(ActivityCreationPackageTest, TheBackgroundRecordingAnswersOnTheMainQueue) {
    std::optional<CreatedActivity> done;
    recordCreationInBackground(visit({}), kolvaCreationCatalog(), [&](const CreatedActivity& v) { done = v; });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // only a hang reaches it
    // The answer is delivered through the main queue, so the loop has to keep running it; blocking
    // here would leave the callback waiting. Yielding gives the background work a chance to go on.
    while (!done && std::chrono::steady_clock::now() < limit) {
        platform::MainQueue::runUntilIdle();
        std::this_thread::yield();
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(done->id));
}

}  // namespace
}  // namespace app::testing
