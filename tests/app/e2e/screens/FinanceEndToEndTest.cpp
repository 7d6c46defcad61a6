// The finance screens of the second edition over the device's real database after the first start on an empty
// home, on a fixed day on both sides, reached by taps from "Mis Clientes" and the section menu: a "ZSRT" point of
// sale's commercial conditions with the rappels' page sheet and its routes; its financial situation queried with
// "Consultar" (the back end answers the credit-limit and debt searches through the synchronisation and the tables
// show the rows) and its payment forms and blocks in their page sheet; then the query again with the back end
// stopped: the error alert, and the figures shown before stay. On the way, the check that every navigation entry
// of each variant resolves to a screen whose widget offers what its controller takes.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/qt/AlertViews.h"
#include "app/dashboards/CondicionesComerciales.h"
#include "app/dashboards/DashboardFrame.h"
#include "app/dashboards/PagosBloqueos.h"
#include "app/dashboards/RappelViewController.h"
#include "app/dashboards/RutasFrecuencias.h"
#include "app/dashboards/SituacionFinanciera.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/dashboards/qt/FinanceFrameView.h"
#include "app/dashboards/qt/PDVAAEEView.h"
#include "app/dashboards/qt/XoCTViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/qt/ActivityTabViews.h"
#include "app/pdv/qt/InstalledBaseViews.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/pdv/qt/VolumeViews.h"
#include "app/shell/AppContext.h"
#include "app/shell/RootViewController.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/ViewRegistry.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace finance_end_to_end {
namespace {

constexpr char16_t kFinanceZsrt[] = u"0000100005";

namespace nav_s = pdv_screens;

// The screen class each section target opens (the web page's container for the back-end pages).
const char16_t* registryClassOf(PdvSectionTarget target) {
    using T = PdvSectionTarget;
    switch (target) {
        case T::generalInformation:
            return nav_s::kGeneralInformation;
        case T::activities:
            return nav_s::kActivities;
        case T::specialAgreements:
            return nav_s::kAAEE;
        case T::commercialTerms:
            return nav_s::kCommTermsMain;
        case T::installedBase:
            return nav_s::kInstalledBase;
        case T::monthlySales:
            return nav_s::kMonthlySales;
        case T::actionsPage:
            return nav_s::kWeb;
        case T::activations:
            return nav_s::kActivations;
        case T::alerts:
            return nav_s::kAlertList;
        case T::dailySales:
            return nav_s::kDailySales;
        case T::commercialConditions:
            return nav_s::kConditions;
        case T::profitAndLoss:
            return nav_s::kProfitAndLoss;
        case T::financialSituation:
            return nav_s::kFinancialSituation;
        case T::none:
            break;
    }
    return nullptr;
}

// The section each link of the dashboards' bar has the container show.
const char16_t* registryClassOf(DashboardLink link, bool zolt) {
    switch (link) {
        case DashboardLink::infGeneral:
            return nav_s::kGeneralInformation;
        case DashboardLink::actividades:
            return nav_s::kActivities;
        case DashboardLink::aaee:
            return zolt ? nav_s::kAAEE : nullptr;  // the second edition opens the section menu instead
        case DashboardLink::condiciones:
            return nav_s::kMonthlySales;
        case DashboardLink::instalaciones:
            return nav_s::kInstalledBase;
    }
    return nullptr;
}

// What a finger does on a screen, as far as its controller takes it from the view: a row's tap (tapRow), typing
// into a field (textChanged, textSubmitted), a link of the dashboards' bar (tapLink or the links' delegate
// calls) and the finance frame's bar buttons (tapLeftButton, tapRightButton). A pinch is the navigator's way back
// from any sheet, so every view has it.
enum Intent : unsigned { kRows = 1, kText = 2, kLinks = 4, kBarButtons = 8 };

std::string intentNames(unsigned intents) {
    std::string out;
    for (const auto& [bit, name] :
         {std::pair{kRows, "rows"}, {kText, "fields"}, {kLinks, "links"}, {kBarButtons, "bar buttons"}})
        if (intents & bit)
            out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

// The intents each screen that a navigation entry opens takes, read from its controller.
const std::map<std::u16string, unsigned> kControllerIntents = {
    {nav_s::kGeneralInformation, 0},
    {nav_s::kSegmentacion, kRows},
    {nav_s::kVolumePotential, kRows},
    {nav_s::kContact, kRows},
    {nav_s::kOrigin, 0},
    {nav_s::kStatus, 0},
    {nav_s::kOther, kText},
    {nav_s::kComment, kText},
    {nav_s::kRoutes, 0},
    {nav_s::kPayments, kBarButtons},
    {nav_s::kFinancialSituation, kBarButtons},
    {nav_s::kConditions, kBarButtons},
    {nav_s::kActivities, kRows},
    {nav_s::kAAEE, kLinks},
    {nav_s::kCommTermsMain, kLinks},
    {nav_s::kInstalledBase, kLinks},
    {nav_s::kMonthlySales, kLinks},
    {nav_s::kDailySales, kLinks},
    {nav_s::kProfitAndLoss, kLinks},
    {nav_s::kActivations, kRows},
    {nav_s::kAlertList, kRows},
};

// The intents each view hands on to its controller, read from the views; the generic table last (the others
// are no tables).
template <class V>
bool isView(const ui::qt::ScreenView* view) {
    return dynamic_cast<const V*>(view) != nullptr;
}
struct ViewIntents {
    const char* name;
    bool (*is)(const ui::qt::ScreenView*);
    unsigned offers;
};
const ViewIntents kViewIntents[] = {
    {"FinanceFrameView", isView<dashboardsqt::FinanceFrameView>, kRows | kBarButtons},
    {"DashboardView", isView<dashboardsqt::DashboardView>, kLinks},
    {"PDVAAEEView", isView<dashboardsqt::PDVAAEEView>, kLinks},
    {"XoCommTermsMainView", isView<dashboardsqt::XoCommTermsMainView>, kRows | kLinks},
    {"IBViewWidget", isView<pdvqt::IBViewWidget>, kLinks},
    {"PVActivitiesWidget", isView<pdvqt::PVActivitiesWidget>, kRows},
    {"XoSegmentacionWidget", isView<pdvqt::XoSegmentacionWidget>, kRows},
    {"XoVolumePotentialWidget", isView<pdvqt::XoVolumePotentialWidget>, kRows},
    {"PVContactWidget", isView<pdvqt::PVContactWidget>, kRows},
    {"AlertListWidget", isView<actionsqt::AlertListWidget>, kRows},
    {"the generic table", isView<ui::qt::TableWidget>, kRows | kText},
};

// Why the screen is not usable from its widget (empty when it is): the widget that the registry makes for it (a
// view of its own, the generic table of its TableSource, or the empty view with its title) must offer every
// intent its controller takes.
std::string unusable(const std::u16string& className, const ui::ScreenPtr& screen) {
    const auto takes = kControllerIntents.find(className);
    if (takes == kControllerIntents.end())
        return "its controller's intents are not in the table";
    QWidget parent;  // owns the view made below
    const ui::qt::ScreenView* view = ui::qt::ViewRegistry::create(screen, &parent);
    const auto shown = std::find_if(std::begin(kViewIntents), std::end(kViewIntents),
                                    [&](const ViewIntents& v) { return v.is(view); });
    const unsigned offers = shown == std::end(kViewIntents) ? 0u : shown->offers;
    if (const unsigned lacking = takes->second & ~offers; lacking != 0)
        return std::string("its view (") + (shown == std::end(kViewIntents) ? "no view of its own" : shown->name) +
               ") offers no " + intentNames(lacking);
    return {};
}

// Every navigation entry of the application, in each company mode and role, resolves to a screen that is
// registered: the menu's screens in MenuScreens, and each section of the point-of-sale container, each row of its
// general information and each link of the dashboards' bar to a screen class that the container makes and whose
// widget offers every intent its controller takes. The check runs in a started application, whose package
// databases the screens' constructors may read.
void expectEveryEntryResolves() {
    const BuildVariant started = AppContext::current().variant;
    struct Variant {
        const char16_t* mode;
        const char16_t* role;
    };
    const Variant variants[] = {{u"ZOLT", u"GC"}, {u"ZOLT", u"GA"}, {u"VOQ", u"GC"}, {u"VOQ", u"GA"}};
    const std::pair<MenuScreen, const char*> menu[] = {
        {MenuScreen::pointOfSaleList, "point-of-sale list"}, {MenuScreen::weekAgenda, "week agenda"},
        {MenuScreen::distributorList, "distributor list"},   {MenuScreen::actionList, "action list"},
        {MenuScreen::activityDetail, "activity detail"},     {MenuScreen::activityRoot, "activity menu"}};
    std::vector<std::string> missing;
    for (const auto& v : variants) {
        AppContext::current().variant = BuildVariant::ofThisBuild().with({v.mode, v.role});
        const bool zolt = AppContext::current().variant.isZolt();
        const std::string where = platform::u8(v.mode) + "/" + platform::u8(v.role) + " ";
        for (const auto& [screen, name] : menu)
            if (!MenuScreens::isRegistered(screen))
                missing.push_back(where + "menu " + name);
        std::vector<std::pair<std::string, std::u16string>> entries;
        for (int section = 0; section <= 10; ++section) {
            const auto target = sectionTarget(v.mode, AppContext::current().variant.environment, section);
            if (const char16_t* name = registryClassOf(target))
                entries.push_back({"section " + std::to_string(section), name});
        }
        const std::vector<std::u16string> generalRows = {nav_s::kSegmentacion, nav_s::kVolumePotential,
                                                         nav_s::kContact,      nav_s::kOrigin,
                                                         nav_s::kStatus,       nav_s::kOther,
                                                         nav_s::kComment,      nav_s::kRoutes,
                                                         nav_s::kPayments,     nav_s::kFinancialSituation};
        for (std::size_t row = 1; row <= (zolt ? 7u : 10u); ++row)
            entries.push_back({"general information row " + std::to_string(row), generalRows[row - 1]});
        for (int tag = 0; tag <= 6; ++tag)
            if (const auto link = linkForTag(tag))
                if (const char16_t* name = registryClassOf(*link, zolt))
                    entries.push_back({"links bar tag " + std::to_string(tag), name});
        for (const auto& [entry, className] : entries) {
            const std::string what = where + entry + " (" + platform::u8(className) + ")";
            if (className == nav_s::kWeb) {
                if (!ui::qt::ViewRegistry::contains(className))
                    missing.push_back(what + ": no widget");
                continue;
            }
            const auto screen = PdvDetailServices::current().makeScreen(className, u"0000100005");
            if (!screen) {
                missing.push_back(what + ": not registered");
                continue;
            }
            if (const auto why = unusable(className, screen); !why.empty())
                missing.push_back(what + ": " + why);
        }
    }
    std::string list;
    for (const auto& m : missing)
        list += "\n  " + m;
    EXPECT_TRUE(list.empty()) << list;
    AppContext::current().variant = started;
}

class FinanceEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("finance"); }
    void TearDown() override {
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // The screen of that class on top of either pane or of the modals, once its reading has ended; null when it
    // did not come.
    template <class S>
    static std::shared_ptr<S> shown(ui::Navigator& navigator) {
        std::shared_ptr<S> found;
        ui::qt::testing::processUntil(
            [&] {
                found = nullptr;
                std::vector<ui::ScreenPtr> tops = navigator.modals();
                for (const auto pane : {ui::Pane::master, ui::Pane::detail})
                    if (const auto stack = navigator.stack(pane); !stack.empty())
                        tops.push_back(stack.back());
                for (const auto& s : tops)
                    if (auto f = std::dynamic_pointer_cast<S>(s))
                        found = f;
                return found && found->generation() > 0 && !found->loading();
            },
            60);
        return found;
    }
    // "Consultar" tapped on the financial situation, and its query ended.
    static bool queried(KolvaetApp& app, const std::shared_ptr<SituacionFinancieraViewController>& s) {
        return tapNamed(app, viewShowing(app, s), QStringLiteral("financeLeft")) &&
               ui::qt::testing::processUntil([&] { return !s->querying() && !s->loading(); }, 120);
    }
    // Taps the section with the title in the point of sale's section menu on show: the root container's on the
    // master pane while a section opened from the list is shown, else the detail pane's container.
    static bool tapSection(KolvaetApp& app, std::u16string_view title) {
        auto& navigator = app.window().navigator();
        const auto shownMenu = [&]() -> ui::ScreenPtr {
            for (const auto pane : {ui::Pane::master, ui::Pane::detail}) {
                const auto stack = navigator.stack(pane);
                const auto c = stack.empty() ? nullptr : std::dynamic_pointer_cast<PVController>(stack.back());
                auto* table = c && c->agrup() ? viewShowing<ui::qt::TableWidget>(app, c->agrup()) : nullptr;
                if (table && onTop(app, table, table->rect().center()))
                    return c->agrup();
            }
            return nullptr;
        };
        return ui::qt::testing::processUntil([&] { return shownMenu() != nullptr; }, 10) &&
               tapRowReading(app, shownMenu(), title);
    }
};

TEST_F(FinanceEndToEnd, TheFinanceScreensOfAZsrtPointOfSaleAndAQueryWithoutTheBackEnd) {
    auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.variant = BuildVariant::Choice{u"VOQ", u"GC"};
    KolvaetApp app(options);
    platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
    AppContext::current().clock = &clock;
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    ASSERT_TRUE(openPointOfSale(app, kFinanceZsrt)) << "the \"ZSRT\" point of sale did not open from \"Mis Clientes\"";

    // The commercial conditions and the rappels' page sheet.
    ASSERT_TRUE(tapSection(app, detail_texts::kCondicionesComerciales));
    auto conditions = shown<CondicionesComercialesViewController>(navigator);
    ASSERT_TRUE(conditions) << "the commercial conditions did not open";
    ASSERT_EQ(conditions->numberOfRows(0), 3);
    bool percent = false;
    for (const auto& row : conditions->bonificacionesData())
        percent = percent || CondicionesComercialesViewController::termTexts(row)[2] == u"12,50     %";
    EXPECT_TRUE(percent) << "the \"%\" condition";
    testing::settle();
    picture(app, "finance-condiciones.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, conditions), QStringLiteral("financeRight")));
    auto rappels = shown<RappelViewController>(navigator);
    ASSERT_TRUE(rappels) << "the rappels did not open";
    ASSERT_EQ(rappels->numberOfRows(0), 2);
    testing::settle();
    picture(app, "finance-rappeles.png");
    int annual = 0;
    for (; annual < 2 && rappels->rappelData()[static_cast<std::size_t>(annual)].agreementCod != u"R-5001"; ++annual) {
    }
    ASSERT_TRUE(tapRow(app, rappels, {0, annual}));
    auto detail = shown<RappelDetailViewController>(navigator);
    ASSERT_TRUE(detail) << "the rappel's detail did not open";
    EXPECT_EQ(detail->numberOfRows(0), 2);
    testing::settle();
    picture(app, "finance-rappel-detalle.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, detail), QStringLiteral("financeRight")));
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10));

    // The routes, a row of the general information's section, from the point of sale's row again (the conditions'
    // bar has no way back).
    ASSERT_TRUE(openPointOfSale(app, kFinanceZsrt));
    ASSERT_TRUE(tapSection(app, detail_texts::kInformacionGeneral));
    testing::settle();
    ASSERT_TRUE(tapSection(app, detail_texts::kRutasFrecuencias));
    auto routes = shown<rutasFrecuenciasViewController>(navigator);
    ASSERT_TRUE(routes) << "the routes did not open";
    auto names = routes->lstRutas();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Ruta Costa del Sol", u"Ruta Sur"}));
    testing::settle();
    picture(app, "finance-rutas.png");

    // The financial situation: both partners of the point of sale asked for, the back end's rows shown.
    ASSERT_TRUE(tapSection(app, detail_texts::kSituacionFinanciera));
    auto situation = shown<SituacionFinancieraViewController>(navigator);
    ASSERT_TRUE(situation) << "the financial situation did not open";
    EXPECT_EQ(situation->title(), u"Situación Financiera: Hotel Mirador del Puerto");
    ASSERT_TRUE(queried(app, situation)) << "the query did not end";
    EXPECT_EQ(situation->lastPartners(), (std::vector<std::u16string>{u"0000100005", u"0000100055"}));
    ASSERT_EQ(situation->numberOfRows(0), 3);
    EXPECT_EQ(situation->cell({0, 0}).texts, (std::vector<std::u16string>{u"Concedido", u"12.000 EUR"}));
    EXPECT_EQ(situation->cell({0, 2}).texts, (std::vector<std::u16string>{u"Grado de Agotamiento", u"25,8 %"}));
    ASSERT_EQ(situation->numberOfRows(1), 2);
    std::vector<std::u16string> documents;
    for (int row = 0; row < 2; ++row)
        documents.push_back(situation->cell({1, row}).texts[0]);
    std::sort(documents.begin(), documents.end());
    EXPECT_EQ(documents, (std::vector<std::u16string>{u"1400015501", u"1400015577"}));
    EXPECT_FALSE(app.window().alerts().visibleAlert()) << "credit and debts: no information alert";
    testing::settle();
    picture(app, "finance-situacion.png");

    // The payment forms and blocks, in the page sheet of "Cond. Pagos y Bloqueos", closed with its "Atrás".
    ASSERT_TRUE(tap(app, viewShowing(app, situation), QStringLiteral("Cond. Pagos y Bloqueos")));
    auto payments = shown<pagosBloqueosViewController>(navigator);
    ASSERT_TRUE(payments) << "the payment forms and blocks did not open";
    EXPECT_EQ(payments->formaPago(), u"Contado\nTransferencia\nContado\n7\n");
    EXPECT_EQ(payments->bloqueos(), u"Bloqueo de entregas");
    testing::settle();
    picture(app, "finance-pagos.png");
    ASSERT_TRUE(closeSheet(app, payments)) << "the sheet's \"Atrás\" left it open";

    // The registry: every entry of the menu, the sections and the links bar, in each variant.
    expectEveryEntryResolves();

    // Without the back end: the error alert, and the earlier figures stay.
    backend.reset();
    ASSERT_TRUE(queried(app, situation)) << "the query without the back end did not end";
    const auto alert = app.window().alerts().visibleAlert();
    ASSERT_TRUE(alert) << "no alert";
    EXPECT_EQ(alert->title, u"Error: Situación Financiera");
    EXPECT_EQ(situation->numberOfRows(1), 2);
    EXPECT_EQ(situation->cell({0, 0}).texts[1], u"12.000 EUR");
}

}  // namespace
}  // namespace finance_end_to_end
}  // namespace app
