/*
 * Checks the list of activities still to be planned: the texts of a row and the filtering by
 * criteria. apply() narrows the candidates by each criterion that is set, so several together keep
 * only what meets them all. The two name criteria are answered by query functions handed to the
 * filter, which here record the pattern and return ids chosen by the test. The date criterion is
 * measured against a fixed now and week.
 */
#include <gtest/gtest.h>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/SourceListFilter.h"

namespace app {
namespace {

using testdates::local;

// The name is built from the id, so each of these candidates would match "Bar"; which of them a
// name search keeps is thus up to the query's answer alone.
SourceCandidate atPdv(std::u16string id, std::u16string city, std::u16string surname) {
    SourceCandidate c;
    c.id = std::move(id);
    c.bpName = u"Bar " + c.id;
    c.pointOfSale = true;
    c.city = std::move(city);
    c.postalCode = u"28001";
    c.gcFirstName = u"Ana";
    c.gcLastName = std::move(surname);
    return c;
}

std::vector<std::u16string> ids(const std::vector<SourceCandidate>& list) {
    std::vector<std::u16string> out;
    for (const auto& c : list)
        out.push_back(c.id);
    return out;
}

class SourceListFilterTest : public ::testing::Test {
  protected:
    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    std::vector<std::u16string> distributorHits_;
    std::vector<std::u16string> asked_;  // the patterns the name queries were given
    // The queries capture this and use distributorHits_ and asked_, and the filter is built from
    // zone_, so these are declared before it. The first query serves distributors, the second
    // points of sale; the second returns P3 before P1 to make its order visible.
    SourceListFilter filter_{zone_,
                             [this](const std::u16string& pattern) {
                                 asked_.push_back(pattern);
                                 return distributorHits_;
                             },
                             [this](const std::u16string& pattern) {
                                 asked_.push_back(pattern);
                                 return std::vector<std::u16string>{u"P3", u"P1"};
                             }};
    // A Wednesday morning in the week of the 14th to the 20th, so that a day of this week can lie
    // before or after now.
    platform::Date now_ = local(zone_, 2016, 3, 16, 10, 0);
    platform::Date monday_ = local(zone_, 2016, 3, 14);
    platform::Date sunday_ = local(zone_, 2016, 3, 20);
};

TEST_F(SourceListFilterTest, RowTexts) {
    SourceCandidate bare;
    bare.id = u"X";
    EXPECT_EQ(filter_.rowTexts(bare).title, u"Sin descripción");
    EXPECT_EQ(filter_.rowTexts(bare).dates, u"Creación Manual");
    bare.description = u"Visita de prueba";
    EXPECT_EQ(filter_.rowTexts(bare).title, u"Visita de prueba");
    bare.dateMaxIni = local(zone_, 2016, 3, 7);
    // One bound alone is not shown as a range; both must be set.
    EXPECT_EQ(filter_.rowTexts(bare).dates, u"Creación Manual");
    bare.dateMaxFin = local(zone_, 2016, 3, 25);
    EXPECT_EQ(filter_.rowTexts(bare).dates, u"07/03/2016 - 25/03/2016");
    bare.bpName = u"Bar Sol";
    // The partner's name wins over the description, which in turn wins over the fixed text.
    EXPECT_EQ(filter_.rowTexts(bare).title, u"Bar Sol");
}

TEST_F(SourceListFilterTest, CriteriaCombine) {
    SourceCandidate distributor;
    distributor.id = u"D1";
    distributor.city = u"Sevilla";
    const std::vector<SourceCandidate> all{atPdv(u"P1", u"MADRID", u"García"),
                                           atPdv(u"P2", u"ALCALÁ DE MADRID", u"López"),
                                           atPdv(u"P3", u"TOLEDO", u"García"), distributor};
    SourceCriteria k;
    EXPECT_FALSE(k.anySet());
    k.localidad = u"madrid";
    EXPECT_TRUE(k.anySet());
    // The town is matched anywhere in the text and without regard to case, so ALCALÁ DE MADRID
    // stays in.
    EXPECT_EQ(ids(filter_.apply(k, all, now_, monday_, sunday_)), (std::vector<std::u16string>{u"P1", u"P2"}));
    k.appGC = u"garc";
    // García is also the surname at P3, but that one is in Toledo and already out.
    EXPECT_EQ(ids(filter_.apply(k, all, now_, monday_, sunday_)), std::vector<std::u16string>{u"P1"});

    // A name query leads the order when it is the first criterion; one that matches nothing empties the list.
    SourceCriteria byName;
    byName.nomPdv = u"Bar";
    // P2 drops out because the query does not return it, and the rest follow the query's order
    // instead of the list's.
    EXPECT_EQ(ids(filter_.apply(byName, all, now_, monday_, sunday_)), (std::vector<std::u16string>{u"P3", u"P1"}));
    SourceCriteria byDistributor;
    byDistributor.distrib = u"Norte";
    // distributorHits_ is still empty: a name that was searched and not found keeps nothing,
    // unlike a criterion left unset.
    EXPECT_TRUE(filter_.apply(byDistributor, all, now_, monday_, sunday_).empty());
    distributorHits_ = {u"D1"};
    EXPECT_EQ(ids(filter_.apply(byDistributor, all, now_, monday_, sunday_)), std::vector<std::u16string>{u"D1"});
    // Each name query is asked for the text anywhere in the name.
    EXPECT_EQ(asked_, (std::vector<std::u16string>{u"%Bar%", u"%Norte%", u"%Norte%"}));
    // The manager's names belong to points of sale only.
    SourceCriteria manager;
    manager.nomGC = u"ANA";
    // The three points of sale match Ana whatever the case; D1 has no manager's name and stays
    // out.
    EXPECT_EQ(filter_.apply(manager, all, now_, monday_, sunday_).size(), 3u);
}

TEST_F(SourceListFilterTest, DateCriterion) {
    std::vector<SourceCandidate> all;
    const auto withStart = [&](std::u16string id, std::optional<platform::Date> d) {
        SourceCandidate c = atPdv(std::move(id), u"MADRID", u"García");
        c.dateMaxIni = d;
        all.push_back(c);
    };
    withStart(u"past", local(zone_, 2016, 3, 1));
    withStart(u"thisWeek", local(zone_, 2016, 3, 17));
    withStart(u"monday", local(zone_, 2016, 3, 14));
    withStart(u"later", local(zone_, 2016, 4, 1));
    // A candidate without a start date meets none of the three date criteria.
    withStart(u"none", std::nullopt);
    struct Case {
        SourceDateFilter f;
        std::vector<std::u16string> kept;
    };
    // Past and future are split at now, not at the week's edges, so they overlap with the current
    // week: Monday the 14th is both past and in this week, and the 17th both future and in this
    // week. The kept ids stay in the list's order.
    const Case cases[] = {
        {SourceDateFilter::past, {u"past", u"monday"}},
        {SourceDateFilter::currentWeek, {u"thisWeek", u"monday"}},
        {SourceDateFilter::future, {u"thisWeek", u"later"}},
    };
    for (const auto& c : cases) {
        SourceCriteria k;
        k.fecha = c.f;
        EXPECT_EQ(ids(filter_.apply(k, all, now_, monday_, sunday_)), c.kept) << static_cast<int>(c.f);
    }
}

}  // namespace
}  // namespace app
