// The activity creation's view of the KOLVA package: activity types, points of sale by sales front, distributors,
// the open activities of a partner, the objectives and the procedure durations.
#include <memory>

#include "app/activity/CreationRules.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/Resellers.h"
#include "platform/core/Object.h"

namespace app {

namespace {

// Calls each, in list order, for the rows that cast to Entity. A null list gives no calls, and a
// null row or one of another class is skipped, so callers may end up with fewer entries than
// list->size(). The reference passed on is held only for that iteration, so callbacks copy out
// what they keep.
template <class Entity, class Each>
void forEachCreationRow(const objectlayer::generated::ObjectListPtr& list, Each each) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->size(); ++i)
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
}

// Shared by both type lookups so that their rows are mapped alike; list order and duplicates are
// kept.
std::vector<CreationType> typesOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<CreationType> out;
    forEachCreationRow<kolva::ZYR_KOLVAACTVT_TYPE_CUST>(
        list, [&](kolva::ZYR_KOLVAACTVT_TYPE_CUST& t) { out.push_back({t.ACTVT_TYPE(), t.ACTVT_TY_DESC()}); });
    return out;
}

// A deleted point of sale is still converted, with its flag set, so callers have to check that
// flag themselves.
CreationPartner partnerOf(kolva::ZYR_KOLVAPDV_HEAD& h) {
    return {h.PDV_KEY(), h.NAME(), h.FRENTE_COD(), h.isDeleted()};
}

// Resellers get no front and are always reported as not deleted.
CreationPartner partnerOf(kolva::ZYR_KOLVARESELLER& r) {
    return {r.RESLLER_NUM(), r.NAME(), std::nullopt, false};
}

// Holds no state of its own: each call asks the package again and returns plain values, so no
// entity leaves this class.
class KolvaCreationCatalog final : public CreationCatalog {
  public:
    std::vector<CreationType> typesLike(const std::u16string& pattern) override {
        return typesOf(kolva::ZYR_KOLVAACTVT_TYPE_CUST::findByPrefACTVT_TYPE(pattern));
    }
    std::vector<CreationType> typesForGaZolt() override {
        return typesOf(kolva::ZYR_KOLVAACTVT_TYPE_CUST::findActvtTypeForGA_ZOLT());
    }
    std::vector<CreationPartner> pointsOfSaleOfFront(const std::u16string& front) override {
        objectlayer::generated::ObjectListPtr list;
        // An empty front means no restriction, not a search for rows whose front is blank.
        if (front.empty()) {
            list = kolva::ZYR_KOLVAPDV_HEAD::findAll();
        } else {
            auto query = objectlayer::ZYRQuery::getInstance();
            query->setTestCriteria(objectlayer::ZYRAttributeTest::match(u"FRENTE_COD", platform::box(front)));
            list = kolva::ZYR_KOLVAPDV_HEAD::findWithQuery(query);
        }
        std::vector<CreationPartner> out;
        forEachCreationRow<kolva::ZYR_KOLVAPDV_HEAD>(list, [&](kolva::ZYR_KOLVAPDV_HEAD& h) { out.push_back(partnerOf(h)); });
        return out;
    }
    std::vector<CreationPartner> distributors() override {
        std::vector<CreationPartner> out;
        forEachCreationRow<kolva::ZYR_KOLVARESELLER>(kolva::ZYR_KOLVARESELLER::findAll(),
                                          [&](kolva::ZYR_KOLVARESELLER& r) { out.push_back(partnerOf(r)); });
        return out;
    }
    // An unknown key gives nullopt, while a deleted point of sale is still returned with its flag
    // set.
    std::optional<CreationPartner> pointOfSale(const std::u16string& key) override {
        const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key);
        return h ? std::optional(partnerOf(*h)) : std::nullopt;
    }
    std::optional<CreationPartner> distributor(const std::u16string& key) override {
        const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key);
        return r ? std::optional(partnerOf(*r)) : std::nullopt;
    }
    // Gives one entry per open activity, without merging equal statuses. A missing status becomes
    // an empty string, so rows with statuses A, none and A give three entries: A, empty, A.
    std::vector<std::u16string> openActivityStatuses(const std::u16string& bpNumber) override {
        std::vector<std::u16string> out;
        forEachCreationRow<kolva::ZYR_KOLVAACTVT_ACTIVE>(
            kolva::ZYR_KOLVAACTVT_ACTIVE::findByBuinessPartner(bpNumber),
            [&](kolva::ZYR_KOLVAACTVT_ACTIVE& a) { out.push_back(a.STATUS().value_or(u"")); });
        return out;
    }
    std::vector<CreationObjective> objectives(const std::u16string& type) override {
        std::vector<CreationObjective> out;
        forEachCreationRow<kolva::ZYR_KOLVAACTVT_OBJECTIVE_CUST>(
            kolva::ZYR_KOLVAACTVT_OBJECTIVE_CUST::findByACTVT_TYPE(type), [&](kolva::ZYR_KOLVAACTVT_OBJECTIVE_CUST& o) {
                // The values are matched by position, so their order must follow the members of
                // CreationObjective.
                out.push_back({o.ACTVT_TYPE(), o.OBJECTIVE_CODE(), o.CODEGRUPPE(), o.OBJECTIVE_DESC(), o.GRUPPE_DESC()});
            });
        return out;
    }
    // nullopt means the type has no procedure row, which differs from a row whose duration is 0.
    std::optional<int64_t> duration(const std::u16string& type) override {
        const auto p = kolva::ZYR_KOLVAACTVT_PROCDUR_CUST::findByPrimaryKey(type);
        return p ? std::optional<int64_t>(p->DURATION().toInt64()) : std::nullopt;
    }
};

}  // namespace

// The catalog is built on the first call and shared by all callers, who must not delete it.
CreationCatalog& kolvaCreationCatalog() {
    static KolvaCreationCatalog catalog;
    return catalog;
}

}  // namespace app
