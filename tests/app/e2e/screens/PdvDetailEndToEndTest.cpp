// The point-of-sale detail as a user meets it after the first start on an empty home: "Bar Sol" picked from the
// list shows its header (code, town, channel, distributor and front), and a change of its front from "RC" to
// "FA" records a request with approval, whose replay the back end confirms while it waits for the approval; a
// direct change of another point of sale ("RC" to "RP") ends with the success alert.
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>

#include <filesystem>
#include <sstream>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/XoCambioFrente.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/RootViewController.h"
#include "app/shell/XoSincronizacion.h"
#include "packages/kolva/PdvHead.h"
#include "platform/files/ApplicationHome.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace pdv_detail_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kBarSol[] = u"0000100001";
constexpr char16_t kCentral[] = u"0000100011";  // "Cafetería Central", front "RC"

class PdvDetailEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("pdv-detail"); }
    void TearDown() override {
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // Whether the window shows a label with exactly this text (an alert's message).
    static bool showsText(KolvaetApp& app, const QString& text) {
        for (auto* label : app.window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    // Whether the front change sheet is up, with its fronts.
    static bool frontSheetShown(ui::Navigator& navigator) {
        if (navigator.modals().empty())
            return false;
        const auto sheet = std::dynamic_pointer_cast<XoCambioFrente>(navigator.modals()[0]);
        return sheet && !sheet->frentesPosibles().empty();
    }
    // "Mis Clientes" opened and its switch set to every front ("Bar Sol" is on a front outside the user's own
    // list); null when the list did not come.
    static std::shared_ptr<PVRootView> openEveryFront(KolvaetApp& app) {
        auto list = openPointOfSaleList(app);
        if (!list || !tapNamed(app, viewShowing(app, list), QStringLiteral("frontSwitch")) ||
            !ui::qt::testing::processUntil([&] { return !list->busy(); }, 60))
            return nullptr;
        return list;
    }
    // Picks the point of sale from the list (every front shown, the search field cleared) and waits for the
    // detail pane to show it.
    static void select(KolvaetApp& app, const std::shared_ptr<PVRootView>& list, const std::u16string& key) {
        ASSERT_TRUE(typeInto(viewShowing(app, list), PVRootView::kSearchField, u""));
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy(); }, 60));
        std::optional<ui::IndexPath> at;
        for (int s = 0; s < list->numberOfSections() && !at; ++s)
            for (int r = 0; r < list->numberOfRows(s); ++r)
                if (const auto* row = list->rowAt({s, r}); row && row->key == key)
                    at = ui::IndexPath{s, r};
        ASSERT_TRUE(at);
        ASSERT_TRUE(tapRow(app, list, *at));
        testing::settle();
    }
};

TEST_F(PdvDetailEndToEnd, BarSolsHeaderAndAFrontChangeWithApproval) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    registerPointOfSaleDetail();
    pdvqt::registerPdvDetailViews();
    PdvDetailServices services;
    services.observeFrontChange = [&app] {
        if (auto* d = app.delegate())
            d->addObserverForCambioFrente();
    };
    PdvDetailServices::install(std::move(services));
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    auto list = openEveryFront(app);
    ASSERT_TRUE(list) << "\"Mis Clientes\" did not open its list of every front";
    select(app, list, kBarSol);
    auto detail = std::dynamic_pointer_cast<PVController>(navigator.stack(ui::Pane::detail).back());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->existePDV());
    auto header = detail->headerController();
    ASSERT_TRUE(header);
    const auto value = [&header](int row) { return header->cell({0, row}).texts.at(1); };
    EXPECT_EQ(header->name(), u"Bar Sol");
    EXPECT_EQ(value(0), kBarSol);
    EXPECT_EQ(value(1), u"Madrid");
    EXPECT_EQ(value(2), u"Bar");
    EXPECT_EQ(value(3), u"Hostelería Central Distribución");
    EXPECT_EQ(value(4), u"Recuperación Cliente");
    picture(app, "pdv-detail.png");

    // RC to FA: a request with approval.
    ASSERT_TRUE(tapNamed(app, viewShowing(app, header), QStringLiteral("cambioFrente")));
    ui::qt::testing::processUntil([&] { return frontSheetShown(navigator); }, 10);
    ASSERT_EQ(navigator.modals().size(), 1u);
    auto sheet = std::dynamic_pointer_cast<XoCambioFrente>(navigator.modals()[0]);
    ASSERT_TRUE(sheet);
    const auto& fronts = sheet->frentesPosibles();
    const auto fa = std::find_if(fronts.begin(), fronts.end(), [](const PdvFront& f) { return f.code == u"FA"; });
    ASSERT_NE(fa, fronts.end());
    ASSERT_TRUE(tapRow(app, sheet, {1, static_cast<int>(fa - fronts.begin())}));
    EXPECT_EQ(sheet->resumen(), u"Cambio de Frente Recuperación Cliente a Activación");
    picture(app, "pdv-front-change.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, sheet), QStringLiteral("confirmar")));
    ui::qt::testing::processUntil(
        [&] {
            const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kBarSol);
            return navigator.modals().empty() && head && head->FLAG_WF() == u"X" &&
                   head->PDV_HEAD_CHANGE_FRENTE_WFIM_FRENTE_COD() == u"FA";
        },
        10);
    EXPECT_TRUE(navigator.modals().empty());
    {
        const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kBarSol);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->FLAG_WF(), u"X");
        EXPECT_EQ(head->FRENTE_COD(), u"RC");
        EXPECT_EQ(head->PDV_HEAD_CHANGE_FRENTE_WFIM_FRENTE_COD(), u"FA");
    }

    // The request leaves with the next synchronisation, which the user starts from the synchronisation sheet; the
    // back end confirms its replay, and the head row keeps waiting for the approval.
    synchronize(app);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kBarSol);
            return head && !head->isPending();
        },
        120))
        << "the back end did not confirm the request";
    {
        const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kBarSol);
        EXPECT_EQ(head->FLAG_WF(), u"X");
        EXPECT_EQ(head->FRENTE_COD(), u"RC");
    }
    PVController again(false, kBarSol);
    const auto rows = again.headerController()->rows();
    const int change =
        static_cast<int>(std::find(rows.begin(), rows.end(), PVHeaderController::Row::cambio) - rows.begin());
    EXPECT_EQ(again.headerController()->cell({0, change}).texts.at(0),
              u"Enviada petición de cambio de frente con aprobación");

    // A direct change, RC to RP: its confirmed replay brings the success alert. The synchronisation took the rep
    // back to the front page: the list is opened again.
    list = openEveryFront(app);
    ASSERT_TRUE(list) << "\"Mis Clientes\" did not open its list of every front";
    select(app, list, kCentral);
    auto central = std::dynamic_pointer_cast<PVController>(navigator.stack(ui::Pane::detail).back());
    ASSERT_TRUE(central);
    ASSERT_EQ(central->key(), kCentral);
    ASSERT_TRUE(tapNamed(app, viewShowing(app, central->headerController()), QStringLiteral("cambioFrente")));
    ui::qt::testing::processUntil([&] { return frontSheetShown(navigator); }, 10);
    auto direct = std::dynamic_pointer_cast<XoCambioFrente>(navigator.modals().at(0));
    ASSERT_TRUE(direct);
    const auto& choices = direct->frentesPosibles();
    const auto rp = std::find_if(choices.begin(), choices.end(), [](const PdvFront& f) { return f.code == u"RP"; });
    ASSERT_NE(rp, choices.end());
    ASSERT_TRUE(tapRow(app, direct, {1, static_cast<int>(rp - choices.begin())}));
    ASSERT_TRUE(tapNamed(app, viewShowing(app, direct), QStringLiteral("confirmar")));
    ui::qt::testing::processUntil(
        [&] {
            const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCentral);
            return head && head->FRENTE_COD() == u"RP";
        },
        10);
    EXPECT_EQ(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCentral)->FRENTE_COD(), u"RP");
    synchronize(app);
    const QString success =
        QStringLiteral("Se ha actualizado el Frente de Ventas del PdV 'Cafetería Central' correctamente");
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return showsText(app, success); }, 120))
        << "no success alert after the front change";
    EXPECT_FALSE(central->headerController()->observing());
    picture(app, "pdv-front-change-done.png");
}

}  // namespace
}  // namespace pdv_detail_end_to_end
}  // namespace app
