// The distributor list and its filter form over rows of the test's own.
#include <gtest/gtest.h>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBFilter.h"
#include "app/dashboards/DstrbRows.h"
#include "app/dashboards/DstrbTestStore.h"
#include "app/shell/AppContext.h"
#include "app/shell/ReadFailures.h"
#include "platform/core/Object.h"

namespace app {
namespace {

using testing::dstrbRow;

// Drives the list screen through its own calls over rows held in a table store and checks the
// sections, cells and search results it then shows; the filter form is driven the same way against
// an opener that records what it receives. The list reads its rows in the background, so a step
// that starts a read is followed by settle(), which runs the main queue until the list is no
// longer busy. Rows go into the store before that read starts, and a failing read is brought about
// through the store's hook. The form needs no such wait, as its requests reach the opener within
// the tap.
class DstrbListTest : public testing::DstrbTest {
  protected:
    // list_ is set before the push because settle() asks it whether it is busy. The call returns
    // when the first read is back, so tests can look at rows at once; a second call in the same
    // test puts a new list in place of the old one.
    std::shared_ptr<DSTBRootView> makeList(bool syncStart = false) {
        MenuScreenRequest r;
        r.fromRoot = true;
        r.syncStart = syncStart;
        list_ = std::make_shared<DSTBRootView>(r, store_);
        navigator_.push(ui::Pane::master, list_, false);
        settle();
        return list_;
    }
    void settle() {
        settleWhile([this] { return list_ && list_->busy(); });
    }
    // Reads the first text of each cell, section by section, so the result has the order on screen
    // and leaves headers out. The synchronising row comes out like a name.
    std::vector<std::u16string> shownNames() const {
        std::vector<std::u16string> out;
        for (int s = 0; s < list_->numberOfSections(); ++s)
            for (int r = 0; r < list_->numberOfRows(s); ++r)
                out.push_back(list_->cell({s, r}).texts.at(0));
        return out;
    }
    // Takes the whole content of the field, not the added letters, so type(u"") clears the search.
    void type(std::u16string_view text) {
        list_->textChanged(DSTBRootView::kSearchField, text);
        settle();
    }
    std::shared_ptr<DSTBRootView> list_;
};

// Rows that cannot be read leave the list as it was and say so in one sentence (the want of room as such), never
// a part of the rows.
TEST_F(DstrbListTest, RowsThatCannotBeReadLeaveTheListAsItWasAndSaySo) {
    store_->setRows({dstrbRow(u"1", u"Bebidas del Sur S.A."), dstrbRow(u"2", u"Distribuciones Levante S.L.")});
    makeList();
    const auto shown = shownNames();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& c : testing::kReadFailures) {
        // The hook runs on the list's background thread, inside the store's lock. It is assigned
        // without that lock, so no read may be running here; the settle() calls before this point
        // see to that. The reason is captured by value because the hook stays in the store after
        // this round.
        store_->beforeResellers = [reason = c.reason] { throw testing::readFailure(reason); };
        list_->resetFilters();
        settle();
        // settle() waits for the read alone; this waits for the alert itself, which the lines
        // below dereference.
        settleWhile([this] { return alerts_.pending() == nullptr; });
        ASSERT_NE(alerts_.pending(), nullptr) << "the rep is told";
        EXPECT_EQ(alerts_.pending()->message, c.said);
        // Answering removes the alert. If it stayed pending, the next round's wait would end at
        // once on the old message.
        alerts_.answer(0);
        EXPECT_EQ(shownNames(), shown);
    }
}

TEST_F(DstrbListTest, AnEmptyDatabaseShowsNothingOrTheSynchronisingRow) {
    // No rows were set, so the store answers with an empty table: no section at all, rather than
    // one empty section.
    makeList(false);
    EXPECT_EQ(list_->numberOfSections(), 0);

    makeList(true);
    ASSERT_EQ(list_->numberOfSections(), 1);
    ASSERT_EQ(list_->numberOfRows(0), 1);
    EXPECT_EQ(list_->cell({0, 0}).texts.at(0), u"Sincronizando ...");
    EXPECT_FALSE(list_->header(0));

    // The start notification of the point-of-sale group turns it on too.
    makeList(false);
    // The checks follow without settle(), so the list has to react within post() itself.
    AppContext::current().notificationCenter().post(u"ControllerSyncStart", platform::box(u"SyncGrpPdvData"));
    EXPECT_TRUE(list_->syncStart());
    EXPECT_EQ(shownNames(), std::vector<std::u16string>{u"Sincronizando ..."});
}

TEST_F(DstrbListTest, SectionsByUpperCasedWholeInitialWithNamelessEntriesFirst) {
    // The rows are out of name order on purpose. A missing and an empty name share the section
    // titled with a blank, and "Ámbar" gets a section of its own after "C", because Á is not
    // folded to A and its code lies above the plain letters.
    store_->setRows({dstrbRow(u"1", u"bodega Norte"), dstrbRow(u"2", u"Bar Centro"), dstrbRow(u"3", u"Ámbar Sur"),
                     dstrbRow(u"4", std::nullopt), dstrbRow(u"5", u"Casa Grande"), dstrbRow(u"6", u"")});
    makeList();
    EXPECT_EQ(list_->sectionTitles(), (std::vector<std::u16string>{u" ", u"B", u"C", u"Á"}));
    // Plain order: capitals before small letters, so "bodega" follows "Casa" in the list but shares "B".
    ASSERT_EQ(list_->numberOfRows(1), 2);
    EXPECT_EQ(list_->rowAt({1, 0})->key, u"2");
    EXPECT_EQ(list_->rowAt({1, 1})->key, u"1");
    EXPECT_EQ(list_->numberOfRows(0), 2) << "both nameless entries";
    EXPECT_EQ(list_->header(3)->title, u"Á");
    const auto c = list_->cell({2, 0});
    EXPECT_EQ(c.texts, (std::vector<std::u16string>{u"Casa Grande", u"Id 5", u"Localidad Valencia", u"Tipo ZD1"}));
}

TEST_F(DstrbListTest, TheSearchFindsAnyCaseAndPositionAsLiteralText) {
    store_->setRows({dstrbRow(u"1", u"BEBIDAS DEL SUR"), dstrbRow(u"2", u"Distribuciones Levante"),
                     dstrbRow(u"3", std::nullopt), dstrbRow(u"4", u"Descuento 100% Sur"),
                     dstrbRow(u"5", u"Vinos_Reserva")});
    makeList();
    struct Case {
        std::u16string text;
        std::vector<std::u16string> keys;
    };
    // As wildcards "%" and "_" would match any name and "s%r" would match "SUR"; as literal text
    // they find one row, one row and none. The blank finds the three names that contain one, and
    // "Vinos_Reserva" is left out.
    const Case cases[] = {
        {u"bebidas", {u"1"}}, {u"sur", {u"1", u"4"}}, {u"LEVANTE", {u"2"}},       {u"%", {u"4"}},
        {u"_", {u"5"}},       {u"s%r", {}},           {u" ", {u"1", u"4", u"2"}},  // in name order; the nameless entry
                                                                                   // is never found
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        type(c.text);
        ASSERT_TRUE(list_->isSearchOn());
        std::vector<std::u16string> keys;
        for (const auto& r : list_->searchResult())
            keys.push_back(r.key);
        EXPECT_EQ(keys, c.keys);
        // Holds for "s%r" too: a search without a hit still has its one section.
        EXPECT_EQ(list_->numberOfSections(), 1);
    }
    type(u"");
    EXPECT_FALSE(list_->isSearchOn());
    // The blank section, B, D and V: "Descuento" and "Distribuciones" share D.
    EXPECT_EQ(list_->numberOfSections(), 4) << "the sectioned list again";
}

TEST_F(DstrbListTest, TheFilterQueryHasOneMatchTestPerGivenValue) {
    using A = DstrbAttribute;
    struct Case {
        DstrbText nombre, localidad, codigo, tipo;
        std::vector<DstrbMatchTest> tests;
    };
    // A missing and an empty value both add no test, so a cleared field does not narrow the list.
    // The vectors are compared in order, which makes name, postal code, type part of what is
    // checked.
    const Case cases[] = {
        {std::nullopt, u"Valencia", std::nullopt, std::nullopt, {{A::city, u"Valencia"}}},
        {u"", u"", u"", u"", {}},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
        {u"Sur", std::nullopt, u"41001", u"ZD1", {{A::name, u"Sur"}, {A::postalCode, u"41001"}, {A::type, u"ZD1"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dstrbDynamicQuery(c.nombre, c.localidad, c.codigo, c.tipo).tests, c.tests);

    // The third argument is the city. "VALENCIA" finds "Valencia" and "valencia del cid", so case
    // and trailing text do not matter, while "V%a" finds nothing because the percent sign is plain
    // text here as well.
    const std::vector<DstrbRow> rows = {dstrbRow(u"1", u"A", u"Valencia"), dstrbRow(u"2", u"B", u"Sevilla"),
                                        dstrbRow(u"3", u"C", u"valencia del cid")};
    EXPECT_EQ(dstrbRunQuery(rows, dstrbDynamicQuery(std::nullopt, u"VALENCIA", std::nullopt, std::nullopt)).size(), 2u);
    EXPECT_EQ(dstrbRunQuery(rows, {}).size(), 3u) << "all-empty: every row";
    EXPECT_TRUE(dstrbRunQuery(rows, dstrbDynamicQuery(std::nullopt, u"V%a", std::nullopt, std::nullopt)).empty());
}

TEST_F(DstrbListTest, LimpiarFiltrosShowsEverythingInSectionsWhileTheSearchTextStays) {
    store_->setRows({dstrbRow(u"1", u"Bebidas del Sur", u"Sevilla"), dstrbRow(u"2", u"Distribuciones Levante")});
    makeList();
    DstrbFilterRequest r;
    r.localidad = u"Sevilla";
    list_->startSearch(r);
    settle();
    EXPECT_EQ(list_->dataSource().size(), 1u);
    // The search runs while the filter is on, so the reset below has both a filter and a search to
    // undo.
    type(u"zzz");
    EXPECT_TRUE(list_->searchResult().empty());

    list_->resetFilters();
    settle();
    // The search is off although its text is still in the field, so the text alone does not tell
    // whether the list is searching; isSearchOn() has to be asked.
    EXPECT_FALSE(list_->isSearchOn());
    EXPECT_EQ(list_->searchText(), u"zzz");
    EXPECT_EQ(shownNames(), (std::vector<std::u16string>{u"Bebidas del Sur", u"Distribuciones Levante"}));
    EXPECT_FALSE(list_->fLocalidad());

    type(u"zz");
    EXPECT_TRUE(list_->isSearchOn()) << "the next edit searches again";
}

TEST_F(DstrbListTest, ASynchronisationReplacesAFilteredListAndKeepsTheFilterValues) {
    // Stored as Zeta, Alfa, Beta so that the two orders can be told apart: the sections show names
    // sorted, while dataSource() keeps the order of the store, keys 2, 1, 3.
    store_->setRows({dstrbRow(u"2", u"Zeta", u"Valencia"), dstrbRow(u"1", u"Alfa", u"Valencia"),
                     dstrbRow(u"3", u"Beta", u"Sevilla")});
    makeList();
    DstrbFilterRequest r;
    r.localidad = u"Valencia";
    list_->startSearch(r);
    settle();
    ASSERT_EQ(list_->lastQuery().tests.size(), 1u);
    EXPECT_EQ(list_->lastQuery().tests[0].attribute, DstrbAttribute::city);
    EXPECT_EQ(shownNames(), (std::vector<std::u16string>{u"Alfa", u"Zeta"}));

    AppContext::current().notificationCenter().post(u"ControllerSync", nullptr);
    settle();
    std::vector<std::u16string> keys;
    for (const auto& row : list_->dataSource())
        keys.push_back(row.key);
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"2", u"1", u"3"})) << "every reseller, in the finder's order";
    // After the synchronisation the filter value no longer describes the rows on show; it is kept
    // for the form alone.
    EXPECT_EQ(list_->fLocalidad(), DstrbText(u"Valencia"));

    list_->tapFilterButton();
    auto form = std::dynamic_pointer_cast<DSTRBFilter>(navigator_.popover());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->request().localidad, DstrbText(u"Valencia")) << "the next filter form is pre-filled";
}

TEST_F(DstrbListTest, ATypeIsFoundByItsCodeWhetherPickedOrNamedByItsDescription) {
    store_->setRows({dstrbRow(u"1", u"Alfa", u"Valencia", u"ZD1"), dstrbRow(u"2", u"Beta", u"Valencia", u"ZD2")});
    store_->typeRows = {{u"ZD1", u"Distribuidor"}, {u"ZD2", u"Mayorista"}};
    makeList();
    struct Case {
        DstrbText tipo, codTipo;
        std::vector<std::u16string> names;
    };
    // Rows hold the type's code, so a description without a code has to be looked up first:
    // "Distribuidor" becomes ZD1 and finds Alfa. "Otro" belongs to no type and gives an empty
    // list, not an unfiltered one.
    const Case cases[] = {
        {u"Mayorista", u"ZD2", {u"Beta"}},
        {u"Distribuidor", std::nullopt, {u"Alfa"}},  // the picker opened, no row picked
        {u"Otro", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        DstrbFilterRequest r;
        r.tipo = c.tipo;
        r.codTipo = c.codTipo;
        // The same list is searched again each round, so a new request must replace the earlier
        // filter: round two finds Alfa although round one had left only Beta.
        list_->startSearch(r);
        settle();
        EXPECT_EQ(shownNames(), c.names);
        EXPECT_EQ(list_->fTipo(), c.tipo) << "the description pre-fills the next form";
    }
}

TEST_F(DstrbListTest, ChoosingARowLoadsItIntoTheDetailPane) {
    store_->setRows({dstrbRow(u"0000200001", u"Distribuciones Levante")});
    DstrbInfo info;
    info.key = u"0000200001";
    info.name = u"Distribuciones Levante";
    store_->infos[info.key] = info;
    // The detail is on its pane before the list exists, without a key and so without sections. The
    // tap has to fill this very screen, which is why the pane's stack still holds one screen at
    // the end.
    auto detail = std::make_shared<DSTRBDetail>(false, std::nullopt, store_);
    navigator_.push(ui::Pane::detail, detail, false);
    makeList();
    EXPECT_EQ(detail->numberOfSections(), 0);
    list_->tapRow({0, 0});
    EXPECT_EQ(detail->key(), u"0000200001");
    EXPECT_EQ(detail->numberOfSections(), 3);
    EXPECT_EQ(navigator_.stack(ui::Pane::detail).size(), 1u);
}

// The filter form.

// The list as the form sees it: it records what it is handed.
struct DstrbFilterOpener : ui::Screen, DSTRBFilterContentDelegate {
    std::u16string className() const override { return u"DstrbFilterOpener"; }
    void startSearch(const DstrbFilterRequest& r) override { requests.push_back(r); }
    void resetFilters() override { ++resets; }
    std::vector<DstrbFilterRequest> requests;
    int resets = 0;
};

class DstrbFilterTest : public testing::DstrbTest {
  protected:
    // The types are stored before the form is made, and the form is shown as a popover so that the
    // navigator records its size changes.
    std::shared_ptr<DSTRBFilter> form(std::vector<DstrbType> types) {
        store_->typeRows = std::move(types);
        auto f = std::make_shared<DSTRBFilter>(opener_, store_);
        navigator_.showPopover(f, DSTRBFilter::kSize, nullptr, {}, ui::kArrowUp);
        return f;
    }
    // Gives an empty size when there is no popover or it was never resized, so a missing resize
    // fails the comparison instead of reading an empty vector.
    ui::Size lastPopoverSize() const {
        const auto& r = navigator_.popoverRecord();
        return r && !r->resizes.empty() ? r->resizes.back() : ui::Size{};
    }
    std::shared_ptr<DstrbFilterOpener> opener_ = std::make_shared<DstrbFilterOpener>();
    // This and resets_ refer into *opener_, so opener_ must be declared before them and not be
    // replaced during a test.
    std::vector<DstrbFilterRequest>& requests_ = opener_->requests;
    int& resets_ = opener_->resets;
};

TEST_F(DstrbFilterTest, TheTypeRowAlertsWithoutTypesAndOffersAsManyRowsAsThereAreUpToThree) {
    auto empty = form({});
    empty->tapRow({0, DSTRBFilter::kRowTipo});
    EXPECT_FALSE(empty->pickerOpen());
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Mensaje");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"No existen datos para Tipo");

    struct Case {
        std::size_t types;
        std::size_t rows;
    };
    // Up to three types give one row each; five still give three, which keeps the open popover at
    // one fixed size.
    for (const auto& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{5, 3}}) {
        std::vector<DstrbType> types;
        for (std::size_t i = 0; i < c.types; ++i)
            types.push_back({u"ZD" + testing::TableDstrbStore::num(static_cast<std::int64_t>(i)),
                             u"Tipo " + testing::TableDstrbStore::num(static_cast<std::int64_t>(i))});
        auto f = form(types);
        f->tapRow({0, DSTRBFilter::kRowTipo});
        ASSERT_TRUE(f->pickerOpen());
        EXPECT_EQ(f->pickerTitles().size(), c.rows);
        EXPECT_EQ(f->numberOfRows(1), static_cast<int>(c.rows));
        EXPECT_EQ(lastPopoverSize(), DSTRBFilter::kSizeOpen);
    }
}

TEST_F(DstrbFilterTest, OpeningThePickerShowsTheFirstTypeWithoutItsCode) {
    auto f = form({{u"ZD1", u"Distribuidor"}, {u"ZD2", u"Mayorista"}, {u"ZD3", u"Subdistribuidor"}});
    f->tapRow({0, DSTRBFilter::kRowTipo});
    EXPECT_EQ(f->cell({0, DSTRBFilter::kRowTipo}).texts.at(1), u"Distribuidor");
    EXPECT_EQ(f->pickerSelection(), std::optional<std::size_t>(0));
    f->tapRow({0, DSTRBFilter::kRowBuscar});
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].tipo, DstrbText(u"Distribuidor"));
    // Opening the picker fills in the first description but no code, so the list has to find the
    // code itself. A tap on a picker row, as below, sends both.
    EXPECT_FALSE(requests_[0].codTipo);

    f->tapRow({1, 1});
    f->tapRow({0, DSTRBFilter::kRowBuscar});
    EXPECT_EQ(requests_[1].tipo, DstrbText(u"Mayorista"));
    EXPECT_EQ(requests_[1].codTipo, DstrbText(u"ZD2"));

    f->tapRow({0, DSTRBFilter::kRowTipo});
    EXPECT_FALSE(f->pickerOpen());
    EXPECT_EQ(lastPopoverSize(), DSTRBFilter::kSizeClosed);
}

TEST_F(DstrbFilterTest, AClearedFieldIsSentEmptyAndLimpiarFiltrosResetsAndCloses) {
    auto f = form({{u"ZD1", u"Distribuidor"}});
    f->textChanged(DSTRBFilter::kFieldNombre, u"Sur");
    // Typing and then clearing leaves an empty text, whereas the untouched city stays without a
    // value. The query treats both alike, but the request keeps them apart.
    f->textChanged(DSTRBFilter::kFieldNombre, u"");
    f->textChanged(DSTRBFilter::kFieldCodigo, u"41001");
    f->tapRow({0, DSTRBFilter::kRowBuscar});
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].nombre, DstrbText(u""));
    EXPECT_EQ(requests_[0].codigo, DstrbText(u"41001"));
    EXPECT_FALSE(requests_[0].localidad);

    f->tapRow({0, DSTRBFilter::kRowLimpiar});
    EXPECT_EQ(resets_, 1);
    EXPECT_FALSE(navigator_.popover());
    // The form drops its own values too, so the cleared postal code cannot come back with a later
    // request.
    EXPECT_FALSE(f->request().codigo);

    auto blank = form({});
    blank->tapRow({0, DSTRBFilter::kRowLimpiar});
    EXPECT_EQ(resets_, 2) << "even with nothing filled in";
}

}  // namespace
}  // namespace app
