// The point-of-sale list's read of the head rows over a real KOLVA database: the columns it shows, the full mark
// and the manager of a point of sale whose full row is on the device, and a head's pending change in place of the
// row it changes; each row as the object layer's own read of that head gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "PendingFixture.h"
#include "app/pdv/PdvStore.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"

namespace app::testing {
namespace {

using namespace kolva;

auto fields(const PdvRow& r) {
    return std::tie(r.key, r.name, r.city, r.postalCode, r.street, r.frenteCod, r.horecaCod, r.clasificCod, r.deleted,
                    r.full, r.managerFirstName, r.managerLastName);
}

class PdvStorePackageTest : public PendingFixture {
  protected:
    std::shared_ptr<ZYR_KOLVAPDV_HEAD> head(const char16_t* key, const char16_t* name, const char16_t* front) {
        return downloaded<ZYR_KOLVAPDV_HEAD>([&](ZYR_KOLVAPDV_HEAD& h) {
            h.setPDV_KEY(key);
            h.setNAME(std::u16string(name));
            h.setCITY(std::u16string(u"Sevilla"));
            h.setPOSTAL_CODE(std::u16string(u"41001"));
            h.setSTREET(u"Calle Feria 3");
            h.setFRENTE_COD(std::u16string(front));
            h.setHORECA_COD(std::u16string(u"03"));
            h.setCLASIFIC_COD(std::u16string(u"BO"));
        });
    }
    std::shared_ptr<PdvStore> store_ = makeKolvaPdvStore();
};

TEST_F(PdvStorePackageTest, HeadsCarryTheShownColumnsTheManagerAndPendingChanges) {
    head(u"0000100001", u"Bar Sol", u"FA");
    downloaded<ZYR_KOLVAPDV>([](ZYR_KOLVAPDV& p) {
        p.setPDV_KEY(u"0000100001");
        p.setGC_FNAME(std::u16string(u"Ana"));
        p.setGC_LNAME(std::u16string(u"Ruiz"));
    });
    const auto moved = head(u"0000100002", u"Café Luna", u"FC");
    change<ZYR_KOLVAPDV_HEAD>(moved, [](ZYR_KOLVAPDV_HEAD& h) { h.setFRENTE_COD(std::u16string(u"RF")); });
    downloaded<ZYR_KOLVAPDV_HEAD>([](ZYR_KOLVAPDV_HEAD& h) {
        h.setPDV_KEY(u"0000100003");
        h.setSTREET(u"");
    });

    auto heads = store_->heads();
    // In the order of the database's rows, as the entity's own read of every head gives them (the list keeps that
    // order among equal names).
    std::vector<std::u16string> order, entityOrder;
    for (const auto& r : heads)
        order.push_back(r.key);
    const auto all = ZYR_KOLVAPDV_HEAD::findAll();
    for (int32_t i = 0; all && i < all->size(); ++i)
        entityOrder.push_back(std::dynamic_pointer_cast<ZYR_KOLVAPDV_HEAD>(all->getObject(i))->PDV_KEY());
    EXPECT_EQ(order, entityOrder);
    std::sort(heads.begin(), heads.end(), [](const PdvRow& a, const PdvRow& b) { return a.key < b.key; });
    ASSERT_EQ(heads.size(), 3u) << "the pending change stands in for the row it changes";

    const auto row = [](const char16_t* key, const char16_t* name, const char16_t* front) {
        PdvRow r;
        r.key = key;
        r.name = name;
        r.city = u"Sevilla";
        r.postalCode = u"41001";
        r.street = u"Calle Feria 3";
        r.frenteCod = front;
        r.horecaCod = u"03";
        r.clasificCod = u"BO";
        return r;
    };
    PdvRow sol = row(u"0000100001", u"Bar Sol", u"FA");
    sol.full = true;
    sol.managerFirstName = u"Ana";
    sol.managerLastName = u"Ruiz";
    const PdvRow luna = row(u"0000100002", u"Café Luna", u"RF");
    PdvRow bare;
    bare.key = u"0000100003";
    EXPECT_EQ(fields(heads[0]), fields(sol));
    EXPECT_EQ(fields(heads[1]), fields(luna));
    EXPECT_EQ(fields(heads[2]), fields(bare)) << "absent texts are empty";
    for (const auto& row : heads) {
        const auto one = store_->head(row.key);
        ASSERT_TRUE(one) << platform::u8(row.key);
        EXPECT_EQ(fields(row), fields(*one)) << platform::u8(row.key);
    }
}

TEST_F(PdvStorePackageTest, NoHeadsNoRows) {
    EXPECT_TRUE(store_->heads().empty());
}

}  // namespace
}  // namespace app::testing
