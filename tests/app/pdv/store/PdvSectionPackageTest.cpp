// The segmentation and activity screens' reads and records over real package databases: the leads in end-date
// order, the latest planned visit, the recorded segmentation and seasonal data, and the multiline rule.
#include <gtest/gtest.h>

#include <tuple>

#include "PendingFixture.h"
#include "app/pdv/PdvActivityData.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/XoSegmentacion.h"
#include "app/shell/AppContext.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Segmentation.h"
#include "platform/time/Calendar.h"
#include "platform/ui/fake/FakeAlertPresenter.h"

namespace app::testing {
namespace {

using namespace kolva;

// Each test puts rows into a package database as downloaded data, then calls the activity or
// segmentation data object, or drives a whole screen, and checks what comes back. Downloaded rows
// do not count as pending, so a pending count above zero comes from the recording under test. The
// tests that record read the rows back through the entities as well, because a record must both
// change the value and leave its row waiting.
class PdvSectionPackageTest : public PendingFixture {
  protected:
    // Unwraps the calendar's answer unchecked, so pass only dates that exist. The calendar is GMT,
    // the same one that later splits a stored date into its parts, so the machine's time zone
    // cannot shift the day.
    static platform::Date day(int y, int m, int d, int h = 0) { return *platform::Calendar::gmt().date({y, m, d, h}); }
};

TEST_F(PdvSectionPackageTest, LeadsComeByEndDateThenStartDate) {
    const auto lead = [&](const char16_t* id, const char16_t* bp, platform::Date ini, platform::Date fin) {
        downloaded<cmkt::ZYR_CMKTLEAD>([&](cmkt::ZYR_CMKTLEAD& l) {
            l.setLEAD_ID(id);
            // The description repeats the id because the order is checked through the activations'
            // descriptions.
            l.setLEAD_DESC(std::u16string(id));
            l.setBP_NUMBER(std::u16string(bp));
            l.setDATE_INI(ini);
            l.setDATE_FIN(fin);
        });
    };
    // The rows go in against the expected order, so insertion order cannot pass for sorting. L1
    // and L2 both end on 1 February and the start date decides, 2 January before 9 January. L3
    // starts first of the three but ends in March, so it comes last.
    lead(u"L3", u"P1", day(2026, 1, 1), day(2026, 3, 1));
    lead(u"L2", u"P1", day(2026, 1, 9), day(2026, 2, 1));
    lead(u"L1", u"P1", day(2026, 1, 2), day(2026, 2, 1));
    // Belongs to another point of sale and ends before all the others: if the filter on BP_NUMBER
    // were lost, it would head the list.
    lead(u"LX", u"P2", day(2026, 1, 1), day(2026, 1, 1));
    std::vector<std::u16string> order;
    for (const auto& a : packageActivityData()->activations(u"P1"))
        order.push_back(a.desc.value_or(u""));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"L1", u"L2", u"L3"}));
}

TEST_F(PdvSectionPackageTest, NextPlannedVisitIsTheLatestPlannedOne) {
    const auto visit = [&](const char16_t* id, const char16_t* status, platform::Date ini) {
        downloaded<ZYR_KOLVAACTVT_ACTIVE>([&](ZYR_KOLVAACTVT_ACTIVE& a) {
            a.setACTVT_ID(id);
            a.setBP_NUMBER(std::u16string(u"P1"));
            a.setSTATUS(std::u16string(status));
            a.setDATE_INI(ini);
            a.setACTVT_DESC(std::u16string(id));
        });
    };
    // A1 and A2 share the planned status and fall on either side of a year's end, so the whole
    // date has to be compared: 6 January 2027 beats 30 December 2026 although its month and day
    // are smaller.
    visit(u"A1", u"E0002", day(2026, 12, 30));
    visit(u"A2", u"E0002", day(2027, 1, 6));
    visit(u"A3", u"E0003", day(2027, 2, 1));  // closed: not planned
    const auto next = packageActivityData()->nextPlannedVisit(u"P1");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->activityId, u"A2");
    // A point of sale with no visits gives an empty result, not an error.
    EXPECT_FALSE(packageActivityData()->nextPlannedVisit(u"P9"));
}

TEST_F(PdvSectionPackageTest, RecordsLeaveTheRowsPending) {
    downloaded<ZYR_KOLVAPDV>([](ZYR_KOLVAPDV& p) { p.setPDV_KEY(u"P1"); });
    downloaded<ZYR_KOLVASEGMENTATION>([](ZYR_KOLVASEGMENTATION& s) {
        s.setPDV_KEY(u"P1");
        s.setZGC_TIPOESTAB(u"1");
    });
    downloaded<ZYR_KOLVAOTHER_DATA>([](ZYR_KOLVAOTHER_DATA& o) { o.setPDV_KEY(u"P1"); });
    const auto data = packageSegmentationData();

    // This is a copy of the row's values: changing the map leaves the database alone until
    // recordSegmentation is given the whole map back.
    auto fields = *data->segmentation(u"P1");
    EXPECT_EQ(fields.at(seg_fields::kTipoEstab), std::optional<std::u16string>(u"1"));
    fields[seg_fields::kTipoEstab] = u"5";
    data->recordSegmentation(u"P1", fields);
    EXPECT_EQ(pendingRows<ZYR_KOLVASEGMENTATION>(), 1);
    // A read by key after the record gives the pending value, 5, in place of the downloaded 1.
    EXPECT_EQ(ZYR_KOLVASEGMENTATION::findByPrimaryKey(u"P1")->ZGC_TIPOESTAB(), u"5");

    const SeasonData season{u"X", day(2027, 3, 5, 12), platform::Date::fromTimeIntervalSince1970(0), u"V"};
    EXPECT_TRUE(data->recordSeason(u"P1", season));
    EXPECT_EQ(pendingRows<ZYR_KOLVAOTHER_DATA>(), 1);
    const auto stored = *data->season(u"P1");
    EXPECT_EQ(stored.apertureTime, std::optional<std::u16string>(u"X"));
    // A date column keeps the day: noon of 5 March comes back as 5 March.
    ASSERT_TRUE(stored.dateIni);
    const auto parts = platform::Calendar::gmt().components(*stored.dateIni);
    EXPECT_EQ(std::tuple(parts->year, parts->month, parts->day), std::tuple(2027, 3, 5));
    EXPECT_EQ(stored.tipoTemporalidad, std::optional<std::u16string>(u"V"));
    EXPECT_FALSE(data->recordSeason(u"P9", season)) << "no other-data row: nothing stored";

    // Takes only the key and no new values, yet the point of sale's own row becomes pending.
    data->recordGenData(u"P1");
    EXPECT_EQ(pendingRows<ZYR_KOLVAPDV>(), 1);
}

// A text that reached a screen past its field (the field stops at 40; this one came another way) is not cut by the
// column: the object layer refuses the store, nothing is written, and the screen says so in a sentence.
TEST_F(PdvSectionPackageTest, AStoreTheColumnWouldCutIsRefusedAndTheScreenSaysSo) {
    downloaded<ZYR_KOLVAPDV>([](ZYR_KOLVAPDV& p) { p.setPDV_KEY(u"P1"); });
    downloaded<ZYR_KOLVAOTHER_DATA>([](ZYR_KOLVAOTHER_DATA& o) {
        o.setPDV_KEY(u"P1");
        o.setAPERTURE_COMMENT(u"De 9 a 14");
    });
    ui::fake::FakeAlertPresenter alerts;
    // The fake must be in place before the screen acts, since the refusal is read from what this
    // presenter was asked to show.
    AppContext::current().alerts = &alerts;
    auto other = std::make_shared<PVOther>(u"P1");
    other->viewWillAppear();
    // 81 two-byte characters: 162 bytes for the 160 of APERTURE_COMMENT's varchar(160).
    other->textChanged(PVOther::kHorarioField, std::u16string(81, u'ñ'));
    // Nothing is pumped or awaited after this call, so the store must have been tried and its
    // refusal shown by the time it returns.
    other->viewWillDisappear();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts.shown()[0].spec.message,
              u"El texto es demasiado largo: tiene 81 caracteres (162 bytes) y el campo APERTURE_COMMENT guarda 160 "
              u"bytes. No se ha guardado nada.");
    EXPECT_EQ(pendingRows<ZYR_KOLVAOTHER_DATA>(), 0) << "nothing was recorded";
    EXPECT_EQ(ZYR_KOLVAOTHER_DATA::findByPrimaryKey(u"P1")->APERTURE_COMMENT(),
              std::optional<std::u16string>(u"De 9 a 14"));
    EXPECT_EQ(pendingRows<ZYR_KOLVAPDV>(), 0) << "nor the point of sale marked";
    AppContext::current().alerts = nullptr;
}

// The same row is asked about before and after a local change. As downloaded it does not count;
// once its value goes from A to B it does, and only for its own point of sale. The data object is
// made before the row exists, so its answers must come from the database at each call and not from
// a copy taken at the start.
TEST_F(PdvSectionPackageTest, OnlyAPendingMultilineRowWithoutReplayCounts) {
    const auto data = packageSegmentationData();
    const auto row = downloaded<ZYR_KOLVASEGMENTATION_MULTILINE>([](ZYR_KOLVASEGMENTATION_MULTILINE& m) {
        m.setPDV_KEY(u"P1");
        m.setATTRIB_NAME(u"ZGC_SUBCANAL");
        m.setATTRIB_VALUE(u"A");
    });
    EXPECT_FALSE(data->multilinePendingUnreplayed(u"P1"));
    change<ZYR_KOLVASEGMENTATION_MULTILINE>(row, [](ZYR_KOLVASEGMENTATION_MULTILINE& m) { m.setATTRIB_VALUE(u"B"); });
    EXPECT_TRUE(data->multilinePendingUnreplayed(u"P1"));
    EXPECT_FALSE(data->multilinePendingUnreplayed(u"P2"));
}

}  // namespace
}  // namespace app::testing
