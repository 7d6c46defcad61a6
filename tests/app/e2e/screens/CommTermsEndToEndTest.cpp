// The commercial terms and the special agreements over the device's real database after the first start on an
// empty home, on a fixed day (30 December 2026) on both sides, in the first edition (whose point-of-sale menu has
// the commercial terms), all by touch from "Mis Clientes": a "ZSRT" point of sale's lines, a new line within
// policy and the end of an older one, sent by a synchronisation; the new line in force when the screen opens
// again; and the point of sale's special agreements with their lights.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/dashboards/XoCTRules.h"
#include "app/dashboards/XoCommTerms.h"
#include "app/dashboards/XoCommTermsMain.h"
#include "app/dashboards/qt/XoCTViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvDetailServices.h"
#include "packages/kolva/PdvCommCond.h"
#include "platform/time/Calendar.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"
#include "support/MadridHours.h"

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
    // The back end and the program on the fixed day, the program's clock at 11:00 GMT, in the edition whose
    // point-of-sale menu leads to the commercial terms; the "ZSRT" point of sale picked as a person picks it:
    // "Mis Clientes", every front, its name in the search field and its row, its container on the detail pane.
    void startWithTheContainer() {
        backend_ = startBackend(testsupport::SyncDate{2026, 12, 30});
        ASSERT_EQ(importBackendSettings(*backend_), "");
        AppOptions options;
        options.variant = BuildVariant::Choice{u"ZOLT", u"GC"};
        app_ = std::make_unique<KolvaetApp>(options);
        AppContext::current().clock = &clock_;
        app_->start();
        ASSERT_TRUE(reachesSplitView(*app_)) << "the first start did not reach the split view";
        pickTheContainer();
    }
    // The "ZSRT" point of sale picked from "Mis Clientes" (every front, its name searched, its row), its container
    // shown on the detail pane.
    void pickTheContainer() {
        KolvaetApp& app = *app_;
        auto list = openPointOfSaleList(app);
        ASSERT_TRUE(list) << "\"Mis Clientes\" did not open its list";
        const auto settled = [&] { return ui::qt::testing::processUntil([&] { return !list->busy(); }, 60); };
        ASSERT_TRUE(tapNamed(app, viewShowing(app, list), QStringLiteral("frontSwitch")));
        ASSERT_TRUE(settled());
        ASSERT_TRUE(typeInto(viewShowing(app, list), PVRootView::kSearchField, u"Hotel Mirador"));
        ASSERT_TRUE(settled());
        std::optional<ui::IndexPath> row;
        for (int s = 0; s < list->numberOfSections() && !row; ++s)
            for (int r = 0; r < list->numberOfRows(s); ++r)
                if (const auto* shown = list->rowAt({s, r}); shown && shown->key == kZsrt)
                    row = ui::IndexPath{s, r};
        ASSERT_TRUE(row) << "the search did not list \"Hotel Mirador del Puerto\"";
        ASSERT_TRUE(tapRow(app, list, *row));
        auto& navigator = app.window().navigator();
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                container_ = std::dynamic_pointer_cast<PVController>(navigator.stack(ui::Pane::detail).back());
                return container_ && container_->key() == kZsrt && container_->agrup();
            },
            20))
            << "the row did not show its point of sale on the detail pane";
        testing::settle();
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
    // The container's section row "Condiciones Comerciales" tapped: the commercial terms screen's view, once it
    // shows.
    dashboardsqt::XoCommTermsMainView* openTerms() {
        KolvaetApp& app = *app_;
        const auto agrup = container_->agrup();
        const auto* source = agrup->tableSource();
        std::optional<ui::IndexPath> at;
        for (int s = 0; s < source->numberOfSections() && !at; ++s)
            for (int r = 0; r < source->numberOfRows(s); ++r)
                if (const auto texts = source->cell({s, r}).texts;
                    !texts.empty() && texts.front() == u"Condiciones Comerciales")
                    at = ui::IndexPath{s, r};
        if (!at || !tapRow(app, agrup, *at))
            return nullptr;
        const auto main = shownModal<XoCommTermsMain>(app.window().navigator());
        dashboardsqt::XoCommTermsMainView* view = nullptr;
        ui::qt::testing::processUntil(
            [&] { return main && (view = viewShowing<dashboardsqt::XoCommTermsMainView>(app, main)) != nullptr; },
            10);
        testing::settle();  // its appearance
        return view;
    }
    // The commercial terms screen opened from the container and its "Editar" tapped: the container opens the
    // lines, answered once they show.
    std::shared_ptr<XoCommTerms> openLinesByEditar() {
        auto* view = openTerms();
        EXPECT_TRUE(view) << "the commercial terms screen did not open";
        if (!view)
            return nullptr;
        EXPECT_EQ(view->detailButton(1)->accessibleName(), QStringLiteral("Editar"));
        if (!click(*app_, view->detailButton(1)))
            return nullptr;
        auto lines = shownModal<XoCommTerms>(app_->window().navigator());
        testing::settle();
        return lines;
    }
    static int rowOfMaterial(const XoCommTerms& s, std::u16string_view material) {
        for (int r = 0; r < s.table().numberOfRows(); ++r)
            if (s.table().row(r).material == material)
                return r;
        return -1;
    }
    // The editor's row tapped and, in the list its popover shows, the entry that reads `text`.
    void choose(const std::shared_ptr<XoCTItem>& editor, int row, std::u16string_view text) {
        KolvaetApp& app = *app_;
        auto& navigator = app.window().navigator();
        ASSERT_TRUE(tapRow(app, editor, {0, row})) << "no editor row " << row;
        ui::ScreenPtr popover;
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return (popover = navigator.popover()) != nullptr; }, 10))
            << "row " << row << " showed no list";
        const auto* source = popover->tableSource();
        ASSERT_TRUE(source);
        std::optional<int> entry;
        for (int r = 0; r < source->numberOfRows(0) && !entry; ++r) {
            const auto texts = source->cell({0, r}).texts;
            if (std::find(texts.begin(), texts.end(), text) != texts.end())
                entry = r;
        }
        ASSERT_TRUE(entry) << "row " << row << "'s list has no \"" << platform::u8(text) << "\"";
        ASSERT_TRUE(tapRow(app, popover, {0, *entry}));
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !navigator.popover(); }, 10))
            << "the choice left row " << row << "'s list open";
    }
    // Taps the painted row of the lines that reads `line` (its material and discount), as a finger does.
    bool tapLine(const std::shared_ptr<XoCommTerms>& lines, const QString& line) {
        auto* view = viewShowing<dashboardsqt::XoCommTermsView>(*app_, lines);
        if (!view)
            return false;
        for (const auto& target : view->tapTargets())
            if (target.text == line && onTop(*app_, view, target.rect.center())) {
                QTest::mouseClick(view, Qt::LeftButton, {}, target.rect.center());
                testing::settle();
                return true;
            }
        return false;
    }
    // Taps the button of the alert shown that reads `caption`; false when no alert shows one.
    bool answerAlert(const QString& caption) {
        KolvaetApp& app = *app_;
        QPushButton* button = nullptr;
        ui::qt::testing::processUntil(
            [&] {
                for (auto* b : app.window().alerts().visibleButtons())
                    if (b->text() == caption)
                        button = b;
                return button != nullptr;
            },
            10);
        return button && click(app, button);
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
    for (const auto& c : testsupport::madridHoursOfDecember30()) {
        SCOPED_TRACE(c.what);
        clock_.setNow(c.at);
        auto lines = openLinesByEditar();
        ASSERT_TRUE(lines) << "the lines screen did not open";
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
    auto lines = openLinesByEditar();
    ASSERT_TRUE(lines) << "the lines screen did not open";
    EXPECT_EQ(lines->title(), u"Condiciones Comerciales para Hotel Mirador del Puerto");
    EXPECT_EQ(lines->table().numberOfRows(), 4);
    const int older = rowOfMaterial(*lines, u"Aurora Lager 30 L");
    ASSERT_GE(older, 0);
    const QString oldLine = QString::fromStdU16String(lines->table().row(older).material + u" " +
                                                      lines->table().row(older).discount);
    picture(app, "commterms-lines.png");
    ASSERT_TRUE(tap(app, viewShowing(app, lines), QStringLiteral("Históricas")));
    EXPECT_EQ(lines->table().numberOfRows(), 2);
    ASSERT_TRUE(tap(app, viewShowing(app, lines), QStringLiteral("Activas")));

    // A new line within policy: the format's threshold for any manager beats the user's own.
    ASSERT_TRUE(tap(app, viewShowing(app, lines), QStringLiteral("Nueva línea")));
    auto editor = lines->editor();
    ASSERT_TRUE(editor);
    auto* linesView = viewShowing<dashboardsqt::XoCommTermsView>(app, lines);
    ASSERT_TRUE(linesView);
    testing::settle();  // the editor slides in
    ASSERT_NO_FATAL_FAILURE(choose(editor, XoCTItem::rowEnvase, u"Barril"));
    ASSERT_NO_FATAL_FAILURE(choose(editor, XoCTItem::rowSegmento, u"Lager"));
    ASSERT_NO_FATAL_FAILURE(choose(editor, XoCTItem::rowMarca, u"Aurora"));
    ASSERT_NO_FATAL_FAILURE(choose(editor, XoCTItem::rowFormato, u"30 L"));
    ASSERT_NO_FATAL_FAILURE(choose(editor, XoCTItem::rowMaterial, u"Aurora Lager 30 L"));
    EXPECT_EQ(editor->umbral(), u"6,00 %");
    ASSERT_NO_FATAL_FAILURE(choose(editor, XoCTItem::rowTipo, u"Descuento en factura"));
    ASSERT_TRUE(typeInto(linesView->editorPanel(), XoCTItem::kDiscountId, u"5,5"));
    EXPECT_EQ(editor->discountText(), u"5,5");
    EXPECT_EQ(editor->estado(), std::u16string(ct::kDentro));
    ASSERT_TRUE(typeInto(linesView->editorPanel(), XoCTItem::kUnitsId, u"3"));
    testing::settle();
    picture(app, "commterms-editor.png");
    ASSERT_TRUE(tap(app, linesView->editorPanel(), QStringLiteral("Crear")));
    EXPECT_FALSE(lines->isOpen());
    ASSERT_EQ(lines->table().numberOfRows(), 5);
    testing::settle();  // the editor fades out

    // The end of the older line: yesterday, invalidated; "Eliminar", its row, "Borrar Selección" and the
    // alert's "Aceptar".
    ASSERT_TRUE(tap(app, linesView, QStringLiteral("Eliminar")));
    testing::settle();  // the buttons slide
    ASSERT_TRUE(tapLine(lines, oldLine)) << "no row reads " << oldLine.toStdString();
    ASSERT_TRUE(tap(app, linesView, QStringLiteral("Borrar Selección")));
    ASSERT_TRUE(answerAlert(QStringLiteral("Aceptar")));
    testing::settle();
    EXPECT_EQ(lines->table().numberOfRows(), 4) << "the ended line leaves the lines in force";
    ASSERT_TRUE(closeSheet(app, lines)) << "the lines' \"Atrás\" left them open";
    testing::settle();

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

    // Opened again (the synchronisation took the rep back to the front page): the new line is in force; the ended
    // one is historic.
    pickTheContainer();
    lines = openLinesByEditar();
    ASSERT_TRUE(lines);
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
    testing::settle();

    // The special agreements, by the commercial terms screen's "Más información": two live ones with their
    // light, one historic.
    const auto terms = shownModal<XoCommTermsMain>(navigator);
    ASSERT_TRUE(terms);
    ASSERT_TRUE(tapNamed(app, viewShowing(app, terms), QStringLiteral("detalleAAEE")));
    auto agreements = shownAgreements(navigator);
    ASSERT_TRUE(agreements);
    EXPECT_EQ(agreements->acciones().size(), 2u);
    ASSERT_TRUE(agreements->overallLight());
    EXPECT_GT(*agreements->overallLight(), 0);
    testing::settle();
    picture(app, "commterms-agreements.png");
    ASSERT_TRUE(tap(app, viewShowing(app, agreements), QStringLiteral("Históricos")));
    EXPECT_EQ(agreements->acciones().size(), 1u);
    ASSERT_TRUE(tap(app, viewShowing(app, agreements), QStringLiteral("Cuadro de mando")));
    auto cards = shownModal<PDVAAEEViewController>(navigator);
    ASSERT_TRUE(cards);
    ui::qt::testing::processUntil([&] { return cards->generation() > 0 && !cards->loading(); }, 60);
    EXPECT_EQ(cards->cards().size(), 3u);
    testing::settle();
    picture(app, "commterms-cards.png");
    ASSERT_TRUE(closeSheets(app));
    testing::settle();
}

}  // namespace
}  // namespace comm_terms_end_to_end
}  // namespace app
