/*
 * Narrows a list of candidates to those that meet the criteria, and builds the texts shown for one
 * candidate. The search works on its own copy, which each criterion that is set shrinks in turn.
 * City, postal code, contact and date tests read the candidate itself, while the two name tests
 * first ask an injected query for ids and then match those against the copy. Row texts are
 * independent of the search and share one formatter and a cache of day texts.
 */
#include "app/activity/SourceListFilter.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/text/TextOps.h"
#include "platform/time/DateFormatter.h"

namespace app {

using platform::Date;

// A text that is present but empty still counts as set.
bool SourceCriteria::anySet() const {
    return localidad || cp || distrib || nomPdv || nomGC || appGC || fecha != SourceDateFilter::none;
}

namespace {

bool containsIgnoringCase(const std::optional<std::u16string>& field, const std::u16string& text) {
    // A missing field fails even an empty search text, which any present field would match.
    if (!field)
        return false;
    return platform::toLower(*field).find(platform::toLower(text)) != std::u16string::npos;
}

}  // namespace

SourceListFilter::SourceListFilter(const platform::TimeZone& zone, NameQuery distributorQuery,
                                   NameQuery pointOfSaleQuery)
    : zone_(zone),
      dayFormatter_(platform::DateFormatter::create(std::string_view("dd/MM/yyyy"), zone)),
      distributorQuery_(std::move(distributorQuery)),
      pointOfSaleQuery_(std::move(pointOfSaleQuery)) {}

const std::u16string& SourceListFilter::dayText(Date day) const {
    // The key is the exact instant, so two times on one day take two entries with the same text.
    // The returned reference survives later insertions, because a rehash of an unordered_map does
    // not move its elements; rowTexts relies on this when it joins two days. The formatter must
    // exist before this is called.
    const auto [it, added] = dayTexts_.try_emplace(day.timeIntervalSinceReferenceDate());
    if (added)
        it->second = dayFormatter_->format(day);
    return it->second;
}

SourceRowTexts SourceListFilter::rowTexts(const SourceCandidate& c) const {
    SourceRowTexts t;
    // A name that is present wins even when it is empty; the description is consulted only when
    // there is no name.
    if (c.bpName)
        t.title = *c.bpName;
    else if (!c.description.empty())
        t.title = c.description;
    else
        t.title = u"Sin descripción";
    t.type = c.typeText.value_or(u"");
    t.reseller = c.resellerName;
    // A range needs both ends. With either one missing, or without a formatter, the text stays
    // empty and the fallback below fills it.
    if (c.dateMaxIni && c.dateMaxFin) {
        if (dayFormatter_)
            t.dates = dayText(*c.dateMaxIni) + u" - " + dayText(*c.dateMaxFin);
    }
    if (t.dates.empty())
        t.dates = u"Creación Manual";
    return t;
}

std::vector<SourceCandidate> SourceListFilter::apply(const SourceCriteria& k, const std::vector<SourceCandidate>& all,
                                                     Date now, Date weekFirst, Date weekLast) const {
    std::vector<SourceCandidate> list = all;
    // Survivors keep their relative order, since remove_if is stable. The list is captured by
    // reference, so this still works on the current contents after a name query has replaced them.
    const auto keep = [&list](auto pred) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](const SourceCandidate& c) { return !pred(c); }),
                   list.end());
    };
    // When a name query is the first criterion, its order leads. Both sides may hold tens of thousands of ids: they
    // meet through hashed sets, not a search of one for each of the other.
    const auto byQuery = [&](const std::vector<std::u16string>& ids, bool first) {
        // Once another criterion has run, the ids only filter: the list keeps its order, and
        // candidates sharing an id all stay.
        if (!first) {
            const std::unordered_set<std::u16string> wanted(ids.begin(), ids.end());
            keep([&](const SourceCandidate& c) { return wanted.count(c.id) > 0; });
            return;
        }
        std::unordered_map<std::u16string, size_t> at;  // each id's first candidate
        for (size_t i = 0; i < list.size(); ++i)
            at.try_emplace(list[i].id, i);
        // Guards against an id that the query returns twice. With candidates A, B, A and ids B, C,
        // A, B the result is B and then the first A; C has no candidate and is skipped.
        std::unordered_set<std::u16string> taken;
        std::vector<SourceCandidate> ordered;
        for (const auto& id : ids)
            if (const auto it = at.find(id); it != at.end() && taken.insert(id).second)
                ordered.push_back(list[it->second]);
        list = std::move(ordered);
    };
    if (k.localidad)
        keep([&](const SourceCandidate& c) { return containsIgnoringCase(c.city, *k.localidad); });
    if (k.cp)
        keep([&](const SourceCandidate& c) { return containsIgnoringCase(c.postalCode, *k.cp); });
    // The name queries match a LIKE pattern: the typed text anywhere in the name.
    const auto anywhere = [](const std::u16string& text) { return u"%" + text + u"%"; };
    // Without a query function the id list is empty, so a set name criterion leaves no candidates.
    if (k.distrib)
        byQuery(distributorQuery_ ? distributorQuery_(anywhere(*k.distrib)) : std::vector<std::u16string>{},
                !k.localidad && !k.cp);
    if (k.nomPdv)
        byQuery(pointOfSaleQuery_ ? pointOfSaleQuery_(anywhere(*k.nomPdv)) : std::vector<std::u16string>{},
                !k.localidad && !k.cp && !k.distrib);
    if (k.fecha != SourceDateFilter::none)
        keep([&](const SourceCandidate& c) {
            // A candidate without a start date fails whichever date choice is set.
            if (!c.dateMaxIni)
                return false;
            switch (k.fecha) {
                case SourceDateFilter::past:
                    // Both this and the future test are strict, so a start exactly at now is
                    // neither past nor future.
                    return *c.dateMaxIni < now;
                case SourceDateFilter::currentWeek:
                    // Both ends are included, but they are compared as instants: a start later in
                    // the day than weekLast falls outside.
                    return *c.dateMaxIni >= weekFirst && *c.dateMaxIni <= weekLast;
                case SourceDateFilter::future:
                    return *c.dateMaxIni > now;
                case SourceDateFilter::none:
                    break;
            }
            return false;
        });
    // The contact's names count only for candidates flagged as a point of sale; others are dropped
    // even if the text matches.
    if (k.nomGC)
        keep([&](const SourceCandidate& c) { return c.pointOfSale && containsIgnoringCase(c.gcFirstName, *k.nomGC); });
    if (k.appGC)
        keep([&](const SourceCandidate& c) { return c.pointOfSale && containsIgnoringCase(c.gcLastName, *k.appGC); });
    return list;
}

}  // namespace app
