// Four screens of the point-of-sale detail over the device's real database after the first start on an empty home:
// the potential volume of "Bar Sol" (a competitor line added, an own volume changed, the accumulated sales dumped,
// all sent by a synchronisation), its installed base with the order form from the back end, the de-duplication
// of two demo points of sale, and the locator's map over the demo tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <utility>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/IBViewController.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/XoLocalViewController.h"
#include "app/pdv/XoVolumePotential.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/VolumeEditorClicks.h"
#include "app/pdv/qt/VolumeViews.h"
#include "app/shell/BackendSession.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/WebScreens.h"
#include "app/shell/qt/ShellViews.h"
#include "packages/kolva/PdvLoadControl.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace pvol_end_to_end {
namespace {

constexpr char16_t kSol[] = u"0000100001";

class PvolEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("pvol"); }
    void TearDown() override {
        installedVolumeStore().reset();
        installedIBStore().reset();
        DemoAppTest::TearDown();
    }
    static HttpResult fetch(platform::UrlRequest request) {
        auto done = std::make_shared<std::promise<HttpResult>>();
        auto result = done->get_future();
        sharedUrlSession().send(std::move(request), [done](HttpResult r) { done->set_value(std::move(r)); });
        while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            ui::qt::testing::processFor(0.01);
        return result.get();
    }
    static bool holds(const HttpResult& r, const std::string& text) {
        return r.response && r.response->body.find(text) != std::string::npos;
    }
    static std::set<std::string> operations(const demobackend::DemoBackend& backend) {
        std::set<std::string> out;
        for (const auto& r : backend.replays())
            out.insert(r.operation);
        return out;
    }
    // The sheet of that class once its view shows; null when it does not come.
    template <class S>
    static std::shared_ptr<S> shownSheet(KolvaetApp& app) {
        std::shared_ptr<S> shown;
        ui::qt::testing::processUntil(
            [&] {
                const auto modals = app.window().navigator().modals();
                shown = modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
                return shown && viewShowing(app, shown);
            },
            30);
        testing::settle();  // the sheet's fade
        return shown;
    }
    // The section of Bar Sol's menu with the title: "Información General" first, from its detail, which puts the
    // menu on the master pane; then the section there.
    static bool openBarSolSection(KolvaetApp& app, std::u16string_view title) {
        const auto detail = openPointOfSale(app, kSol);
        if (!detail || !tapRowReading(app, detail->agrup(), u"Información General"))
            return false;
        std::shared_ptr<PVController> menu;
        return ui::qt::testing::processUntil(
                   [&] {
                       menu = topOf<PVController>(app, ui::Pane::master);
                       return menu && menu->agrup() && viewShowing(app, menu->agrup());
                   },
                   10) &&
               tapRowReading(app, menu->agrup(), title);
    }
    // A tap on the line's row of the volume's grid.
    static bool tapVolumeLine(pdvqt::XoVolumePotentialWidget* view, int row) {
        auto* grid = view ? view->dataGrid() : nullptr;
        for (int y = 0; grid && y < grid->height(); y += 4)
            if (grid->rowAt(QPointF(grid->width() / 2.0, y)) == row) {
                QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(grid->width() / 2, y + 4));
                return true;
            }
        return false;
    }
    // The row of the list that shows the point of sale, held down as a finger does until the list takes it as a
    // long press; false when the list shows no such row.
    static bool holdRow(KolvaetApp& app, const std::shared_ptr<PVRootView>& list, const std::u16string& key) {
        for (int s = 0; s < list->numberOfSections(); ++s)
            for (int r = 0; r < list->numberOfRows(s); ++r)
                if (const auto* row = list->rowAt({s, r}); row && row->key == key)
                    return DemoAppTest::holdRow(app, list, {s, r});
        return false;
    }
    // The row of the list that shows the point of sale, tapped; false when the list shows none.
    static bool tapListRow(KolvaetApp& app, const std::shared_ptr<PVRootView>& list, const std::u16string& key) {
        for (int s = 0; s < list->numberOfSections(); ++s)
            for (int r = 0; r < list->numberOfRows(s); ++r)
                if (const auto* row = list->rowAt({s, r}); row && row->key == key)
                    return tapRow(app, list, {s, r});
        return false;
    }
};

TEST_F(PvolEndToEnd, VolumeInstalledBaseDeduplicationAndLocator) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    // The order form is shown by the container's view without the web engine (the web view itself is exercised by
    // the web tests), which loads the container's request on the shared session and shows the page as text.
    shellqt::registerWebContainerWithoutEngine();
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // The potential volume of Bar Sol, from its menu: the demo's lines, the one without hierarchy among them.
    ASSERT_TRUE(openBarSolSection(app, u"Volumen Potencial")) << "no \"Volumen Potencial\" in Bar Sol's menu";
    const auto volume = shownSheet<XoVolumePotential>(app);
    ASSERT_TRUE(volume);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return volume->loaded(); }, 10));
    EXPECT_EQ(volume->title(), u"Volumen Potencial para Bar Sol");
    EXPECT_EQ(volume->lists().dProp.size(), 7U);
    EXPECT_EQ(volume->lists().dComp.size(), 4U);
    EXPECT_EQ(volume->data().columns(0).texts[1], u"") << "the line without hierarchy sorts first";
    // "Nueva línea", then each level from the picker that its row of the embedded editor opens, the volume typed,
    // and "Crear".
    auto* volumeView = dynamic_cast<pdvqt::XoVolumePotentialWidget*>(navigator.viewFor(volume));
    ASSERT_NE(volumeView, nullptr);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return volumeView->isVisible(); }, 10));
    auto* nueva = pdvqt::shownControl<QPushButton>(volumeView, QStringLiteral("Nueva línea"));
    ASSERT_NE(nueva, nullptr);
    QTest::mouseClick(nueva, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return volumeView->lineEditor() != nullptr; }, 10));
    auto* editorView = dynamic_cast<pdvqt::XoVPItemWidget*>(volumeView->lineEditor());
    for (const auto& [row, entry] :
         std::vector<std::pair<int, std::u16string>>{{XoVPItem::kRowTipo, u"Competencia"},
                                                     {XoVPItem::kRowEnvase, u"Lata"},
                                                     {XoVPItem::kRowSegmento, u"Sin alcohol"},
                                                     {XoVPItem::kRowMarca, u"Competencia B"},
                                                     {XoVPItem::kRowFormato, u"Competencia A 33 cl"}})
        ASSERT_TRUE(testing::pickVolumeLevel(navigator, editorView, row, entry));
    ASSERT_TRUE(typeInto(editorView, XoVPItem::kVolumeField, u"1.234,5")) << "no volume field in the editor";
    ASSERT_TRUE(tapNamed(app, editorView, QStringLiteral("save")));
    testing::settle();
    EXPECT_EQ(volume->lists().dComp.size(), 5U);
    // The second line's sheet from its row, its volume typed over, and "Modificar".
    ASSERT_TRUE(tapVolumeLine(volumeView, 1)) << "the second line's row is not on screen";
    const auto sheet = shownSheet<XoVPItem>(app);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(typeInto(viewShowing(app, sheet), XoVPItem::kVolumeField, u"2500,5"));
    ASSERT_TRUE(tap(app, viewShowing(app, sheet), QStringLiteral("Modificar")));
    ASSERT_TRUE(sheetGoes(app, sheet)) << "\"Modificar\" left the line's sheet open";
    ASSERT_TRUE(tapNamed(app, viewShowing(app, volume), QStringLiteral("switch")));
    testing::settle();
    picture(app, "volume-report.png");
    EXPECT_EQ(volume->informe().numberOfRows(0), 4);
    // "Volcado", confirmed with "Aceptar".
    ASSERT_TRUE(tapNamed(app, viewShowing(app, volume), QStringLiteral("dump")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() == 1; }, 10));
    ASSERT_TRUE(tap(app, &app.window(), QStringLiteral("Aceptar"))) << "the dump's question shows no \"Aceptar\"";
    testing::settle();
    EXPECT_EQ(volume->viewStatus(), 0);
    picture(app, "volume-data.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, volume), QStringLiteral("back")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10))
        << "the volume's \"Atrás\" left it open";
    testing::settle();
    synchronize(app);
    // The lines travel with the point of sale's change, and come back confirmed.
    const auto sent = operations(*backend);
    EXPECT_TRUE(sent.count("UPDATE_PDV_GEN_DATA")) << "the point of sale's change carries the changed lines";
    auto store = makeKolvaPdvVolumeStore();
    const auto comp = store->compLines(kSol);
    const auto added = std::find_if(comp.begin(), comp.end(), [](const VolCompRow& r) {
        return r.catFormat == u"CMP-F-A-LA33" && r.catMat == u"CMP-M-SA-B";
    });
    ASSERT_NE(added, comp.end()) << "the competitor line is on the device";
    EXPECT_EQ(added->vol, 1234.5);
    EXPECT_FALSE(added->state.pending) << "the server confirmed the competitor line";
    // The back end holds the competitor line as it was typed.
    const auto servedVolume = servedTexts(*backend, "PDV_VOL_POT_COMP",
                                          {{"PDV_KEY", "0000100001"},
                                           {"CAT_COMP_FORMAT", "CMP-F-A-LA33"},
                                           {"CAT_COMP_MAT", "CMP-M-SA-B"}},
                                          "VOL");
    ASSERT_EQ(servedVolume.size(), 1u) << "the back end holds no competitor line";
    EXPECT_TRUE(servedVolume[0] == "1234.5" || servedVolume[0].rfind("1234.50", 0) == 0) << servedVolume[0];
    for (const auto& r : store->ownLines(kSol))
        EXPECT_FALSE(r.state.pending) << "own line " << r.id << " still waits to be sent";

    // The installed base, from Bar Sol's menu: four tables, and the order form from the back end.
    ASSERT_TRUE(openBarSolSection(app, u"Información IdB")) << "no \"Información IdB\" in Bar Sol's menu";
    const auto ib = shownSheet<IBViewController>(app);
    ASSERT_TRUE(ib);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return ib->hasOrderButton() && !ib->loading(); }, 30));
    EXPECT_EQ(ib->title(), u"Información IdB: Bar Sol");
    EXPECT_GT(ib->vista().rows(IBView::kIB), 0);
    EXPECT_GT(ib->vista().rows(IBView::kOA), 0);
    EXPECT_GT(ib->vista().rows(IBView::kHVP) + ib->vista().rows(IBView::kHVA), 0);
    picture(app, "installed-base.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, ib), QStringLiteral("order")));
    ASSERT_TRUE(ib->pop());
    ASSERT_FALSE(ib->pop()->listadoLinks().empty());
    ASSERT_TRUE(tapOutsidePopover(app)) << "the order's links did not close on a tap outside them";
    // Again, and the first link: the order's web container, whose form the back end received from it (its page
    // says what it was sent), and the demo's order page.
    ASSERT_TRUE(tapNamed(app, viewShowing(app, ib), QStringLiteral("order")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.popover() && navigator.popover() == ib->pop(); }, 10));
    testing::settle();
    ASSERT_TRUE(tapRow(app, ib->pop(), {0, 0})) << "the order's popover shows no link";
    const auto web = shownSheet<XoContenedorWeb>(app);
    ASSERT_TRUE(web) << "the link opened no order form";
    const std::string base = backendBaseUrl();
    ASSERT_EQ(ib::orderFormUrl(), base + "/kolvaetweb/ldap/Ldap_servlet");
    EXPECT_EQ(web->url, ib::orderFormUrl());
    const std::string posted = shownPageText(app, web);
    EXPECT_NE(posted.find("Tipo de contenido: application/x-www-form-urlencoded"), std::string::npos) << posted;
    EXPECT_NE(posted.find("appAction=loginIDB"), std::string::npos) << posted;
    EXPECT_NE(posted.find("idpdv=0000100001"), std::string::npos) << "the order is not Bar Sol's: " << posted;
    picture(app, "installed-base-order.png");
    platform::UrlRequest page;
    page.url = base + "/paginas/pedido_parque.html";
    const HttpResult shown = fetch(std::move(page));
    EXPECT_EQ(shown.status(), 200) << shown.error.message;
    EXPECT_TRUE(holds(shown, "<title>Pedido del parque instalado</title>"))
        << (shown.response ? shown.response->body : "");
    ASSERT_TRUE(closeSheet(app, web)) << "the order form's \"Salir\" left it open";
    ASSERT_TRUE(closeSheet(app, ib)) << "the installed base's \"Atrás\" left it open";
    testing::settle();

    // The de-duplication of two demo points of sale: the back end names one to drop, and a scripted extra key,
    // which stays.
    auto list = openPointOfSaleList(app);
    ASSERT_TRUE(list);
    backend->scriptDeduplicationKey("0000100005");
    // The master held down in the list, which puts the selection on the detail pane; the other one tapped.
    ASSERT_TRUE(holdRow(app, list, u"0000100003")) << "the list shows no 0000100003";
    std::shared_ptr<PVControllerMultiSelect> selection;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return (selection = topOf<PVControllerMultiSelect>(app, ui::Pane::detail)) != nullptr; }, 10))
        << "a long press on the row opened no selection";
    testing::settle();
    ASSERT_TRUE(tapListRow(app, list, u"0000100004")) << "the list shows no 0000100004";
    ASSERT_EQ(selection->keys(), (std::vector<std::u16string>{u"0000100003", u"0000100004"}));
    picture(app, "dedup-selection.png");
    ASSERT_TRUE(tap(app, viewShowing(app, selection), QStringLiteral("Deduplicar")));
    const auto loadControl = [](const char16_t* key) {
        const auto l = Utils::dinamicQueryPdvLdctrl(key);
        return l && !l->isDeletedOrPendingDelete();
    };
    ASSERT_TRUE(loadControl(u"0000100005"));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !loadControl(u"0000100004"); }, 60))
        << "the merged point of sale's load control was not deleted";
    testing::settle();
    EXPECT_TRUE(loadControl(u"0000100005")) << "a key the device did not send was deleted";
    EXPECT_TRUE(loadControl(u"0000100003")) << "the master was deleted";
    // The alert that says the de-duplication started, closed with its "Aceptar".
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() == 1; }, 10));
    ASSERT_TRUE(tap(app, &app.window(), QStringLiteral("Aceptar")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() == 0; }, 10));
    if (navigator.popover())
        ASSERT_TRUE(tapOutsidePopover(app));

    // The locator of Bar Sol over the demo tiles, from the header's "Localizador".
    const auto detail = openPointOfSale(app, kSol);
    ASSERT_TRUE(detail);
    ASSERT_TRUE(tapNamed(app, viewShowing(app, detail->headerController()), QStringLiteral("locator")));
    std::shared_ptr<XoLocalViewController> locator;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return (locator = std::dynamic_pointer_cast<XoLocalViewController>(navigator.popover())) != nullptr; },
        10))
        << "\"Localizador\" opened no map";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return locator->mapView() != nullptr; }, 10));
    EXPECT_NEAR(locator->mapView()->region().center.latitude, 40.425595, 1e-4);
    EXPECT_EQ(locator->mapView()->tileUrlTemplate().rfind("https://127.0.0.1:", 0), 0u);
    testing::settle();
    picture(app, "locator.png");
    ASSERT_TRUE(tapOutsidePopover(app)) << "the locator did not close on a tap outside it";
}

}  // namespace
}  // namespace pvol_end_to_end
}  // namespace app
