// The list's contents as rules over rows: which points of sale each role and front lists, how a filter search
// narrows every point of sale, how a typed name is found, and how names fall into sections.
#include <gtest/gtest.h>

#include "PdvFixture.h"
#include "app/pdv/PdvRows.h"

namespace app {
namespace {

using testing::pdv;

// Keys come out in row order, so one comparison with a list checks both which rows were chosen and
// how they were sorted.
std::vector<std::u16string> keysOf(const std::vector<PdvRow>& rows) {
    std::vector<std::u16string> out;
    for (const auto& r : rows)
        out.push_back(r.key);
    return out;
}

// Works on its own copy of the row, so calls can be nested around pdv() inside a list.
PdvRow classified(PdvRow r, std::u16string clasific) {
    r.clasificCod = std::move(clasific);
    return r;
}

PdvRow managed(PdvRow r, std::u16string first, std::u16string last) {
    r.managerFirstName = std::move(first);
    r.managerLastName = std::move(last);
    return r;
}

// Five points of sale over the fronts, one of a bottle-development classification on a front of its own.
std::vector<PdvRow> fronts() {
    return {pdv(u"5", u"Taberna", u"RP"),
            pdv(u"1", u"Bar Sol", u"FA"),
            classified(pdv(u"2", u"Cafe", u"RC"), u"BO"),
            pdv(u"3", u"Mesón", u"FC"),
            classified(pdv(u"4", u"Hotel", u"RF"), u"BO"),
            pdv(u"6", u"Pub", u"RF")};
}

TEST(PdvContents, ListsByRoleAndFront) {
    struct Case {
        const char* what;
        PdvListKind kind;
        std::u16string role;
        std::vector<std::u16string> keys;  // sorted by name
    };
    // Traced for GC: the fronts FA, FC and RF keep 1, 3, 4 and 6, which by name are Bar Sol,
    // Hotel, Mesón, Pub, hence 1, 4, 3, 6. For GA the RC row 2 and the RF row 4 come in through
    // their BO classification alone, and the sales front then leaves 4 out for the same reason.
    const std::vector<Case> cases = {
        {"GC: fronts FA, FC and RF", PdvListKind::own, u"GC", {u"1", u"4", u"3", u"6"}},
        {"GA: front FA or a bottle-development classification", PdvListKind::own, u"GA", {u"1", u"2", u"4"}},
        {"GA sales front: FC and RF without BO", PdvListKind::salesFrontGA, u"GA", {u"3", u"6"}},
        {"every front, BO included", PdvListKind::allFronts, u"GC", {u"1", u"2", u"4", u"3", u"6", u"5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument is the set of classification codes that count as bottle development;
        // here BO is the only one.
        EXPECT_EQ(keysOf(pdvList(fronts(), c.kind, c.role, {u"BO"})), c.keys);
    }
}

TEST(PdvContents, FilterSearch) {
    // The names are chosen so that "sol" occurs at the start, at the end and inside a longer word,
    // and the rows are not in name order, so an unsorted result would show.
    const std::vector<PdvRow> all = {
        pdv(u"1", u"Bar Sol", u"FA", u"03"),
        pdv(u"2", u"Sol y Sombra", u"RP", u"01"),
        pdv(u"3", u"Solera", u"FC", u"05"),
        pdv(u"4", u"Casa Pepe", u"FA", u"03"),
        managed(pdv(u"5", u"Sol Naciente", u"RF", u"02"), u"Lucía", u"Martín"),
        managed(pdv(u"6", u"El Sol", u"RF", u"02"), u"Lucas", u"Ruiz"),
    };
    struct Case {
        const char* what;
        PdvFilter filter;
        std::u16string role;
        std::vector<std::u16string> keys;
    };
    PdvFilter empty;
    PdvFilter twoChannelsAndName;
    // Values within the channel list are alternatives, while different fields must all match.
    // Channels 01 and 03 admit rows 1, 2 and 4; the name then drops 4 (Casa Pepe). Row 3 (Solera)
    // has the text but channel 05.
    twoChannelsAndName.horeca = {u"01", u"03"};
    twoChannelsAndName.nombre = u"sol";
    PdvFilter managers;
    managers.nomGC = u"luc";
    PdvFilter bothManagers;
    // "luc" fits both Lucía and Lucas, so the surname has to decide: "mart" finds Martín, with its
    // accent, and leaves only row 5.
    bothManagers.nomGC = u"luc";
    bothManagers.appGC = u"mart";
    PdvFilter nobody;
    nobody.nomGC = u"Nadie";
    PdvFilter blanks;
    // Blank text must be treated as an unset field. Taken literally, three spaces would match no
    // name here and empty the list.
    blanks.nombre = u"   ";
    blanks.cp = u" ";
    PdvFilter front;
    front.codFrente = u"RF";
    const std::vector<Case> cases = {
        {"an empty filter: every point of sale by name", empty, u"GC", {u"1", u"4", u"6", u"5", u"2", u"3"}},
        {"(channel 1 or 2) and the name", twoChannelsAndName, u"GC", {u"1", u"2"}},
        {"GC ignores the manager fields", managers, u"GC", {u"1", u"4", u"6", u"5", u"2", u"3"}},
        {"GA: the manager's first name", managers, u"GA", {u"6", u"5"}},
        {"GA: both manager fields keep the rows matching both", bothManagers, u"GA", {u"5"}},
        {"GA: a manager nobody has empties the list", nobody, u"GA", {}},
        {"only blanks count as no text", blanks, u"GC", {u"1", u"4", u"6", u"5", u"2", u"3"}},
        {"a front code", front, u"GC", {u"6", u"5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keysOf(pdvFilter(all, c.filter, c.role)), c.keys);
    }
}

TEST(PdvContents, TypedTextIsDataNotAPattern) {
    // Each special character occurs in one name only. If % or _ acted as a wildcard, its search
    // would return other rows too, and an unescaped quote could break a query.
    const std::vector<PdvRow> rows = {pdv(u"1", u"Bar 100% Sol"), pdv(u"2", u"Bar_Sol"), pdv(u"3", u"L'Estany"),
                                      pdv(u"4", u"Bar Sol"), pdv(u"5", u"")};
    struct Case {
        std::u16string text;
        std::vector<std::u16string> keys;
    };
    // "bar sol" finds only row 4, because row 1 has "100%" between the words and row 2 an
    // underscore. The row with the empty name is never found.
    const std::vector<Case> cases = {
        {u"%", {u"1"}}, {u"_", {u"2"}}, {u"'", {u"3"}}, {u"bar sol", {u"4"}}, {u"SOL", {u"1", u"2", u"4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.text));
        EXPECT_EQ(keysOf(pdvNameSearch(rows, c.text)), c.keys);
        PdvFilter f;
        f.nombre = c.text;
        auto filtered = keysOf(pdvFilter(rows, f, u"GC"));
        // The filter answers in name order while the expected keys are in row order, so the result
        // is sorted by key before the two are compared.
        std::sort(filtered.begin(), filtered.end());
        EXPECT_EQ(filtered, c.keys);
    }
}

TEST(PdvContents, SectionsByWholeInitial) {
    // A lower-case initial sorts after every capital, yet its row lands in its own letter's section.
    std::vector<PdvRow> rows = {pdv(u"1", u"Bar Sol"), pdv(u"2", u"bar de abajo"), pdv(u"3", u""),
                                pdv(u"4", u"Casa Pepe"), pdv(u"5", u"Ático")};
    // Sections are built from rows already in name order, so the sort comes first.
    sortByName(rows);
    const auto sections = pdvSections(rows);
    // Stops the test here on a wrong count, since the lines below index into the sections.
    ASSERT_EQ(sections.size(), 4u);
    // A row without a name gets a section titled with one blank.
    EXPECT_EQ(sections[0].title, u" ");
    EXPECT_EQ(sections[1].title, u"B");
    EXPECT_EQ(sections[2].title, u"C");
    EXPECT_EQ(sections[3].title, u"Á");
    ASSERT_EQ(sections[1].rows.size(), 2u);
    // A section holds indexes into rows, not copies. Casa Pepe lies between the two B names in the
    // sorted rows, so a section cannot be kept as a first index and a length.
    EXPECT_EQ(rows[sections[1].rows[0]].key, u"1");
    EXPECT_EQ(rows[sections[1].rows[1]].key, u"2");
}

}  // namespace
}  // namespace app
