// The distributor screens over the device's real database after the first start on an empty home, on a fixed day
// (10 March 2015) on both sides: "Mis Distribuidores" enabled and listing the demo's distributors, narrowed by
// type in its filter; "Distribuciones Levante S.L." chosen into the detail, which opens its general information,
// logistics, contacts, activities, the history and action-plan pages of the back end, the profit and loss and
// the purchase report; and a comment edited on a distributor without one, sent and confirmed by the back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include <QtWidgets/QPushButton>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBFilter.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PVContact.h"
#include "app/shell/BackendSession.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/WebScreens.h"
#include "app/shell/qt/ShellViews.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/ScreenView.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace distributors_end_to_end {
namespace {

constexpr char16_t kLevante[] = u"0000200001";
constexpr char16_t kMoncayo[] = u"0000200007";

class DistributorsEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("distributors"); }

    template <class S>
    static std::shared_ptr<S> top(ui::Navigator& n, ui::Pane pane) {
        const auto stack = n.stack(pane);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<S>(stack.back());
    }
    template <class S>
    static std::shared_ptr<S> topModal(ui::Navigator& n) {
        const auto modals = n.modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
    }
    static std::vector<std::u16string> names(const DSTBRootView& list) {
        std::vector<std::u16string> out;
        for (const auto& r : list.dataSource())
            out.push_back(r.name.value_or(u""));
        return out;
    }
    static bool settled(const std::shared_ptr<DSTBRootView>& list) {
        return ui::qt::testing::processUntil([&] { return !list->busy(); }, 60);
    }
    template <class D>
    static std::shared_ptr<D> shownDashboard(ui::Navigator& n) {
        std::shared_ptr<D> found;
        ui::qt::testing::processUntil(
            [&] {
                found = topModal<D>(n);
                return found && found->generation() > 0 && !found->loading();
            },
            60);
        return found;
    }
    // The row of the list that shows the distributor; null when it lists none.
    static std::optional<ui::IndexPath> rowOf(const DSTBRootView& list, const std::u16string& key) {
        for (int s = 0; s < list.numberOfSections(); ++s)
            for (int r = 0; r < list.numberOfRows(s); ++r)
                if (list.rowAt({s, r})->key == key)
                    return ui::IndexPath{s, r};
        return std::nullopt;
    }
    // The distributor's section menu copied over the list on the master pane (a section opened from the detail).
    static std::shared_ptr<DSTRBDetail> menuCopy(ui::Navigator& n) {
        auto copy = top<DSTRBDetail>(n, ui::Pane::master);
        return copy && copy->isRoot() ? copy : nullptr;
    }
    // Taps the entry of the detail's section menu; then the screen of that class once it is on top of the detail
    // pane (null when none comes).
    template <class S>
    static std::shared_ptr<S> openSection(KolvaetApp& app, const std::shared_ptr<DSTRBDetail>& detail,
                                          ui::IndexPath entry) {
        if (!detail || !detail->agrup() || !tapRow(app, detail->agrup(), entry))
            return nullptr;
        std::shared_ptr<S> shown;
        ui::qt::testing::processUntil(
            [&] { return (shown = top<S>(app.window().navigator(), ui::Pane::detail)) && viewShowing(app, shown); },
            10);
        testing::settle();  // the push's slide
        return shown;
    }
    // The web page's sheet closed with its "Salir".
    static void closePage(KolvaetApp& app, const std::shared_ptr<XoContenedorWeb>& page) {
        ASSERT_TRUE(closeSheet(app, page)) << "the page's \"Salir\" left it open";
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().navigator().modals().empty(); }, 10));
    }
};

TEST_F(DistributorsEndToEnd, TheListFilterDetailAndItsSectionsOverTheDemoData) {
    auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    // The web engine is exercised by the web tests (release preset); here the back end's pages are shown by the
    // container's view without the engine, which loads the container's request on the application's session and
    // shows the page as text.
    shellqt::registerWebContainerWithoutEngine();
    platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
    AppContext::current().clock = &clock;
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // The list.
    ASSERT_TRUE(pressMenuEntry(app, u"Mis Distribuidores")) << "\"Mis Distribuidores\" is greyed";
    ASSERT_TRUE(
        ui::qt::testing::processUntil([&] { return top<DSTBRootView>(navigator, ui::Pane::master) != nullptr; }, 10));
    auto list = top<DSTBRootView>(navigator, ui::Pane::master);
    ASSERT_TRUE(settled(list));
    auto shown = names(*list);
    for (const char16_t* name :
         {u"Distribuciones Levante S.L.", u"Bebidas del Sur S.A.", u"Hostelería Central Distribución",
          u"Almacenes Ruiz e Hijos", u"Distribuidora Costa del Sol", u"Suministros Hosteleros del Norte"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << std::string(name, name + 5);
    EXPECT_EQ(shown.size(), 8u) << "the six and the two of the initials' cases";
    EXPECT_EQ(list->sectionTitles(), (std::vector<std::u16string>{u"A", u"B", u"C", u"D", u"H", u"S", u"Á"}));
    ASSERT_TRUE(top<DSTRBDetail>(navigator, ui::Pane::detail)) << "the menu put an empty detail on the detail pane";
    testing::settle();
    picture(app, "distributors-list.png");

    // Filtered by type: "Mayorista" is the second type of the demo.
    ASSERT_TRUE(tapNamed(app, viewShowing(app, list), QStringLiteral("filterButton")));
    auto filter = std::dynamic_pointer_cast<DSTRBFilter>(navigator.popover());
    ASSERT_TRUE(filter);
    testing::settle();
    ASSERT_TRUE(tapRow(app, filter, {0, DSTRBFilter::kRowTipo}));
    ASSERT_TRUE(filter->pickerOpen());
    EXPECT_EQ(filter->pickerTitles(), (std::vector<std::u16string>{u"Distribuidor", u"Mayorista", u"Subdistribuidor"}));
    ASSERT_TRUE(tapRow(app, filter, {1, 1}));  // the picker's rows, the form's second section
    testing::settle();
    picture(app, "distributors-filter.png");
    ASSERT_TRUE(tapRow(app, filter, {0, DSTRBFilter::kRowBuscar}));
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(names(*list), (std::vector<std::u16string>{u"Almacenes Ruiz e Hijos", u"Hostelería Central Distribución",
                                                         u"cervezas artesanas del Moncayo"}));
    // "Limpiar" in the filter shows every distributor again.
    if (!navigator.popover())
        ASSERT_TRUE(tapNamed(app, viewShowing(app, list), QStringLiteral("filterButton")));
    filter = std::dynamic_pointer_cast<DSTRBFilter>(navigator.popover());
    ASSERT_TRUE(filter);
    testing::settle();
    ASSERT_TRUE(tapRow(app, filter, {0, DSTRBFilter::kRowLimpiar}));
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(list->dataSource().size(), 8u);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !navigator.popover(); }, 10)) << "the filter stays open";

    // The detail of "Distribuciones Levante S.L.".
    const auto levante = rowOf(*list, kLevante);
    ASSERT_TRUE(levante);
    ASSERT_TRUE(tapRow(app, list, *levante));
    auto detail = top<DSTRBDetail>(navigator, ui::Pane::detail);
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->key(), kLevante);
    const auto header = detail->headerController();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->numberOfSections(), 4);
    EXPECT_EQ(header->numberOfRows(2), 3) << "three managers";
    EXPECT_EQ(header->cell({2, 2}).texts.at(0), u"N/A") << "the manager without a last name";
    EXPECT_EQ(header->numberOfRows(3), 2) << "two store addresses";
    EXPECT_EQ(detail->rowHeight({1, 0}), 750);
    EXPECT_EQ(header->cell({1, 0}).texts.at(1), u"AV Avenida del Puerto");
    testing::settle();
    picture(app, "distributor-detail.png");

    // Logistics, mirrored: the master pane shows the distributor's section menu.
    auto logistics = openSection<DSTRBLogic>(app, detail, {DSTRBDAgrup::kLogistica, 0});
    ASSERT_TRUE(logistics);
    EXPECT_EQ(logistics->subcon().size(), 1u);
    EXPECT_EQ(logistics->distri().size(), 1u);
    EXPECT_EQ(logistics->cell({0, 0}).texts.at(1), u"Bebidas del Sur S.A.");
    auto root = menuCopy(navigator);
    ASSERT_TRUE(root) << "no section menu on the master pane";
    picture(app, "distributor-logistics.png");

    // Contacts and activities, from the menu on the master pane, which stays there.
    auto contacts = openSection<PVContact>(app, root, {DSTRBDAgrup::kContactos, 0});
    ASSERT_TRUE(contacts);
    EXPECT_FALSE(contacts->isPdv());
    EXPECT_FALSE(contacts->contactos().empty());
    {
        std::vector<std::string> shown;
        for (const auto& text : shownRowTexts(app, contacts, PVContact::kContactSection))
            shown.push_back(platform::u8(text));
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, servedContactNames(*backend, "RESELLER_CONTACT_PERSON", platform::u8(kLevante)))
            << "the contacts shown are not the distributor's on the back end";
    }
    picture(app, "distributor-contacts.png");
    ASSERT_EQ(menuCopy(navigator), root) << "the master pane left the section menu";
    auto activities = openSection<PVActivities>(app, root, {DSTRBDAgrup::kActividades, 0});
    ASSERT_TRUE(activities);
    EXPECT_EQ(activities->bpRol(), u"D");
    EXPECT_EQ(root->agrup()->numberOfRows(DSTRBDAgrup::kActividades), 2) << "\"Historial\" under it";
    picture(app, "distributor-activities.png");

    // The history and action-plan pages, on the configured back end.
    ASSERT_TRUE(tapRow(app, root->agrup(), {DSTRBDAgrup::kActividades, 1}));
    auto history = topModal<XoContenedorWeb>(navigator);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->url.rfind(backendBaseUrl(), 0), 0u) << history->url;
    const std::string historyPage = shownPageText(app, history);
    EXPECT_NE(historyPage.find("Historial de visitas"), std::string::npos) << historyPage;
    EXPECT_NE(historyPage.find("pdv=0000200001"), std::string::npos) << "not the distributor's: " << historyPage;
    picture(app, "distributor-history.png");
    closePage(app, history);
    ASSERT_TRUE(tapRow(app, root->agrup(), {DSTRBDAgrup::kPlanesAccion, 0}));
    auto plans = topModal<XoContenedorWeb>(navigator);
    ASSERT_TRUE(plans);
    EXPECT_EQ(plans->url.rfind(backendBaseUrl(), 0), 0u) << plans->url;
    const std::string plansPage = shownPageText(app, plans);
    EXPECT_NE(plansPage.find("Planes de acción"), std::string::npos) << plansPage;
    EXPECT_NE(plansPage.find("dist=0000200001"), std::string::npos) << "not the distributor's: " << plansPage;
    picture(app, "distributor-action-plans.png");
    closePage(app, plans);

    // The profit and loss and the purchase report.
    ASSERT_TRUE(tapRow(app, root->agrup(), {DSTRBDAgrup::kCuentaResultados, 0}));
    auto profit = shownDashboard<ProfitLossDashboard>(navigator);
    ASSERT_TRUE(profit) << "the profit and loss did not open";
    EXPECT_EQ(profit->title(), u"Cuenta de Resultados: Distribuciones Levante S.L.");
    EXPECT_EQ(profit->numberOfRows(), 17);
    EXPECT_TRUE(root->cuadroMando());
    testing::settle();
    picture(app, "distributor-profit.png");
    ASSERT_TRUE(tapLink(app, profit, ProfitLossDashboard::kInformeVenta));
    auto purchases = shownDashboard<DISTAgrupacionMarcaViewController>(navigator);
    ASSERT_TRUE(purchases) << "the purchase report did not open from the link";
    EXPECT_EQ(purchases->numberOfRows(), 5);
    EXPECT_TRUE(root->cuadroMando());
    testing::settle();
    picture(app, "distributor-purchases.png");
    ASSERT_TRUE(closeSheet(app, purchases)) << "the report's \"Atrás\" left it open";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10));
    EXPECT_FALSE(root->cuadroMando());

    // A comment on a distributor without one: typed, left for another section, sent from the front page, and
    // shown again as the back end confirmed it.
    const auto openMoncayoComment = [&]() -> std::shared_ptr<DSTRBComment> {
        if (!pressMenuEntry(app, u"Mis Distribuidores") ||
            !ui::qt::testing::processUntil([&] { return top<DSTBRootView>(navigator, ui::Pane::master) != nullptr; },
                                           10))
            return nullptr;
        auto shownList = top<DSTBRootView>(navigator, ui::Pane::master);
        if (!settled(shownList))
            return nullptr;
        const auto moncayo = rowOf(*shownList, kMoncayo);
        if (!moncayo || !tapRow(app, shownList, *moncayo))
            return nullptr;
        auto chosen = top<DSTRBDetail>(navigator, ui::Pane::detail);
        if (!chosen || chosen->key() != kMoncayo)
            return nullptr;
        return openSection<DSTRBComment>(app, chosen, {DSTRBDAgrup::kComentario, 0});
    };
    auto comment = openMoncayoComment();
    ASSERT_TRUE(comment) << "no comment of \"cervezas artesanas del Moncayo\" from its detail's menu";
    EXPECT_EQ(comment->shownText(), u"");
    ASSERT_TRUE(typeInto(viewShowing(app, comment), DSTRBComment::kTextField,
                         u"Sirve los lunes; pedido mínimo 10 cajas."));
    picture(app, "distributor-comment.png");
    ASSERT_TRUE(openSection<DSTRBLogic>(app, menuCopy(navigator), {DSTRBDAgrup::kLogistica, 0}))
        << "the comment's menu opened no logistics";
    backToMenu(app);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return top<DetailViewController>(navigator, ui::Pane::detail) != nullptr; }, 10))
        << "the front page did not come back with the menu";
    const auto commentsOnServer = [&] { return backend->rows("kolva_1_0_reseller_comments").size(); };
    const std::size_t before = commentsOnServer();
    synchronize(app);
    bool replayed = false;
    for (const auto& r : backend->replays())
        if (r.component == "KOLVA.RESELLER_rs") {
            EXPECT_EQ(r.exception, "");
            replayed = true;
        }
    EXPECT_TRUE(replayed) << "the reseller's pending changes were sent";
    EXPECT_EQ(commentsOnServer(), before + 1) << "the back end received the new comment row";
    const auto served = servedTexts(*backend, "RESELLER_COMMENTS", {{"BP_NUMBER", platform::u8(kMoncayo)}}, "TEXT");
    EXPECT_TRUE(std::any_of(served.begin(), served.end(), [](const std::string& text) {
        return text.find("Sirve los lunes; pedido mínimo 10 cajas.") != std::string::npos;
    })) << "the back end holds another text than the one typed";
    const auto rows = makeKolvaDstrbStore()->comments(kMoncayo);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ind, u"00");
    EXPECT_FALSE(rows[0].upsertText) << "confirmed: no pending operation left";
    auto again = openMoncayoComment();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->shownText(), u"Sirve los lunes; pedido mínimo 10 cajas.");  // the rows joined as typed
}

// Each demo distributor's purchase report, opened by taps from the list through its profit and loss's link, ends
// with its "Total distribuidor" row, which draws this month's figures and the year to date's.
class DistributorPurchases : public DistributorsEndToEnd {};

TEST_F(DistributorPurchases, EveryDemoDistributorsReportEndsWithItsTotalOfTheMonthAndTheYear) {
    auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
    AppContext::current().clock = &clock;
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    for (const char16_t* key :
         {u"0000200001", u"0000200002", u"0000200003", u"0000200004", u"0000200005", u"0000200006"}) {
        SCOPED_TRACE(platform::u8(key));
        ASSERT_TRUE(pressMenuEntry(app, u"Mis Distribuidores"));
        std::shared_ptr<DSTBRootView> list;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return (list = top<DSTBRootView>(navigator, ui::Pane::master)) != nullptr; }, 10));
        ASSERT_TRUE(settled(list));
        const auto row = rowOf(*list, key);
        ASSERT_TRUE(row) << "the list shows the distributor";
        ASSERT_TRUE(tapRow(app, list, *row));
        std::shared_ptr<DSTRBDetail> detail;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                detail = top<DSTRBDetail>(navigator, ui::Pane::detail);
                return detail && detail->key() == key && detail->agrup();
            },
            30));
        ASSERT_TRUE(tapRow(app, detail->agrup(), {DSTRBDAgrup::kCuentaResultados, 0}));
        auto profit = shownDashboard<ProfitLossDashboard>(navigator);
        ASSERT_TRUE(profit) << "the profit and loss did not open";
        ASSERT_TRUE(tapLink(app, profit, ProfitLossDashboard::kInformeVenta));
        auto purchases = shownDashboard<DISTAgrupacionMarcaViewController>(navigator);
        ASSERT_TRUE(purchases) << "the purchase report did not open from the link";
        ASSERT_EQ(purchases->numberOfRows(), 5) << "four brands and the total";
        // What the report draws on its last row: the total's name, then five figures of the month and five of the
        // year to date, none left blank.
        std::vector<std::u16string> drawn;
        for (const auto& t : purchases->rowDrawing(4).all<ui::DrawText>())
            drawn.push_back(t.text);
        ASSERT_EQ(drawn.size(), 11u);
        EXPECT_EQ(drawn[0], u"Total distribuidor");
        for (std::size_t i = 1; i < drawn.size(); ++i)
            EXPECT_FALSE(drawn[i].empty()) << "column " << i << " of the total is blank";
        ASSERT_TRUE(closeSheet(app, purchases)) << "the report's \"Atrás\" left it open";
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10));
    }
}


// The breadcrumb of a distributor's section, from the detail pane's bar: each row tapped in turn, each from the
// same place (the distributor's logistics opened from its detail), leads to the screen it names.
class DistributorBreadcrumbEndToEnd : public DistributorsEndToEnd {
  protected:
    void SetUp() override { useDemoHome("distributor-breadcrumb"); }
};

TEST_F(DistributorBreadcrumbEndToEnd, EachRowOfASectionsBreadcrumbLeadsToTheScreenItNames) {
    auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
    AppContext::current().clock = &clock;
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // What each row shows, the rows in the breadcrumb's order.
    const struct {
        const char16_t* row;
        const char16_t* master;  // the class on top of the menu pane
        const char16_t* detail;  // and of the detail pane
    } rows[] = {
        {u"Pantalla de inicio", u"RootViewController", u"DetailViewController"},
        {u"Información Distribuidor", u"DSTBRootView", u"DSTRBDetail"},
        {u"Datos Logísticos", u"DSTRBDetail", u"DSTRBLogic"},
    };
    for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
        SCOPED_TRACE(platform::u8(rows[row].row));
        ASSERT_TRUE(pressMenuEntry(app, u"Mis Distribuidores"));
        std::shared_ptr<DSTBRootView> list;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return (list = top<DSTBRootView>(navigator, ui::Pane::master)) != nullptr; }, 10));
        ASSERT_TRUE(settled(list));
        const auto levante = rowOf(*list, kLevante);
        ASSERT_TRUE(levante);
        ASSERT_TRUE(tapRow(app, list, *levante));
        auto detail = top<DSTRBDetail>(navigator, ui::Pane::detail);
        ASSERT_TRUE(detail);
        ASSERT_TRUE(openSection<DSTRBLogic>(app, detail, {DSTRBDAgrup::kLogistica, 0}));

        QPushButton* crumbButton = nullptr;
        QWidget* bar = navigator.navigationBar(ui::Pane::detail);
        for (auto* b : bar ? bar->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (b->accessibleName() == QStringLiteral("Navegación") && b->isVisibleTo(bar))
                crumbButton = b;
        ASSERT_TRUE(crumbButton) << "no breadcrumb on the detail pane's bar";
        ASSERT_TRUE(click(app, crumbButton));
        std::shared_ptr<XoNavViewController> crumbs;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return (crumbs = std::dynamic_pointer_cast<XoNavViewController>(navigator.popover())) != nullptr; },
            10));
        testing::settle();
        ASSERT_EQ(crumbs->numberOfSections(), static_cast<int>(std::size(rows)));
        for (int s = 0; s < crumbs->numberOfSections(); ++s)
            EXPECT_EQ(crumbs->cell({s, 0}).texts.at(0), rows[s].row);
        ASSERT_TRUE(tapRow(app, crumbs, {row, 0}));
        EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !navigator.popover(); }, 10)) << "the popover stays";
        const auto topOfPane = [&](ui::Pane pane) -> ui::ScreenPtr {
            const auto stack = navigator.stack(pane);
            return stack.empty() ? nullptr : stack.back();
        };
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                const auto m = topOfPane(ui::Pane::master), d = topOfPane(ui::Pane::detail);
                return m && d && viewShowing(app, m) && viewShowing(app, d) && m->className() == rows[row].master &&
                       d->className() == rows[row].detail;
            },
            10))
            << "the panes show " << platform::u8(topOfPane(ui::Pane::master)->className()) << " and "
            << platform::u8(topOfPane(ui::Pane::detail)->className());
        testing::settle();
        if (const auto shown = top<DSTRBDetail>(navigator, ui::Pane::detail)) {
            EXPECT_EQ(shown->key(), kLevante);
            EXPECT_FALSE(shown->isRoot());
        }
        EXPECT_EQ(topOfPane(ui::Pane::master)->className(), rows[row].master) << "it did not stay";
        EXPECT_EQ(topOfPane(ui::Pane::detail)->className(), rows[row].detail) << "it did not stay";
    }
}

// A comment kept in three rows ("Bebidas del Sur S.A."), edited twice before a synchronisation: the box shows
// what the first save left (its deleted rows gone), and the back end receives the text typed last, whole.
class DistributorCommentRowsEndToEnd : public DistributorsEndToEnd {
  protected:
    void SetUp() override { useDemoHome("distributor-comment-rows"); }
};

TEST_F(DistributorCommentRowsEndToEnd, ACommentOfSeveralRowsEditedTwiceIsShownAndSentAsTypedLast) {
    constexpr char16_t kBebidas[] = u"0000200002";
    auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
    AppContext::current().clock = &clock;
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    const auto openComment = [&]() -> std::shared_ptr<DSTRBComment> {
        if (!pressMenuEntry(app, u"Mis Distribuidores"))
            return nullptr;
        std::shared_ptr<DSTBRootView> list;
        if (!ui::qt::testing::processUntil(
                [&] { return (list = top<DSTBRootView>(navigator, ui::Pane::master)) != nullptr; }, 10) ||
            !settled(list))
            return nullptr;
        const auto row = rowOf(*list, kBebidas);
        if (!row || !tapRow(app, list, *row))
            return nullptr;
        auto chosen = top<DSTRBDetail>(navigator, ui::Pane::detail);
        if (!chosen || chosen->key() != kBebidas)
            return nullptr;
        return openSection<DSTRBComment>(app, chosen, {DSTRBDAgrup::kComentario, 0});
    };
    // Typed, then left for the logistics and the menu, which stores it.
    const auto typeAndLeave = [&](const std::shared_ptr<DSTRBComment>& comment, const std::u16string& text) {
        ASSERT_TRUE(typeInto(viewShowing(app, comment), DSTRBComment::kTextField, text));
        ASSERT_TRUE(openSection<DSTRBLogic>(app, menuCopy(navigator), {DSTRBDAgrup::kLogistica, 0}));
        backToMenu(app);
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return top<DetailViewController>(navigator, ui::Pane::detail) != nullptr; }, 10));
    };
    const auto shownInBox = [&](const std::shared_ptr<DSTRBComment>& comment) {
        EXPECT_TRUE(typeInto(viewShowing(app, comment), DSTRBComment::kTextField, readBack()));
        return lastTyped().text;
    };

    auto comment = openComment();
    ASSERT_TRUE(comment);
    EXPECT_EQ(shownInBox(comment), u"Reparto martes y jueves; pedido mínimo 20 cajas."
                                   u"Cierra por vacaciones la segunda quincena de agosto."
                                   u"Prefiere los pedidos por correo antes de las 12:00.");
    typeAndLeave(comment, u"Prueba X. Dos.");
    comment = openComment();
    ASSERT_TRUE(comment);
    EXPECT_EQ(shownInBox(comment), u"Prueba X. Dos.") << "the rows the save deleted show again";
    typeAndLeave(comment, shownInBox(comment) + u" Prueba X. Tres.");

    synchronize(app);
    const auto served =
        servedTexts(*backend, "RESELLER_COMMENTS", {{"BP_NUMBER", platform::u8(kBebidas)}}, "TEXT");
    std::string joined;
    for (const auto& text : served)
        joined += text;
    EXPECT_EQ(joined, "Prueba X. Dos. Prueba X. Tres.");
    comment = openComment();
    ASSERT_TRUE(comment);
    EXPECT_EQ(shownInBox(comment), u"Prueba X. Dos. Prueba X. Tres.");
}

}  // namespace
}  // namespace distributors_end_to_end
}  // namespace app
