// The installed-base dashboard without a window: the four lists read in the background, the reasons offered by
// installed base and sales front, the reasons popover's size, the order of the visits and the order form's address.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/pdv/IBViewController.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/WebScreens.h"
#include "platform/dispatch/MainQueue.h"

namespace app::testing {
namespace {

constexpr char16_t kIBKey[] = u"0000100001";

// Counts days from 1 January 2001: day(8677) is 4 October 2024, the date the first test expects to
// see.
platform::Date day(int n) {
    return platform::Date(86400.0 * n + 43200);  // noon GMT: the same day in any usual zone
}

// Ignores the key it is asked for and returns the same rows to any point of sale. The screen reads
// these in the background, so a test sets the rows before it opens the screen.
class TableIBStore : public PdvInstalledBaseStore {
  public:
    std::optional<IBHeadFacts> headRow;
    std::vector<IBInstallationRow> ib;
    std::vector<IBAssetRow> oa;
    std::vector<IBVisitRow> prev, avli;
    std::vector<IBReasonRow> reasonRows;
    std::vector<IBFrontRow> frontRows;

    std::optional<IBHeadFacts> head(const std::u16string&) override { return headRow; }
    std::vector<IBInstallationRow> installations(const std::u16string&) override { return ib; }
    std::vector<IBAssetRow> assets(const std::u16string&) override { return oa; }
    // Every type other than the preventive one gets avli.
    std::vector<IBVisitRow> visits(const std::u16string&, const std::u16string& type) override {
        return type == ib::kVisitPreventive ? prev : avli;
    }
    std::vector<IBReasonRow> reasons() override { return reasonRows; }
    std::vector<IBFrontRow> fronts() override { return frontRows; }
};

class InstalledBaseTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // openAndLoad runs the main queue on the test's own thread, so that thread is declared the
        // main one before any screen opens.
        platform::MainQueue::setMainThread();
        store_->headRow = IBHeadFacts{u"Bar Sol", u"RC"};
        // The third field ties a reason to the installed base: "1" is offered where there is one,
        // "2" where there is none.
        store_->reasonRows = {{u"M1", u"Instalación nueva", u"2"},
                              {u"M2", u"Ampliación", u"1"},
                              {u"M3", u"Retirada", u"1"},
                              {u"M4", u"Cambio de columna", u"1"},
                              {u"M5", u"Reparación", u"1"}};
        // Links each reason to the fronts it is offered for. M4 belongs to FA alone and the others
        // to RC, so both filters can be seen at work separately.
        store_->frontRows = {{u"M1", u"RC"}, {u"M2", u"RC"}, {u"M3", u"RC"}, {u"M4", u"FA"}, {u"M5", u"RC"}};
    }
    // Calls the view callbacks by hand in the order a window would, then waits until the
    // background reads have been delivered.
    std::shared_ptr<IBViewController> openAndLoad() {
        auto s = std::make_shared<IBViewController>(kIBKey, store_);
        navigator_.present(s, ui::Presentation::fullScreen());
        s->viewDidLoad();
        s->viewDidAppear();
        // The lists come back through the main queue.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Runs the queue in short slices so that loading is looked at again soon after the results
        // arrive. The limit of 30 seconds turns a load that does not end into a failed test
        // instead of a hang.
        while (s->loading() && std::chrono::steady_clock::now() < limit) {
            platform::MainQueue::runFor(platform::Interval(0.01));
        }
        // An EXPECT and not an ASSERT, because a fatal assertion needs a function that returns
        // nothing.
        EXPECT_FALSE(s->loading());
        return s;
    }
    std::shared_ptr<TableIBStore> store_ = std::make_shared<TableIBStore>();
};

TEST_F(InstalledBaseTest, TablesFillAndTitleNamesThePointOfSale) {
    // The blanks around the code and the line break after the description are there to be trimmed:
    // the row must show "IB01" and "Enfriador 2 grifos".
    store_->ib = {{u" IB01 ", u"Enfriador 2 grifos\n", u"Columna", u"Aurora", u"2"}};
    store_->oa = {{u"Nevera", u"3"}};
    store_->avli = {{day(8677), u"Columna", u"Aurora", u"Reparada"}};
    auto s = openAndLoad();
    EXPECT_EQ(s->title(), u"Información IdB: Bar Sol");
    const auto& v = s->vista();
    EXPECT_EQ(v.rows(IBView::kIB), 1);
    EXPECT_EQ(v.texts(IBView::kIB, 0),
              (std::vector<std::u16string>{u"IB01", u"Enfriador 2 grifos", u"Columna", u"Aurora", u"2"}));
    EXPECT_EQ(v.texts(IBView::kOA, 0), (std::vector<std::u16string>{u"Nevera", u"3"}));
    // The store's prev list was left empty, so the corrective-style rows of avli must not show up
    // in this table.
    EXPECT_EQ(v.rows(IBView::kHVP), 0);
    EXPECT_EQ(v.texts(IBView::kHVA, 0)[0], u"04/10/2024");
    // Without a head row there is no name, so the title drops the colon as well. A new screen is
    // opened because the first has already read its head.
    store_->headRow.reset();
    EXPECT_EQ(openAndLoad()->title(), u"Información IdB");
}

TEST_F(InstalledBaseTest, VisitsNewestFirstThenEquipmentAndBrand) {
    // Day 12 comes first. The three visits of day 10 follow by equipment, then by brand, so
    // Columna precedes Enfriador, and Aurora precedes Brisa. The undated visit goes last, although
    // its texts "A" would sort before all the others.
    std::vector<IBVisitRow> v = {{day(10), u"Enfriador", u"Brisa", u""},
                                 {day(12), u"Columna", u"Roble", u""},
                                 {day(10), u"Enfriador", u"Aurora", u""},
                                 {std::nullopt, u"A", u"A", u""},
                                 {day(10), u"Columna", u"Marea", u""}};
    ib::sortVisits(v);
    std::vector<std::u16string> order;
    for (const auto& r : v)
        order.push_back(*r.equipo + u"/" + *r.marca);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Columna/Roble", u"Columna/Marea", u"Enfriador/Aurora",
                                                  u"Enfriador/Brisa", u"A/A"}));
}

TEST_F(InstalledBaseTest, ReasonsByInstalledBaseAndSalesFront) {
    const struct {
        bool hasBase;
        const char16_t* front;
        std::vector<std::u16string> codes;
    } cases[] = {
        {true, u"RC", {u"M2", u"M3", u"M5"}},  // M4 validates "1" but has no row for the front RC
        {false, u"RC", {u"M1"}},
        {true, u"FA", {u"M4"}},
        {false, u"FA", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> codes;
        // A reason passes when its base mark fits hasBase and a front row pairs its category with
        // the front; the order of reasonRows is kept. For FA without a base nothing is left, since
        // M4 is marked "1".
        for (const auto& r : ib::offeredReasons(store_->reasonRows, store_->frontRows, c.hasBase, c.front))
            codes.push_back(r.category);
        EXPECT_EQ(codes, c.codes);
    }
}

// One installation and front RC offer M2, M3 and M5, so the popover has three rows and its second
// is M3, "Retirada". The same screen for FA with no installation offers nothing and shows a single
// row saying so.
TEST_F(InstalledBaseTest, PopoverSizeAndEmptyRow) {
    store_->ib = {{u"IB01", u"", u"", u"", u"1"}};
    auto s = openAndLoad();
    ASSERT_TRUE(s->hasOrderButton());
    s->mostrarLinks();
    ASSERT_TRUE(s->pop());
    EXPECT_EQ(navigator_.popover(), s->pop());
    // Three reasons make the popover 183 high, against 60 for the one message row further down.
    EXPECT_EQ(s->pop()->contentSize(), (ui::Size{320, 183}));
    EXPECT_EQ(s->pop()->cell({0, 1}).texts[0], u"Retirada");

    store_->headRow = IBHeadFacts{u"Bar Sol", u"FA"};
    store_->ib.clear();
    auto none = openAndLoad();
    none->mostrarLinks();
    ASSERT_TRUE(none->pop());
    EXPECT_EQ(none->pop()->contentSize(), (ui::Size{320, 60}));
    // The count is 1 even though there are no reasons, so code that turns a row into a reason must
    // not assume that one exists behind it.
    EXPECT_EQ(none->pop()->numberOfRows(0), 1);
    EXPECT_EQ(none->pop()->cell({0, 0}).texts[0], u"No existen motivos");
}

TEST_F(InstalledBaseTest, NoOrderButtonWithoutReasonsOrFrontsOrForTheOtherRole) {
    // The reasons stay in the store; an empty front list alone is enough to remove the button.
    store_->frontRows.clear();
    EXPECT_FALSE(openAndLoad()->hasOrderButton());
    // A usable pair is put back, M1 for a point of sale without installations and front RC, so the
    // missing button below is due to the role.
    store_->frontRows = {{u"M1", u"RC"}};
    auto variant = BuildVariant::ofThisBuild();
    variant.userRole = variant::kRoleGA;
    install(variant, true);
    EXPECT_FALSE(openAndLoad()->hasOrderButton());
}

TEST_F(InstalledBaseTest, OrderFormGoesToTheBackEndOfTheConfiguredServer) {
    // The host name is given in mixed case to show that it comes out in lower case, and the port
    // is taken over into the address.
    writeSettings(R"({"zyrservername": "SRV.Example.ORG", "backend_https_port": "8443"})");
    auto s = openAndLoad();
    s->mostrarLinks();
    // With no installations and front RC the one reason offered is M1, so row 0 hands M1 to the
    // form.
    s->pop()->mostrarWeb(0);
    // Choosing a reason closes the popover before the form is looked at.
    EXPECT_FALSE(navigator_.popover());
    // The dashboard is itself a modal, so the form is the last one on the stack.
    auto web = std::dynamic_pointer_cast<XoContenedorWeb>(navigator_.modals().back());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, "https://srv.example.org:8443/kolvaetweb/ldap/Ldap_servlet");
    EXPECT_EQ(web->tipoAplicacion, 1);
    EXPECT_EQ(web->pdv, kIBKey);
    EXPECT_EQ(web->motivo, u"M1");
}

TEST(InstalledBaseLayout, LinksBarAndTables) {
    // Widths 1024 and 1023 give the same start, so a single point of width does not move the
    // links.
    EXPECT_EQ(IBViewController::linksStart(1024), 94);
    EXPECT_EQ(IBViewController::linksStart(1023), 94);
    EXPECT_EQ(IBView::layout(IBView::kHVA).widths, (std::vector<double>{120, 180, 120}));
    EXPECT_EQ(IBView::layout(IBView::kOA).title, u"Otros Activos");
}

}  // namespace
}  // namespace app::testing
