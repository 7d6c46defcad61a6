// The activity rules' store over a real KOLVA package: a comment held back from submission, released without an
// operation of its own, the procedure duration of an activity type, and the next visit's days as the closing
// writes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "PendingFixture.h"
#include "app/activity/ActivityClosingStore.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoActivityControl.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "platform/decimal/Decimal.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/TimeZone.h"

namespace app::testing {
namespace {

using namespace kolva;

class ActivityControlPackageTest : public PendingFixture {
  protected:
    static std::shared_ptr<ZYR_KOLVAA_ACTVT_COMMENTS> firstCommentOf(const std::u16string& id) {
        const auto list = ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(id);
        return list && list->size() > 0 ? std::dynamic_pointer_cast<ZYR_KOLVAA_ACTVT_COMMENTS>(list->getObject(0))
                                        : nullptr;
    }
};

TEST_F(ActivityControlPackageTest, AHeldBackCommentIsReleasedWithoutAnOperationOfItsOwn) {
    const auto activity = downloaded<ZYR_KOLVAACTVT_ACTIVE>([](ZYR_KOLVAACTVT_ACTIVE& a) {
        a.setACTVT_ID(u"AC1");
        a.setACTVT_TYPE(std::u16string(u"ZP10"));
        a.setSTATUS(std::u16string(u"E0002"));
    });
    const auto comment = downloaded<ZYR_KOLVAA_ACTVT_COMMENTS>([&](ZYR_KOLVAA_ACTVT_COMMENTS& c) {
        c.setACTVT_ID(u"AC1");
        c.setTEXTID(u"Z001");
        c.setTEXT(std::u16string(u"antes"));
        c.setACTVTACTIVE1FK(platform::box(activity->surrogateKey()));
    });
    change<ZYR_KOLVAA_ACTVT_COMMENTS>(comment, [](ZYR_KOLVAA_ACTVT_COMMENTS& c) {
        c.setTEXT(std::u16string(u"después"));
        c.setDisableSubmit(true);
    });
    const auto before = activityStore().comments(u"AC1");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(before[0].heldBack);
    const auto operation = firstCommentOf(u"AC1")->getLastOperation();

    XoActivityControl::permitirEnvioComentarios(u"AC1");
    const auto after = activityStore().comments(u"AC1");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0].heldBack);
    const auto stored = firstCommentOf(u"AC1");
    EXPECT_FALSE(stored->disableSubmit());
    EXPECT_EQ(stored->getLastOperation(), operation) << "the release records no operation";
    EXPECT_EQ(stored->TEXT(), std::optional<std::u16string>(u"después")) << "the held-back change is kept";
    EXPECT_TRUE(activityStore().comments(u"AC2").empty());
}

TEST_F(ActivityControlPackageTest, TheProcedureDurationIsTheTypesRow) {
    const auto duration = ZYR_KOLVAACTVT_PROCDUR_CUST::getInstance();
    duration->setPROCESS_TYPE(u"ZP10");
    duration->setDURATION(platform::Decimal::fromInt64(30));
    duration->create();
    EXPECT_EQ(activityStore().procedureDuration(std::u16string(u"ZP10")), std::optional<int64_t>(30));
    EXPECT_EQ(activityStore().procedureDuration(std::u16string(u"ZX99")), std::nullopt) << "a type without a row";
    EXPECT_EQ(activityStore().procedureDuration(std::nullopt), std::nullopt);
}

// The next visit's date columns hold its day in Madrid, whatever its hour: the closed activity's next visit (written
// by the closing, or by the close after a synchronisation) and the follow-up visit made for it. Half an hour after
// midnight in Madrid the GMT day is still the one before.
TEST_F(ActivityControlPackageTest, TheNextVisitKeepsItsDayInMadridAtAnyHour) {
    const auto madrid = platform::TimeZone::named("Europe/Madrid");
    ASSERT_TRUE(madrid);
    AppContext::current().timeZone = madrid;
    const auto day = platform::Calendar::gmt().date(2026, 7, 22).value();
    struct Case {
        const char16_t* id;
        int hour, minute;    // Madrid, 22 July 2026
        int followUpEndDay;  // its 40 minutes (no duration row for the type)
    };
    for (const auto& c : {Case{u"N1", 0, 30, 22}, Case{u"N2", 12, 0, 22}, Case{u"N3", 23, 30, 23}}) {
        SCOPED_TRACE(c.hour);
        const auto next = platform::Calendar(*madrid).date(2026, 7, 22, c.hour, c.minute).value();
        const auto end = next + 20 * 60.0;
        const std::u16string closedNow = std::u16string(c.id) + u"a";
        const std::u16string closedLater = std::u16string(c.id) + u"b";
        for (const auto& id : {closedNow, closedLater})
            downloaded<ZYR_KOLVAACTVT_ACTIVE>([&](ZYR_KOLVAACTVT_ACTIVE& a) {
                a.setACTVT_ID(id);
                a.setACTVT_TYPE(std::u16string(u"ZP10"));
                a.setSTATUS(std::u16string(u"E0002"));
            });
        kolvaActivityClosingStore().setClosure(closedNow, next - 86400, next, end);
        XoActivityControl::guardarFechaProximaVisita(closedLater, next);
        XoActivityControl::cerrarActividad(closedLater);
        for (const auto& id : {closedNow, closedLater}) {
            const auto a = ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
            ASSERT_TRUE(a) << platform::u8(id);
            EXPECT_EQ(a->NEXT_VISIT_DATE_INI(), std::optional(day)) << platform::u8(id);
            EXPECT_EQ(a->NEXT_VISIT_DATE_FIN(), std::optional(day)) << platform::u8(id);
        }

        ActivityFacts closed;
        closed.id = closedNow;
        closed.type = u"ZP10";
        const auto made = XoActivityControl::crearActividadProximaVisita(closed, u"ZCRPDV", u"0000100001", next,
                                                                         u"Volver", std::nullopt);
        ASSERT_TRUE(made);
        const auto followUp = ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(made->id);
        ASSERT_TRUE(followUp);
        EXPECT_EQ(followUp->DATE_INI(), std::optional(day));
        EXPECT_EQ(followUp->DATE_FIN(), platform::Calendar::gmt().date(2026, 7, c.followUpEndDay));
    }
}

}  // namespace
}  // namespace app::testing
