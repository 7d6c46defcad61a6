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
#include "packages/kolva/PdvLoadControl.h"
#include "platform/ui/qt/QtTestApp.h"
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
};

TEST_F(PvolEndToEnd, VolumeInstalledBaseDeduplicationAndLocator) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // The potential volume of Bar Sol: the demo's lines, the one without hierarchy among them.
    auto volume = std::make_shared<XoVolumePotential>(kSol);
    navigator.present(volume, ui::Presentation::fullScreen());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return volume->loaded(); }, 10));
    EXPECT_EQ(volume->title(), u"Volumen Potencial para Bar Sol");
    EXPECT_EQ(volume->lists().dProp.size(), 7U);
    EXPECT_EQ(volume->lists().dComp.size(), 4U);
    EXPECT_EQ(volume->data().columns(0).texts[1], u"") << "the line without hierarchy sorts first";
    // "Nueva línea", then each level from the picker that its row of the embedded editor opens.
    auto* volumeView = dynamic_cast<pdvqt::XoVolumePotentialWidget*>(navigator.viewFor(volume));
    ASSERT_NE(volumeView, nullptr);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return volumeView->isVisible(); }, 10));
    auto* nueva = pdvqt::shownControl<QPushButton>(volumeView, QStringLiteral("Nueva línea"));
    ASSERT_NE(nueva, nullptr);
    QTest::mouseClick(nueva, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return volumeView->lineEditor() != nullptr; }, 10));
    auto editor = volume->createIt();
    ASSERT_TRUE(editor);
    auto* editorView = dynamic_cast<pdvqt::XoVPItemWidget*>(volumeView->lineEditor());
    for (const auto& [row, entry] :
         std::vector<std::pair<int, std::u16string>>{{XoVPItem::kRowTipo, u"Competencia"},
                                                     {XoVPItem::kRowEnvase, u"Lata"},
                                                     {XoVPItem::kRowSegmento, u"Sin alcohol"},
                                                     {XoVPItem::kRowMarca, u"Competencia B"},
                                                     {XoVPItem::kRowFormato, u"Competencia A 33 cl"}})
        ASSERT_TRUE(testing::pickVolumeLevel(navigator, editorView, row, entry));
    editor->textChanged(XoVPItem::kVolumeField, u"1.234,5");
    editor->createItem();
    ui::qt::testing::processFor(0.2);
    EXPECT_EQ(volume->lists().dComp.size(), 5U);
    volume->editDataAtPath(1);
    auto sheet = std::dynamic_pointer_cast<XoVPItem>(navigator.modals().back());
    ASSERT_TRUE(sheet);
    sheet->textChanged(XoVPItem::kVolumeField, u"2500,5");
    sheet->createItem();
    ui::qt::testing::processFor(0.2);
    ASSERT_TRUE(tapNamed(app, viewShowing(app, volume), QStringLiteral("switch")));
    ui::qt::testing::processFor(0.2);
    picture(app, "volume-report.png");
    EXPECT_EQ(volume->informe().numberOfRows(0), 4);
    volume->dumpData();
    ui::qt::testing::processFor(0.2);
    EXPECT_EQ(volume->viewStatus(), 0);
    picture(app, "volume-data.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, volume), QStringLiteral("back")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10))
        << "the volume's \"Atrás\" left it open";
    ui::qt::testing::processFor(0.3);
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
    for (const auto& r : store->ownLines(kSol))
        EXPECT_FALSE(r.state.pending) << "own line " << r.id << " still waits to be sent";

    // The installed base: four tables, and the order form from the back end.
    auto ib = std::make_shared<IBViewController>(kSol);
    navigator.present(ib, ui::Presentation::fullScreen());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return ib->hasOrderButton() && !ib->loading(); }, 30));
    EXPECT_EQ(ib->title(), u"Información IdB: Bar Sol");
    EXPECT_GT(ib->vista().rows(IBView::kIB), 0);
    EXPECT_GT(ib->vista().rows(IBView::kOA), 0);
    EXPECT_GT(ib->vista().rows(IBView::kHVP) + ib->vista().rows(IBView::kHVA), 0);
    picture(app, "installed-base.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, ib), QStringLiteral("order")));
    ASSERT_TRUE(ib->pop());
    ASSERT_FALSE(ib->pop()->listadoLinks().empty());
    // The form the order's web container posts, sent on the shared session as the container sends it (the web view
    // itself is exercised by the web tests), and the demo's order page.
    const std::string base = backendBaseUrl();
    ASSERT_EQ(ib::orderFormUrl(), base + "/kolvaetweb/ldap/Ldap_servlet");
    auto web = XoContenedorWeb::initConURL(ib::orderFormUrl(), 1, kSol, ib->pop()->listadoLinks()[0].category);
    const auto order = web->cargarPeticion();
    ASSERT_TRUE(order);
    platform::UrlRequest request;
    request.method = order->method;
    request.url = order->url;
    request.headers = order->headers;
    request.body = order->body;
    const HttpResult posted = fetch(std::move(request));
    EXPECT_EQ(posted.status(), 200) << posted.error.message;
    EXPECT_TRUE(holds(posted, "appAction=loginIDB"));
    platform::UrlRequest page;
    page.url = base + "/paginas/pedido_parque.html";
    const HttpResult shown = fetch(std::move(page));
    EXPECT_EQ(shown.status(), 200) << shown.error.message;
    EXPECT_TRUE(holds(shown, "<title>Pedido del parque instalado</title>"))
        << (shown.response ? shown.response->body : "");
    ASSERT_TRUE(tapOutsidePopover(app)) << "the order's links did not close on a tap outside them";
    ASSERT_TRUE(closeSheet(app, ib)) << "the installed base's \"Atrás\" left it open";
    ui::qt::testing::processFor(0.3);

    // The de-duplication of two demo points of sale: the back end names one to drop, and a scripted extra key,
    // which stays.
    auto list = openPointOfSaleList(app);
    ASSERT_TRUE(list);
    backend->scriptDeduplicationKey("0000100005");
    auto selection = std::make_shared<PVControllerMultiSelect>(u"0000100003");
    navigator.push(ui::Pane::detail, selection, false);
    ui::qt::testing::processFor(0.3);
    auto info = std::make_shared<platform::DictionaryBox>();
    info->set(u"idPdV", platform::box(std::u16string(u"0000100004")));
    AppContext::current().notificationCenter().post(platform::Notification{PVRootView::kAddPdV, nullptr, info});
    ASSERT_EQ(selection->keys(), (std::vector<std::u16string>{u"0000100003", u"0000100004"}));
    picture(app, "dedup-selection.png");
    selection->btnDeduplicarPressed();
    const auto loadControl = [](const char16_t* key) {
        const auto l = Utils::dinamicQueryPdvLdctrl(key);
        return l && !l->isDeletedOrPendingDelete();
    };
    ASSERT_TRUE(loadControl(u"0000100005"));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !loadControl(u"0000100004"); }, 60))
        << "the merged point of sale's load control was not deleted";
    ui::qt::testing::processFor(0.5);
    EXPECT_TRUE(loadControl(u"0000100005")) << "a key the device did not send was deleted";
    EXPECT_TRUE(loadControl(u"0000100003")) << "the master was deleted";
    navigator.dismissPopover();

    // The locator of Bar Sol over the demo tiles.
    auto locator = std::make_shared<XoLocalViewController>(kSol, u"Bar Sol");
    navigator.showPopover(locator, XoLocalViewController::kContentSize, nullptr, ui::Rect{550, 100, 150, 35});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return locator->mapView() != nullptr; }, 10));
    EXPECT_NEAR(locator->mapView()->region().center.latitude, 40.425595, 1e-4);
    EXPECT_EQ(locator->mapView()->tileUrlTemplate().rfind("https://127.0.0.1:", 0), 0u);
    ui::qt::testing::processFor(1.5);
    picture(app, "locator.png");
    ASSERT_TRUE(tapOutsidePopover(app)) << "the locator did not close on a tap outside it";
}

}  // namespace
}  // namespace pvol_end_to_end
}  // namespace app
