#include "app/activity/KolvaAgendaSource.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <unordered_map>

#include "app/activity/ActivityLooks.h"
#include "app/activity/ActivityRead.h"
#include "app/activity/KolvaPlanning.h"
#include "app/activity/PlannerDrop.h"
#include "app/activity/SourceListFilter.h"
#include "app/activity/WeekEntries.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoActivityControl.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryRows.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Resellers.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/core/Object.h"

namespace app {

namespace {

template <class Entity, class Each>
void forEach(const objectlayer::generated::ObjectListPtr& list, Each each) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->size(); ++i)
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
}

template <class Entity>
WeekActivity weekActivityOf(Entity& e, bool closedTable) {
    WeekActivity a;
    a.id = e.ACTVT_ID();
    a.type = e.ACTVT_TYPE().value_or(u"");
    a.status = e.STATUS().value_or(u"");
    a.category = e.ACTVT_CAT().value_or(u"");
    a.dateIni = e.DATE_INI();
    a.dateFin = e.DATE_FIN();
    a.timeIni = e.TIME_INI();
    a.timeFin = e.TIME_FIN();
    a.pending = e.isPending();
    a.closedTable = closedTable;
    return a;
}


template <class Entity>
ActivityLabelFields labelsOf(Entity& e) {
    return ActivityLabelFields{e.ACTVT_TYPE().value_or(u""), e.BP_NUMBER().value_or(u""), e.BP_ROL().value_or(u""),
                               e.COMPANY_NAME(), e.ACTVT_DESC().value_or(u"")};
}

// What a week's entry takes from an activity.
struct EntryFields {
    WeekActivity activity;
    ActivityLabelFields labels;
    int64_t replayPending = 0;
};

template <class Entity, bool closedTable>
EntryFields entryFieldsOf(Entity& e) {
    return EntryFields{weekActivityOf(e, closedTable), labelsOf(e), e.replayPending()};
}

// The activities of a table (ACTVT_ACTIVE or ACTVT_CLOSED) planned inside [first, last], in the order its finder by
// plan interval gives them: only the columns a week's entry uses, read straight from the cursor, so that a week of
// thousands of visits builds no objects.
// The days and times of a week's rows, each text parsed once: a week's thousands of visits share a few days and
// times of day.
class DayAndTimeTexts {
  public:
    std::optional<platform::Date> date(objectlayer::ZYRResultSetWrapper& row, int32_t n, std::u16string_view name) {
        return parsed(dates_, row.getString(n, name), objectlayer::ZYRDateUtil::getDate_s);
    }
    std::optional<platform::Date> time(objectlayer::ZYRResultSetWrapper& row, int32_t n, std::u16string_view name) {
        return parsed(times_, row.getString(n, name), objectlayer::ZYRTimeUtil::getTime_s);
    }

  private:
    using Parsed = std::unordered_map<std::u16string, std::optional<platform::Date>>;
    template <class Parse>
    static std::optional<platform::Date> parsed(Parsed& known, const std::optional<std::u16string>& text, Parse parse) {
        // As the cursor's own getDate and getTime: no date for an absent or empty text.
        if (!text || text->empty())
            return std::nullopt;
        const auto it = known.find(*text);
        if (it != known.end())
            return it->second;
        return known.emplace(*text, parse(text)).first->second;
    }
    Parsed dates_, times_;
};

template <class Each>
void forEachPlanned(const std::u16string& entity, bool closedTable, platform::Date first, platform::Date last,
                    Each each) {
    auto query = objectlayer::ZYRQuery::getInstance();
    query
        ->select(
            u"a.ACTVT_ID,a.ACTVT_TYPE,a.STATUS,a.ACTVT_CAT,a.DATE_INI,a.DATE_FIN,a.TIME_INI,a.TIME_FIN,a.BP_NUMBER,"
            u"a.BP_ROL,a.COMPANY_NAME,a.ACTVT_DESC,a.pending,a.replayPending")
        ->from(entity, u"a")
        ->where(objectlayer::ZYRAttributeTest::greaterEqual(u"a.DATE_INI", platform::box(first))
                    ->and_(objectlayer::ZYRAttributeTest::lessEqual(u"a.DATE_FIN", platform::box(last))));
    DayAndTimeTexts days;
    objectlayer::forEachQueryRow(
        *kolva::ZYR_KOLVAKOLVADB::instance(), *query, [&](objectlayer::ZYRResultSetWrapper& row) {
            EntryFields f;
            WeekActivity& a = f.activity;
            a.id = row.getNullableString(1, u"ACTVT_ID").value_or(u"");
            a.type = row.getNullableString(2, u"ACTVT_TYPE").value_or(u"");
            a.status = row.getNullableString(3, u"STATUS").value_or(u"");
            a.category = row.getNullableString(4, u"ACTVT_CAT").value_or(u"");
            a.dateIni = days.date(row, 5, u"DATE_INI");
            a.dateFin = days.date(row, 6, u"DATE_FIN");
            a.timeIni = days.time(row, 7, u"TIME_INI");
            a.timeFin = days.time(row, 8, u"TIME_FIN");
            a.closedTable = closedTable;
            f.labels = ActivityLabelFields{a.type, row.getNullableString(9, u"BP_NUMBER").value_or(u""),
                                           row.getNullableString(10, u"BP_ROL").value_or(u""),
                                           row.getNullableString(11, u"COMPANY_NAME").value_or(u""),
                                           row.getNullableString(12, u"ACTVT_DESC").value_or(u"")};
            a.pending = row.getBoolean(13, u"pending");
            f.replayPending = row.getLong(14, u"replayPending");
            each(std::move(f));
        });
}

class KolvaPartners final : public PartnerLookup {
  public:
    std::optional<std::u16string> pointOfSaleName(const std::u16string& bp) const override {
        if (const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bp))
            return h->NAME();
        return std::nullopt;
    }
    std::optional<std::u16string> pointOfSaleFront(const std::u16string& bp) const override {
        if (const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bp))
            return h->FRENTE_COD();
        return std::nullopt;
    }
    std::optional<std::u16string> distributorName(const std::u16string& bp) const override {
        if (const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(bp))
            return r->NAME();
        return std::nullopt;
    }
};

// The unplanned activities (status "E0001") as the list shows them, in the order the finder by status gives them:
// only the columns the rows use, read straight from the cursor, so that tens of thousands of rows build no objects.
// The rows get their activity; the labels, one per row, are what the caption and the colour are made of. `take`:
// only the first rows.
std::vector<ActivityLabelFields> readUnplanned(std::vector<SourceRow>& rows,
                                               int32_t take = objectlayer::ZYRQuery::kNoTake) {
    auto query = objectlayer::ZYRQuery::getInstance();
    query
        ->select(
            u"a.ACTVT_ID,a.ACTVT_TYPE,a.STATUS,a.DATE_INI,a.DATE_FIN,a.TIME_INI,a.TIME_FIN,a.DATE_MAX_INI,"
            u"a.DATE_MAX_FIN,a.BP_NUMBER,a.BP_ROL,a.COMPANY_NAME,a.ACTVT_DESC")
        ->from(u"ACTVT_ACTIVE", u"a")
        ->where(objectlayer::ZYRAttributeTest::equal(u"a.STATUS", platform::box(std::u16string(status::kNotPlanned))));
    query->setTake(take);
    std::vector<ActivityLabelFields> labels;
    objectlayer::forEachQueryRow(
        *kolva::ZYR_KOLVAKOLVADB::instance(), *query, [&](objectlayer::ZYRResultSetWrapper& row) {
            SourceRow r;
            PlannedActivity& a = r.activity;
            a.id = row.getNullableString(1, u"ACTVT_ID").value_or(u"");
            a.type = row.getNullableString(2, u"ACTVT_TYPE").value_or(u"");
            a.status = row.getNullableString(3, u"STATUS").value_or(u"");
            a.dateIni = row.getDate(4, u"DATE_INI");
            a.dateFin = row.getDate(5, u"DATE_FIN");
            a.timeIni = row.getTime(6, u"TIME_INI");
            a.timeFin = row.getTime(7, u"TIME_FIN");
            a.dateMaxIni = row.getDate(8, u"DATE_MAX_INI");
            a.dateMaxFin = row.getDate(9, u"DATE_MAX_FIN");
            labels.push_back(ActivityLabelFields{a.type, row.getNullableString(10, u"BP_NUMBER").value_or(u""),
                                                 row.getNullableString(11, u"BP_ROL").value_or(u""),
                                                 row.getNullableString(12, u"COMPANY_NAME").value_or(u""),
                                                 row.getNullableString(13, u"ACTVT_DESC").value_or(u"")});
            rows.push_back(std::move(r));
        });
    return labels;
}

// The rows of a partner table (an entity keyed by `key`) whose keys are among `keys`, with the key in column 1 and
// `columns` after it, the table read once for all of them: a few keys are bound as a list, for many the table is
// read whole and its other rows passed over (tens of thousands of lookups by key would each prepare a statement).
// `everyRow`: a table read whole hands over its other rows as well. Returns whether the table was read whole.
template <class Each>
bool forEachPartnerRow(const std::u16string& entity, const std::u16string& key, const std::u16string& columns,
                       const std::set<std::u16string>& keys, Each each, bool everyRow = false) {
    if (keys.empty())
        return false;
    std::u16string items = u"p." + key;
    for (size_t from = 0; from <= columns.size();) {
        const size_t comma = std::min(columns.find(u',', from), columns.size());
        items += u",p." + columns.substr(from, comma - from);
        from = comma + 1;
    }
    auto query = objectlayer::ZYRQuery::getInstance();
    query->select(items)->from(entity, u"p");
    constexpr size_t kWholeTableFrom = 64;
    if (keys.size() < kWholeTableFrom) {
        auto list = objectlayer::ZYRObjectList::getInstance();
        for (const auto& k : keys)
            list->addObject(platform::box(k));
        query->where(objectlayer::ZYRAttributeTest::in(u"p." + key, list));
    }
    const bool whole = keys.size() >= kWholeTableFrom;
    objectlayer::forEachQueryRow(*kolva::ZYR_KOLVAKOLVADB::instance(), *query,
                                 [&](objectlayer::ZYRResultSetWrapper& row) {
                                     const std::u16string k = row.getNullableString(1, key).value_or(u"");
                                     if ((whole && everyRow) || keys.count(k))
                                         each(k, row);
                                 });
    return whole;
}

// The numbers of the points of sale and of the distributors that a list of activities is planned at.
std::pair<std::set<std::u16string>, std::set<std::u16string>> partnerNumbers(
    const std::vector<ActivityLabelFields>& labels) {
    std::pair<std::set<std::u16string>, std::set<std::u16string>> numbers;
    for (const auto& l : labels)
        if (l.bpRole == kRolePointOfSale)
            numbers.first.insert(l.bpNumber);
        else if (l.bpRole == kRoleDistributor)
            numbers.second.insert(l.bpNumber);
    return numbers;
}

// The partners of a list of activities, each table read once for all of them (forEachPartnerRow). The types' texts
// are looked up as they are asked for (a handful of types).
class ListedPartners final : public PartnerLookup {
  public:
    explicit ListedPartners(const std::vector<ActivityLabelFields>& labels) {
        const auto [pointsOfSale, distributors] = partnerNumbers(labels);
        // Of two rows of a number the first counts, as the lookup by key finds it.
        forEachPartnerRow(u"PDV_HEAD", u"PDV_KEY", u"NAME,FRENTE_COD", pointsOfSale,
                          [&](const std::u16string& key, objectlayer::ZYRResultSetWrapper& row) {
                              heads_.try_emplace(key, Head{row.getNullableString(2, u"NAME"),
                                                           row.getNullableString(3, u"FRENTE_COD")});
                          });
        forEachPartnerRow(u"RESELLER", u"RESLLER_NUM", u"NAME", distributors,
                          [&](const std::u16string& key, objectlayer::ZYRResultSetWrapper& row) {
                              distributors_.try_emplace(key, row.getNullableString(2, u"NAME"));
                          });
    }
    std::optional<std::u16string> pointOfSaleName(const std::u16string& bp) const override {
        const auto it = heads_.find(bp);
        return it == heads_.end() ? std::nullopt : it->second.name;
    }
    std::optional<std::u16string> pointOfSaleFront(const std::u16string& bp) const override {
        const auto it = heads_.find(bp);
        return it == heads_.end() ? std::nullopt : it->second.front;
    }
    std::optional<std::u16string> distributorName(const std::u16string& bp) const override {
        const auto it = distributors_.find(bp);
        return it == distributors_.end() ? std::nullopt : it->second;
    }
    std::optional<std::u16string> typeText(const std::u16string& type) const {
        const auto [it, added] = types_.try_emplace(type);
        if (added)
            if (const auto t = kolva::ZYR_KOLVAACTVT_TYPE_CUST::findByPrimaryKey(type))
                it->second = t->ACTVT_TY_DESC();
        return it->second;
    }

  private:
    struct Head {
        std::optional<std::u16string> name, front;
    };
    std::unordered_map<std::u16string, Head> heads_;
    std::unordered_map<std::u16string, std::optional<std::u16string>> distributors_;
    mutable std::map<std::u16string, std::optional<std::u16string>> types_;
};

// The partners of the weeks of one opening of the agenda, kept from week to week: a turned week of thousands of
// visits reads only the partners the weeks before did not (none once a table was read whole). Read as
// ListedPartners reads them; the lookups may run beside another week's reading.
class KeptPartners final : public PartnerLookup {
  public:
    // Reads what the labels' partners need that is not kept yet.
    void add(const std::vector<ActivityLabelFields>& labels) {
        const auto [pointsOfSale, distributors] = partnerNumbers(labels);
        const std::lock_guard lock(mutex_);
        complete(heads_, u"PDV_HEAD", u"PDV_KEY", u"NAME,FRENTE_COD", pointsOfSale,
                 [](objectlayer::ZYRResultSetWrapper& row) {
                     return Head{row.getNullableString(2, u"NAME"), row.getNullableString(3, u"FRENTE_COD")};
                 });
        complete(distributors_, u"RESELLER", u"RESLLER_NUM", u"NAME", distributors,
                 [](objectlayer::ZYRResultSetWrapper& row) { return row.getNullableString(2, u"NAME"); });
    }
    std::optional<std::u16string> pointOfSaleName(const std::u16string& bp) const override {
        const std::lock_guard lock(mutex_);
        const auto it = heads_.rows.find(bp);
        return it == heads_.rows.end() ? std::nullopt : it->second.name;
    }
    std::optional<std::u16string> pointOfSaleFront(const std::u16string& bp) const override {
        const std::lock_guard lock(mutex_);
        const auto it = heads_.rows.find(bp);
        return it == heads_.rows.end() ? std::nullopt : it->second.front;
    }
    std::optional<std::u16string> distributorName(const std::u16string& bp) const override {
        const std::lock_guard lock(mutex_);
        const auto it = distributors_.rows.find(bp);
        return it == distributors_.rows.end() ? std::nullopt : it->second;
    }

  private:
    struct Head {
        std::optional<std::u16string> name, front;
    };
    template <class Value>
    struct Kept {
        std::unordered_map<std::u16string, Value> rows;
        std::set<std::u16string> asked;  // read by key, found or not
        bool whole = false;              // every row of the table is kept
    };
    template <class Value, class Make>
    static void complete(Kept<Value>& kept, const std::u16string& entity, const std::u16string& key,
                         const std::u16string& columns, const std::set<std::u16string>& wanted, Make make) {
        if (kept.whole)
            return;
        std::set<std::u16string> missing;
        for (const auto& k : wanted)
            if (!kept.asked.count(k))
                missing.insert(k);
        // Of two rows of a number the first counts, as the lookup by key finds it.
        const auto keep = [&](const std::u16string& k, objectlayer::ZYRResultSetWrapper& row) {
            kept.rows.try_emplace(k, make(row));
        };
        const bool whole = forEachPartnerRow(entity, key, columns, missing, keep, true);
        if (whole) {
            kept.whole = true;
            kept.asked.clear();
        } else {
            kept.asked.insert(missing.begin(), missing.end());
        }
    }

    mutable std::mutex mutex_;
    Kept<Head> heads_;
    Kept<std::optional<std::u16string>> distributors_;
};

// What the filters' criteria read of the partners of a list of activities: the city and postal code of the points
// of sale's heads and of the other partners' distributors, and the points of sale's contact names; each table read
// once for all of them (forEachPartnerRow).
class PartnerPlaces {
  public:
    struct Place {
        std::optional<std::u16string> city, postalCode;
    };
    struct Contact {
        std::optional<std::u16string> gcFirstName, gcLastName;
    };
    explicit PartnerPlaces(const std::vector<ActivityLabelFields>& labels) {
        std::set<std::u16string> pointsOfSale, others;
        for (const auto& l : labels)
            (l.bpRole == kRolePointOfSale ? pointsOfSale : others).insert(l.bpNumber);
        // Of two rows of a number the first counts, as the lookup by key finds it.
        forEachPartnerRow(u"PDV_HEAD", u"PDV_KEY", u"CITY,POSTAL_CODE", pointsOfSale,
                          [&](const std::u16string& key, objectlayer::ZYRResultSetWrapper& row) {
                              heads_.try_emplace(key, Place{row.getNullableString(2, u"CITY"),
                                                            row.getNullableString(3, u"POSTAL_CODE")});
                          });
        forEachPartnerRow(u"PDV", u"PDV_KEY", u"GC_FNAME,GC_LNAME", pointsOfSale,
                          [&](const std::u16string& key, objectlayer::ZYRResultSetWrapper& row) {
                              contacts_.try_emplace(key, Contact{row.getNullableString(2, u"GC_FNAME"),
                                                                 row.getNullableString(3, u"GC_LNAME")});
                          });
        forEachPartnerRow(u"RESELLER", u"RESLLER_NUM", u"CITY,POSTAL_CODE", others,
                          [&](const std::u16string& key, objectlayer::ZYRResultSetWrapper& row) {
                              resellers_.try_emplace(key, Place{row.getNullableString(2, u"CITY"),
                                                                row.getNullableString(3, u"POSTAL_CODE")});
                          });
    }
    // Nothing for a partner that is not on the device.
    const Place* head(const std::u16string& bp) const { return find(heads_, bp); }
    const Contact* pointOfSale(const std::u16string& bp) const { return find(contacts_, bp); }
    const Place* reseller(const std::u16string& bp) const { return find(resellers_, bp); }

  private:
    template <class Value>
    static const Value* find(const std::unordered_map<std::u16string, Value>& map, const std::u16string& bp) {
        const auto it = map.find(bp);
        return it == map.end() ? nullptr : &it->second;
    }
    std::unordered_map<std::u16string, Place> heads_, resellers_;
    std::unordered_map<std::u16string, Contact> contacts_;
};

class KolvaAgendaSource final : public AgendaWeekSource {
    template <class Entity>
    static PopoverActivity popoverOf(Entity& e, bool closed) {
        PopoverActivity p;
        p.id = e.ACTVT_ID();
        p.type = e.ACTVT_TYPE().value_or(u"");
        p.category = e.ACTVT_CAT().value_or(u"");
        p.bpNumber = e.BP_NUMBER().value_or(u"");
        p.bpRole = e.BP_ROL().value_or(u"");
        const KolvaPartners partners;
        p.bpName = ActivityLooks::captionFor(labelsOf(e), partners);
        if (const auto t = kolva::ZYR_KOLVAACTVT_TYPE_CUST::findByPrimaryKey(p.type))
            p.typeText = t->ACTVT_TY_DESC();
        p.closed = closed;
        p.hasPartnerDetail = XoActivityControl::tieneDetalleBP(e.ACTVT_TYPE());
        p.hasOnlineDetail = XoActivityControl::tieneDetalleOnline(e.ACTVT_TYPE());
        if (!closed) {
            if (const auto facts = activityStore().find(p.id))
                p.mayModify = XoActivityControl::puedeModificarActividad(*facts);
            p.created = e.getLastOperation() == u"CREATE_ACTVT";
        }
        if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(p.bpNumber))
            p.partnerDeleted = head->isDeletedOrPendingDelete();
        else if (p.bpRole == kRolePointOfSale)
            // A point of sale merged into another loses its head at once, while its own row and its visits stay
            // until the back end moves them: opened, it would be a point of sale without name, code or front.
            p.partnerDeleted = kolva::ZYR_KOLVAPDV::findByPrimaryKey(p.bpNumber) != nullptr;
        p.dateIni = e.DATE_INI();
        p.dateFin = e.DATE_FIN();
        p.timeIni = e.TIME_INI();
        p.timeFin = e.TIME_FIN();
        return p;
    }

  public:
    Week week(platform::Date first, platform::Date last) override {
        Week w;
        w.diasAcompa.assign(5, u"");
        read(first, last, w);  // a package that cannot be read raises: the agenda says so
        return w;
    }

    std::vector<SourceRow> unplanned() override {
        std::vector<ActivityLabelFields> labels;
        return listedRows(labels);
    }

    void forgetKept() override {
        const std::lock_guard lock(keptMutex_);
        kept_ = std::make_shared<KeptPartners>();
    }

    std::vector<SourceRow> firstUnplanned(std::size_t count) override {
        std::vector<ActivityLabelFields> labels;
        return listedRows(labels, static_cast<int32_t>(std::min<std::size_t>(count, INT32_MAX)));
    }

    void plan(const std::u16string& id, platform::Date start, platform::Date end, PlanningDone done) override {
        recordPlanningInBackground(id, start, end, std::move(done));
    }
    void unplan(const std::u16string& id, PlanningDone done) override {
        recordUnplanningInBackground(id, std::move(done));
    }
    std::optional<PopoverActivity> popoverActivity(const std::u16string& id) override {
        if (const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id))
            return popoverOf(*a, false);
        if (const auto c = kolva::ZYR_KOLVAACTVT_CLOSED::findByPrimaryKey(id))
            return popoverOf(*c, true);
        return std::nullopt;
    }

    std::vector<SourceRow> search(const SourceCriteria& criteria, platform::Date now, platform::Date first,
                                  platform::Date last) override {
        std::vector<ActivityLabelFields> labels;
        std::vector<SourceRow> rows = listedRows(labels);
        const auto idsOf = [](const objectlayer::generated::ObjectListPtr& list) {
            std::vector<std::u16string> ids;
            forEach<kolva::ZYR_KOLVAACTVT_ACTIVE>(list, [&](kolva::ZYR_KOLVAACTVT_ACTIVE& e) {
                ids.push_back(e.ACTVT_ID());
            });
            return ids;
        };
        const std::u16string notPlanned(status::kNotPlanned);
        const SourceListFilter filter(
            AppContext::current().zone(),
            [&](const std::u16string& text) {
                return idsOf(kolva::ZYR_KOLVAACTVT_ACTIVE::findByResellerName(text, notPlanned));
            },
            [&](const std::u16string& text) {
                return idsOf(kolva::ZYR_KOLVAACTVT_ACTIVE::findByPdvName(text, notPlanned));
            });
        const PartnerPlaces places(labels);
        std::vector<SourceCandidate> candidates;
        std::map<std::u16string, size_t> rowOf;
        for (size_t i = 0; i < rows.size(); ++i) {
            const SourceRow& r = rows[i];
            rowOf.emplace(r.activity.id, i);
            SourceCandidate c;
            c.id = r.activity.id;
            c.bpName = r.caption;
            c.dateMaxIni = r.activity.dateMaxIni;
            c.dateMaxFin = r.activity.dateMaxFin;
            c.pointOfSale = labels[i].bpRole == kRolePointOfSale;
            if (c.pointOfSale) {
                if (const auto* head = places.head(r.bpNumber)) {
                    c.city = head->city;
                    c.postalCode = head->postalCode;
                }
                if (const auto* pdv = places.pointOfSale(r.bpNumber)) {
                    c.gcFirstName = pdv->gcFirstName;
                    c.gcLastName = pdv->gcLastName;
                }
            } else if (const auto* reseller = places.reseller(r.bpNumber)) {
                c.city = reseller->city;
                c.postalCode = reseller->postalCode;
            }
            candidates.push_back(std::move(c));
        }
        std::vector<SourceRow> found;
        for (const auto& c : filter.apply(criteria, candidates, now, first, last))
            if (const auto at = rowOf.find(c.id); at != rowOf.end())
                found.push_back(rows[at->second]);
        return found;
    }

    bool partnerOnDevice(const std::u16string& bp, bool pointOfSale) override {
        return pointOfSale ? kolva::ZYR_KOLVAPDV::findByPrimaryKey(bp) != nullptr
                           : kolva::ZYR_KOLVARESELLER::findByPrimaryKey(bp) != nullptr;
    }

    std::optional<std::u16string> pointOfSaleName(const std::u16string& bp) override {
        try {
            return KolvaPartners().pointOfSaleName(bp);
        } catch (const objectlayer::ZYRBaseException&) {
            return std::nullopt;
        }
    }

    std::optional<PartnerAddress> partnerAddress(const std::u16string& bp) override {
        if (const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bp)) {
            std::vector<PdvAddressRow> addresses;
            forEach<kolva::ZYR_KOLVAPDV_ADDRESS>(kolva::ZYR_KOLVAPDV_ADDRESS::findByBP_NUMBER(bp),
                                                 [&](kolva::ZYR_KOLVAPDV_ADDRESS& a) {
                                                     addresses.push_back({a.STANDARDADDRESS(), a.STREET_TYPE(),
                                                                          a.STREET(), a.NUMBER()});
                                                 });
            return PartnerAddress{h->NAME().value_or(u""),          h->PDV_KEY(),
                                  h->HORECA_TXT(),                 XoPopOverPendientes::streetText(addresses, h->STREET()),
                                  h->CITY().value_or(u""),         h->POSTAL_CODE().value_or(u"")};
        }
        if (const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(bp))
            return PartnerAddress{r->NAME().value_or(u""), bp, u"", u"", r->CITY().value_or(u""),
                                  r->POSTAL_CODE().value_or(u"")};
        return std::nullopt;
    }

    std::map<std::u16string, int64_t> replayPending(const std::vector<std::u16string>& ids) override {
        std::map<std::u16string, int64_t> counters;
        for (const auto& id : ids)
            if (const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id))
                counters[id] = a->replayPending();
        return counters;
    }

  private:
    std::shared_ptr<KeptPartners> keptPartners() {
        const std::lock_guard lock(keptMutex_);
        return kept_;
    }
    std::mutex keptMutex_;
    std::shared_ptr<KeptPartners> kept_ = std::make_shared<KeptPartners>();  // guarded by keptMutex_

    // The list's rows with the labels they were made of, one per row; throws what the package throws.
    static std::vector<SourceRow> listedRows(std::vector<ActivityLabelFields>& labels,
                                             int32_t take = objectlayer::ZYRQuery::kNoTake) {
        const SourceListFilter texts(AppContext::current().zone(), nullptr, nullptr);
        std::vector<SourceRow> rows;
        labels = readUnplanned(rows, take);
        const ListedPartners partners(labels);
        for (size_t i = 0; i < rows.size(); ++i) {
            SourceRow& r = rows[i];
            const ActivityLabelFields& label = labels[i];
            r.caption = ActivityLooks::captionFor(label, partners);
            r.bpNumber = label.bpNumber;
            r.colour = ActivityLooks::colourFor(label, partners, ColourKind::editable);
            SourceCandidate c;
            c.id = r.activity.id;
            c.bpName = r.caption;
            c.description = label.description;
            c.typeText = partners.typeText(label.type);
            c.dateMaxIni = r.activity.dateMaxIni;
            c.dateMaxFin = r.activity.dateMaxFin;
            r.texts = texts.rowTexts(c);
        }
        return rows;
    }
    void read(platform::Date first, platform::Date last, Week& w) {
        const PlannerGeometry geometry(AppContext::current().zone());
        std::vector<WeekActivity> open, closed;
        std::map<std::u16string, ActivityLabelFields> labels;
        std::set<std::u16string> awaitingServer;
        forEachPlanned(u"ACTVT_ACTIVE", false, first, last, [&](EntryFields fields) {
            if (fields.replayPending != 0)
                awaitingServer.insert(fields.activity.id);
            labels.emplace(fields.activity.id, std::move(fields.labels));
            open.push_back(std::move(fields.activity));
        });
        forEachPlanned(u"ACTVT_CLOSED", true, first, last, [&](EntryFields fields) {
            labels.emplace(fields.activity.id, std::move(fields.labels));
            closed.push_back(std::move(fields.activity));
        });
        std::map<std::u16string, int64_t> minutesByType;
        forEach<kolva::ZYR_KOLVAACTVT_PROCDUR_CUST>(kolva::ZYR_KOLVAACTVT_PROCDUR_CUST::findAll(),
                                                    [&](kolva::ZYR_KOLVAACTVT_PROCDUR_CUST& p) {
                                                        minutesByType.emplace(p.PROCESS_TYPE(), p.DURATION().toInt64());
                                                    });
        WeekEntryList list = buildWeekEntries(open, closed, geometry);
        w.diasAcompa = list.diasAcompa;
        std::vector<GridActivity> grid;
        for (const auto& e : list.entries)
            grid.push_back(e.activity);
        const WidthLookup records(geometry.layout(grid));
        // The partners of all the week's blocks, each table read once and kept for the next weeks (a week may hold
        // thousands of blocks).
        std::vector<ActivityLabelFields> shown;
        shown.reserve(list.entries.size());
        for (const auto& e : list.entries)
            if (const auto it = labels.find(e.activity.id); it != labels.end())
                shown.push_back(it->second);
        const std::shared_ptr<KeptPartners> kept = keptPartners();
        kept->add(shown);
        const KeptPartners& partners = *kept;
        for (const auto& e : list.entries) {
            const WeekActivity& a = e.activity;
            // Entries of other statuses count in the layout but have no block.
            if (!(a.status == status::kPlanned || a.status == status::kClosed || a.id.empty()))
                continue;
            const auto frame = geometry.blockFrame(a, records, minutesByType);
            if (!frame)
                continue;
            const bool editable = !a.closedTable && a.status != status::kClosed;
            const auto& label = labels[a.id];
            w.blocks.push_back(AgendaBlock{
                a.id, ActivityLooks::captionFor(label, partners), *frame,
                ActivityLooks::colourFor(label, partners, editable ? ColourKind::editable : ColourKind::readOnly),
                editable, awaitingServer.count(a.id) > 0});
        }
        w.activities = std::move(grid);
        w.minutesByType = std::move(minutesByType);
    }
};

}  // namespace

std::shared_ptr<AgendaWeekSource> makeKolvaAgendaSource() {
    return std::make_shared<KolvaAgendaSource>();
}

}  // namespace app
