// The commercial terms and the special agreements over the device's real database after the first start on an
// empty home, on a fixed day (30 December 2026) on both sides, in the second edition: a "ZSRT" point of sale's
// lines, a new line within policy and the end of an older one, sent by a synchronisation; the new line in force
// when the screen opens again; and the point of sale's special agreements with their lights.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <algorithm>
#include <memory>

#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/dashboards/XoCTRules.h"
#include "app/dashboards/XoCommTerms.h"
#include "app/dashboards/XoCommTermsMain.h"
#include "app/dashboards/qt/XoCTViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PdvDetailServices.h"
#include "packages/kolva/PdvCommCond.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace comm_terms_end_to_end {
namespace {

constexpr char16_t kZsrt[] = u"0000100005";

class CommTermsEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("commterms"); }
    void TearDown() override {
        container_.reset();
        app_.reset();
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // The back end and the program on the fixed day, the program's clock at 11:00 GMT, and the "ZSRT" point of
    // sale's detail container on the detail pane.
    void startWithTheContainer() {
        backend_ = startBackend(testsupport::SyncDate{2026, 12, 30});
        ASSERT_EQ(importBackendSettings(*backend_), "");
        AppOptions options;
        options.variant = BuildVariant::Choice{u"VOQ", u"GC"};
        app_ = std::make_unique<KolvaetApp>(options);
        AppContext::current().clock = &clock_;
        app_->start();
        ASSERT_TRUE(reachesSplitView(*app_)) << "the first start did not reach the split view";
        container_ = std::make_shared<PVController>(false, kZsrt);
        app_->window().navigator().push(ui::Pane::detail, container_, false);
        ui::qt::testing::processFor(0.3);
    }
    template <class S>
    static std::shared_ptr<S> shownModal(ui::Navigator& navigator) {
        std::shared_ptr<S> found;
        ui::qt::testing::processUntil(
            [&] {
                const auto modals = navigator.modals();
                found = modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
                return found != nullptr;
            },
            60);
        return found;
    }
    static std::shared_ptr<PDVAAEEController> shownAgreements(ui::Navigator& navigator) {
        auto s = shownModal<PDVAAEEController>(navigator);
        if (s)
            ui::qt::testing::processUntil([&] { return s->generation() > 0 && !s->loading(); }, 60);
        return s;
    }
    // The commercial terms screen over the container, as the container presents it, and its "Editar" pressed:
    // the container opens the lines.
    static void openLinesByEditar(ui::qt::QtNavigator& navigator, const std::shared_ptr<PVController>& container) {
        auto main = std::dynamic_pointer_cast<XoCommTermsMain>(
            PdvDetailServices::current().makeScreen(XoCommTermsMain::kClassName, kZsrt));
        ASSERT_TRUE(main);
        main->setCuadroDeMandoDelegate(container.get());
        navigator.present(main, ui::Presentation::fullScreen());
        ui::qt::testing::processFor(0.4);
        auto* view = dynamic_cast<dashboardsqt::XoCommTermsMainView*>(navigator.viewFor(main));
        ASSERT_TRUE(view) << "the commercial terms screen has its view";
        ASSERT_TRUE(view->detailButton(1));
        EXPECT_EQ(view->detailButton(1)->accessibleName(), QStringLiteral("Editar"));
        QTest::mouseClick(view->detailButton(1), Qt::LeftButton);
    }
    static int rowOfMaterial(const XoCommTerms& s, std::u16string_view material) {
        for (int r = 0; r < s.table().numberOfRows(); ++r)
            if (s.table().row(r).material == material)
                return r;
        return -1;
    }
    static void choose(XoCTItem& e, int row, std::u16string_view text) {
        const auto list = e.touchRow(row);
        ASSERT_TRUE(list) << row;
        const auto at = std::find(list->texts.begin(), list->texts.end(), text);
        ASSERT_NE(at, list->texts.end()) << row;
        e.selectedObject(row, static_cast<int>(at - list->texts.begin()));
    }

    platform::ManualClock clock_{platform::Calendar::gmt().date(2026, 12, 30, 11, 0).value()};
    std::unique_ptr<demobackend::DemoBackend> backend_;
    std::unique_ptr<KolvaetApp> app_;
    std::shared_ptr<PVController> container_;
};

// The lines in force are those ending on Madrid's day or later, whatever the hour: half an hour after midnight in
// Madrid the GMT day is still the one before, when the line that ended the day before (the back end's "-1d") was
// still in force. A suite of its own: one start of the program per process.
class CommTermsAtAnyHour : public CommTermsEndToEnd {};

TEST_F(CommTermsAtAnyHour, TheLinesInForceAreThoseOfMadridsDay) {
    ASSERT_NO_FATAL_FAILURE(startWithTheContainer());
    KolvaetApp& app = *app_;
    auto& navigator = app.window().navigator();
    struct Case {
        const char* what;
        int day, hour, minute;  // GMT
    };
    for (const auto& c : {Case{"00:30 in Madrid", 29, 23, 30}, Case{"noon in Madrid", 30, 11, 0},
                          Case{"23:30 in Madrid", 30, 22, 30}}) {
        SCOPED_TRACE(c.what);
        clock_.setNow(platform::Calendar::gmt().date(2026, 12, c.day, c.hour, c.minute).value());
        openLinesByEditar(navigator, container_);
        auto lines = shownModal<XoCommTerms>(navigator);
        ASSERT_TRUE(lines) << "the lines screen did not open";
        ui::qt::testing::processFor(0.3);
        EXPECT_EQ(lines->table().numberOfRows(), 4) << "in force: ending later, today or awaiting approval";
        ASSERT_TRUE(tap(app, viewShowing(app, lines), QStringLiteral("Históricas")));
        EXPECT_EQ(lines->table().numberOfRows(), 2) << "ended three weeks ago and yesterday";
        ASSERT_TRUE(closeSheets(app));
    }
}

TEST_F(CommTermsEndToEnd, LinesAreCreatedEndedAndSentAndTheAgreementsShowTheirLights) {
    ASSERT_NO_FATAL_FAILURE(startWithTheContainer());
    KolvaetApp& app = *app_;
    auto& navigator = app.window().navigator();

    // The lines: in force, ending today and awaiting approval; the ended ones under "Históricas".
    openLinesByEditar(navigator, container_);
    auto lines = shownModal<XoCommTerms>(navigator);
    ASSERT_TRUE(lines) << "the lines screen did not open";
    ui::qt::testing::processFor(0.3);
    EXPECT_EQ(lines->title(), u"Condiciones Comerciales para Hotel Mirador del Puerto");
    EXPECT_EQ(lines->table().numberOfRows(), 4);
    const int older = rowOfMaterial(*lines, u"Aurora Lager 30 L");
    ASSERT_GE(older, 0);
    picture(app, "commterms-lines.png");
    ASSERT_TRUE(tap(app, viewShowing(app, lines), QStringLiteral("Históricas")));
    EXPECT_EQ(lines->table().numberOfRows(), 2);
    ASSERT_TRUE(tap(app, viewShowing(app, lines), QStringLiteral("Activas")));

    // A new line within policy: the format's threshold for any manager beats the user's own.
    ASSERT_TRUE(tap(app, viewShowing(app, lines), QStringLiteral("Nueva línea")));
    auto editor = lines->editor();
    ASSERT_TRUE(editor);
    choose(*editor, XoCTItem::rowEnvase, u"Barril");
    choose(*editor, XoCTItem::rowSegmento, u"Lager");
    choose(*editor, XoCTItem::rowMarca, u"Aurora");
    choose(*editor, XoCTItem::rowFormato, u"30 L");
    choose(*editor, XoCTItem::rowMaterial, u"Aurora Lager 30 L");
    EXPECT_EQ(editor->umbral(), u"6,00 %");
    choose(*editor, XoCTItem::rowTipo, u"Descuento en factura");
    ASSERT_TRUE(editor->typeInField(XoCTItem::discountField, 0, 0, u"5,5"));
    editor->endEditingField(XoCTItem::discountField);
    EXPECT_EQ(editor->estado(), std::u16string(ct::kDentro));
    editor->typeInField(XoCTItem::unitsField, 0, 0, u"3");
    ui::qt::testing::processFor(0.3);
    picture(app, "commterms-editor.png");
    editor->createItem();
    EXPECT_FALSE(lines->isOpen());
    ASSERT_EQ(lines->table().numberOfRows(), 5);

    // The end of the older line: yesterday, invalidated.
    const auto old = lines->table().datos()[static_cast<std::size_t>(older)];
    lines->deleteCommCond(old);
    ASSERT_TRUE(closeSheet(app, lines)) << "the lines' \"Atrás\" left them open";
    ui::qt::testing::processFor(0.3);

    // Pending on the device with their operations, then sent with the point of sale by a synchronisation.
    std::vector<std::u16string> operations;
    const auto pending = kolva::ZYR_KOLVAPDV_COMM_COND::getPendingObjects();
    for (int32_t i = 0; pending && i < pending->size(); ++i)
        if (auto l = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_COMM_COND>(pending->item(i)))
            operations.push_back(l->getLastOperation());
    std::sort(operations.begin(), operations.end());
    EXPECT_EQ(operations, (std::vector<std::u16string>{u"ADD_PDV_COMM_COND", u"INVALIDAETE_PDV_COMM_COND"}));
    synchronize(app);
    bool sent = false;
    for (const auto& r : backend_->replays())
        if (r.component == "KOLVA.PDV_rs") {
            EXPECT_EQ(r.exception, "");
            sent = true;
        }
    EXPECT_TRUE(sent) << "the point of sale carried its lines";
    // The back end holds the new line and the older one ended yesterday.
    const auto* table = backend_->model().table("kolva_1_0_pdv_comm_cond");
    ASSERT_NE(table, nullptr);
    const auto column = [&](const char* name) {
        for (std::size_t i = 0; i < table->columns.size(); ++i)
            if (table->columns[i].name == name)
                return i;
        return table->columns.size();
    };
    const std::size_t product = column("b"), end = column("f"), discount = column("g"), pdvKey = column("a");
    bool newLine = false, ended = false;
    for (const auto& row : backend_->rows("kolva_1_0_pdv_comm_cond")) {
        if (std::get_if<std::string>(&row[pdvKey]) == nullptr || std::get<std::string>(row[pdvKey]) != "0000100005")
            continue;
        const auto* d = std::get_if<testsupport::SyncDecimal>(&row[discount]);
        const auto* f = std::get_if<testsupport::SyncDate>(&row[end]);
        const bool aurora = std::get<std::string>(row[product]) == "100001";
        if (aurora && d && d->text.rfind("5.5", 0) == 0)
            newLine = true;
        if (aurora && f && *f == testsupport::SyncDate{2026, 12, 29})
            ended = true;
    }
    EXPECT_TRUE(newLine) << "the new line reached the back end";
    EXPECT_TRUE(ended) << "the end of the older line reached the back end";

    // Opened again: the new line is in force; the ended one is historic.
    ASSERT_TRUE(closeSheets(app));
    openLinesByEditar(navigator, container_);
    lines = shownModal<XoCommTerms>(navigator);
    ASSERT_TRUE(lines);
    ui::qt::testing::processFor(0.3);
    bool shown = false;
    for (int r = 0; r < lines->table().numberOfRows(); ++r) {
        const auto row = lines->table().row(r);
        if (row.discount == u"5,50 %") {
            EXPECT_EQ(row.material, u"Aurora Lager 30 L");
            EXPECT_EQ(row.policy, u"Dentro de política");
            EXPECT_EQ(row.state, u"Activo");
            shown = true;
        }
    }
    EXPECT_TRUE(shown) << "the new line is in force";
    ASSERT_TRUE(tap(app, viewShowing(app, lines), QStringLiteral("Históricas")));
    EXPECT_EQ(lines->table().numberOfRows(), 3);
    ASSERT_TRUE(closeSheet(app, lines));
    ASSERT_TRUE(closeSheets(app));
    ui::qt::testing::processFor(0.3);

    // The special agreements: two live ones with their light, one historic.
    auto screen = PdvDetailServices::current().makeScreen(PDVAAEEController::kClassName, kZsrt);
    ASSERT_TRUE(screen);
    navigator.present(screen, ui::Presentation::fullScreen());
    auto agreements = shownAgreements(navigator);
    ASSERT_TRUE(agreements);
    EXPECT_EQ(agreements->acciones().size(), 2u);
    ASSERT_TRUE(agreements->overallLight());
    EXPECT_GT(*agreements->overallLight(), 0);
    ui::qt::testing::processFor(0.3);
    picture(app, "commterms-agreements.png");
    ASSERT_TRUE(tap(app, viewShowing(app, agreements), QStringLiteral("Históricos")));
    EXPECT_EQ(agreements->acciones().size(), 1u);
    ASSERT_TRUE(tap(app, viewShowing(app, agreements), QStringLiteral("Cuadro de mando")));
    auto cards = shownModal<PDVAAEEViewController>(navigator);
    ASSERT_TRUE(cards);
    ui::qt::testing::processUntil([&] { return cards->generation() > 0 && !cards->loading(); }, 60);
    EXPECT_EQ(cards->cards().size(), 3u);
    ui::qt::testing::processFor(0.3);
    picture(app, "commterms-cards.png");
    ASSERT_TRUE(closeSheets(app));
    ui::qt::testing::processFor(0.3);
}

}  // namespace
}  // namespace comm_terms_end_to_end
}  // namespace app
