// The commercial-terms store over the KOLVA package: lines read back with their pending state, a new line as a
// pending create carrying ADD_PDV_COMM_COND, the end of a line as the invalidation or the delete, the discarding
// of a line made on the device, and the point of sale's head taken from its extension.
#include <gtest/gtest.h>

#include "app/dashboards/XoCTStore.h"
#include "app/shell/pending/PendingFixture.h"
#include "packages/kolva/PdvCommCond.h"
#include "packages/kolva/PdvHead.h"
#include "platform/time/Calendar.h"

namespace app {
namespace {

using kolva::ZYR_KOLVAPDV_COMM_COND;

// Each test gets its own store over the pending fixture's data. Rows go in through the fixture and
// come back through the store, and where the recorded operation matters the entity itself is
// loaded again by its key.
class CTKolvaStoreTest : public testing::PendingFixture {
  protected:
    // The base set-up runs first, so that the store is made over a fixture that is already
    // prepared.
    void SetUp() override {
        PendingFixture::SetUp();
        store_ = makeKolvaCTStore();
    }
    // Noon GMT stays on the same calendar day in time zones from twelve hours behind to eleven
    // ahead.
    static platform::Date day(int d) { return platform::Calendar::gmt().date(2026, 12, d, 12, 0).value(); }
    // Every line starts on the 1st, before the tests' today, so the end day alone decides whether
    // it is active.
    std::shared_ptr<ZYR_KOLVAPDV_COMM_COND> line(const std::u16string& product, int endDay) {
        return downloaded<ZYR_KOLVAPDV_COMM_COND>([&](ZYR_KOLVAPDV_COMM_COND& l) {
            l.setPDV_KEY(u"P1");
            l.setPRODUCT_ID(product);
            l.setDISCOUNT_TYPE(u"01");
            l.setDATE_INI(day(1));
            l.setDATE_FIN(day(endDay));
            l.setSTATUS(u"");
        });
    }
    // The result points into the given vector, or is null when no line has the product. A caller
    // that keeps it must keep the vector too; a temporary list serves only within one expression.
    const CTLine* find(const std::vector<CTLine>& lines, const std::u16string& product) {
        for (const auto& l : lines)
            if (l.productId == product)
                return &l;
        return nullptr;
    }
    std::shared_ptr<XoCTStore> store_;
};

TEST_F(CTKolvaStoreTest, LinesTheirPendingStatesAndTheOperationsRecorded) {
    // With today the 30th, an end on the 29th is past, one on the 30th still counts as active, and
    // one on the 31st lies ahead.
    const platform::Date today = day(30);
    const auto ended = line(u"ENDED", 29);
    const auto invalidated = line(u"INVALIDATED", 31);
    const auto deleted = line(u"DELETED", 31);
    line(u"TODAY", 30);
    CTNewLine v;
    v.productId = u"NEW";
    v.discountType = u"01";
    v.dateIni = today;
    v.dateFin = day(31);
    v.discount = u"5.5";
    v.discountUnit = u"%";
    v.status = u"";
    store_->addLine(u"P1", v);

    auto active = store_->activeLines(u"P1", today);
    // INVALIDATED, DELETED, TODAY and NEW make the four; ENDED is left out.
    EXPECT_EQ(active.size(), 4u);
    ASSERT_TRUE(find(active, u"TODAY"));
    const auto* added = find(active, u"NEW");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->pending, CTLine::Pending::created);
    EXPECT_EQ(added->discount, platform::Decimal::parse(std::string_view("5.5")));
    EXPECT_EQ(find(active, u"TODAY")->pending, CTLine::Pending::none);
    ASSERT_TRUE(find(store_->inactiveLines(u"P1", today), u"ENDED"));
    EXPECT_EQ(ZYR_KOLVAPDV_COMM_COND::load(added->id)->getLastOperation(), u"ADD_PDV_COMM_COND");

    // The flag chooses the ending: true keeps the row with a pending update, false marks it for
    // deletion. The end day 29 is before today, so the invalidated line moves to the inactive
    // ones.
    store_->endLine(invalidated->surrogateKey(), day(29), true);
    store_->endLine(deleted->surrogateKey(), day(29), false);
    store_->cancelPending(added->id);
    const auto inactive = store_->inactiveLines(u"P1", today);
    const auto* now = find(inactive, u"INVALIDATED");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->pending, CTLine::Pending::updated);
    EXPECT_EQ(ZYR_KOLVAPDV_COMM_COND::load(now->id)->getLastOperation(), u"INVALIDAETE_PDV_COMM_COND");
    EXPECT_TRUE(ZYR_KOLVAPDV_COMM_COND::load(deleted->surrogateKey())->isDeletedOrPendingDelete());
    EXPECT_FALSE(find(store_->activeLines(u"P1", today), u"NEW")) << "the line made on the device is gone";

    // A pending line keeps its change when its figures change; a clean one becomes a plain update.
    store_->updateLine(now->id, *platform::Decimal::parse(std::string_view("3")), platform::Decimal(int64_t{2}));
    EXPECT_EQ(ZYR_KOLVAPDV_COMM_COND::load(now->id)->getLastOperation(), u"INVALIDAETE_PDV_COMM_COND");
    // The list is read again, since the earlier one predates the endings and the cancellation.
    const auto today_ = store_->activeLines(u"P1", today);
    const auto* clean = find(today_, u"TODAY");
    ASSERT_TRUE(clean);
    store_->updateLine(clean->id, *platform::Decimal::parse(std::string_view("3")), platform::Decimal(int64_t{2}));
    EXPECT_EQ(find(store_->activeLines(u"P1", today), u"TODAY")->pending, CTLine::Pending::updated);
}

TEST_F(CTKolvaStoreTest, TheHeadComesFromTheExtensionWhenTheHeadTableLacksIt) {
    // Without a row in either table there is no head, so the one found below can come only from
    // the extension row.
    EXPECT_FALSE(store_->pdvHead(u"P9"));
    downloaded<kolva::ZYR_KOLVAPDV_HEAD_EXT>([](kolva::ZYR_KOLVAPDV_HEAD_EXT& h) {
        h.setPDV_KEY(u"P9");
        h.setNAME(u"Bar Extendido");
        h.setFRENTE_COD(u"RP");
    });
    const auto head = store_->pdvHead(u"P9");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name, u"Bar Extendido");
    EXPECT_EQ(head->frenteCod, u"RP");
}

}  // namespace
}  // namespace app
