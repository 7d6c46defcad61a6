// The finance screens' widget offscreen: the financial situation's overlay while its query waits for the server,
// then its tables; the rappel page sheet opening and closing; and every finance screen's texts fitting their
// cells.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <atomic>
#include <thread>
#include <memory>
#include <variant>

#include "app/dashboards/CondicionesComerciales.h"
#include "app/dashboards/FinanceFrameTestData.h"
#include "app/dashboards/PagosBloqueos.h"
#include "app/dashboards/RappelViewController.h"
#include "app/dashboards/RutasFrecuencias.h"
#include "app/dashboards/SituacionFinanciera.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/dashboards/qt/FinanceFrameView.h"
#include "app/resources/AppImages.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/qt/InkContrast.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"

namespace app {
namespace {

using testing::financeDec;
using testing::variantWith;

// It is a plain array, so a key joined to a suffix has to wrap it in a std::u16string first, as
// the rappel lines' key does: "0000100005" and "/R-2026-01".
constexpr char16_t kFinWidgetPdv[] = u"0000100005";

// Noon in GMT, the zone SetUp gives the context, so the day shown is the day passed here whatever
// zone the machine runs in. value() needs a date that exists, so pass only real days.
platform::Date finWidgetDay(int y, int m, int d) {
    return platform::Calendar::gmt().date(y, m, d, 12, 0).value();
}

// Each test gets a window of its own over tables held in memory. tables_ is shared with the
// installed data source, so a test can change a row after SetUp and the screens it builds
// afterwards show the change. push() and settle() turn a screen into its loaded widget, and
// expectTextsFit() then measures it.
class FinanceFrameWidgetsTest : public testing::ShellTest {
  protected:
    // Runs once for the suite, before any test builds a widget: Qt needs the application object
    // first, and settle() counts on the finance screens having their views registered.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        dashboardsqt::registerDashboardViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        install(variantWith(u"VOQ"));
        // Without a fixed zone the dates drawn in the cells would depend on the machine.
        AppContext::current().timeZone = platform::TimeZone::gmt();
        tables_ = std::make_shared<testing::FinanceTables>();
        // Installed while still empty: the data source and tables_ refer to the same object, so
        // what fill() writes next is seen through both.
        FinanceFrameData::install(tables_);
        fill();
        // The bridge is made before the window and is dropped after it, so it exists for the
        // window's whole life.
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // The context keeps plain pointers into the window, so they hold only until TearDown
        // resets window_.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
        // push() puts its screens in the detail pane, so the split view has to be there first,
        // with both sides empty.
        window_->navigator().showSplitView(nullptr, nullptr);
    }
    void TearDown() override {
        // The window goes first, the event loop then runs for 10 ms to deliver what its end left
        // queued, and only after that does the bridge go.
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        FinanceFrameData::install(nullptr);
        ShellTest::TearDown();
    }
    // One point of sale with rows for every finance screen except the credit and the debts, which
    // the query test writes itself.
    void fill() {
        tables_->names[kFinWidgetPdv] = u"Bar Sol";
        tables_->origins[kFinWidgetPdv] = {u"SRT:100005"};
        tables_->terms[kFinWidgetPdv] = {{u"100234", u"Cerveza Especial 33 cl", financeDec("12.5"), u"%",
                                          financeDec("1"), u"CAJ", finWidgetDay(2026, 1, 1), finWidgetDay(2026, 6, 30)},
                                         {u"100877", u"Barril 30 l", financeDec("1234.5"), u"CAJAS", financeDec("24"),
                                          u"UN", finWidgetDay(2026, 1, 1), finWidgetDay(2026, 6, 30)}};
        tables_->rappelRows[kFinWidgetPdv] = {
            {u"R-2026-01", u"Volumen anual", finWidgetDay(2026, 1, 1), finWidgetDay(2026, 12, 31), u"Anual"}};
        // The key is the point of sale, a slash and the rappel's code. It has to match the code in
        // rappelRows, and the detail screen's test reads the same key. The two empty values are
        // optional ones left unset.
        tables_->lines[std::u16string(kFinWidgetPdv) + u"/R-2026-01"] = {
            {u"100234", u"Cerveza Especial 33 cl", financeDec("2"), u"%", financeDec("100"), u"HL", std::nullopt,
             std::nullopt}};
        tables_->other[kFinWidgetPdv] = {u"102", u"30 días fecha factura", u"Sin bloqueo", u"Semanal", u"Quincenal"};
        tables_->forms = {{u"1", u"Contado"}, {u"2", u"Transferencia bancaria"}};
        tables_->routeRows[kFinWidgetPdv] = {u"Ruta 12 Norte", u"Ruta 14 Centro"};
    }
    dashboardsqt::FinanceFrameView* push(const std::shared_ptr<FinanceFrameScreen>& s) {
        window_->navigator().push(ui::Pane::detail, s, false);
        return settle(s);
    }
    // Waits for a finished load. loading() is false before the first load starts as well, so the
    // generation must also have moved past 0. A timeout is reported but does not stop the test;
    // the result is null when the screen's view is of another type, which is why callers assert
    // it.
    dashboardsqt::FinanceFrameView* settle(const std::shared_ptr<FinanceFrameScreen>& s) {
        EXPECT_TRUE(ui::qt::testing::processUntil([&] { return s->generation() > 0 && !s->loading(); }));
        ui::qt::testing::processFor(0.05);
        return dynamic_cast<dashboardsqt::FinanceFrameView*>(window_->navigator().viewFor(s));
    }
    // The pictures go to a folder under the working directory, for a person to look at; no
    // expectation reads them.
    static void saveGrab(QWidget* view, const char* name) {
        QDir().mkpath(QStringLiteral("finance-grabs"));
        view->grab().save(QStringLiteral("finance-grabs/") + QString::fromLatin1(name));
    }
    // Every drawn text of every row lies within its label, and the title and buttons within theirs.
    static void expectTextsFit(const FinanceFrameScreen& s, dashboardsqt::FinanceFrameView& view) {
        for (int section = 0; section < s.numberOfSections(); ++section) {
            for (int row = 0; row < s.numberOfRows(section); ++row) {
                // The cell is asked of the screen and not read from the table widget, so rows
                // scrolled out of view are measured too.
                const auto cell = s.cell({section, row});
                if (!cell.drawing)
                    continue;
                for (const auto& op : cell.drawing->ops()) {
                    const auto* t = std::get_if<ui::DrawText>(&op);
                    if (!t || t->text.empty())
                        continue;
                    // The font the label draws in, shrunk to fit where the column shrinks.
                    const QFontMetrics metrics(ui::qt::fittedFont(*t));
                    // This measures the text as one line, without wrapping, so a text meant to run
                    // over two lines would count at its full length.
                    const QRect bounds = metrics.boundingRect(ui::qt::toQString(t->text));
                    // An expectation and not an assertion, so one run lists every text that is too
                    // wide, each with its screen, section and row.
                    EXPECT_LE(bounds.width(), t->rect.size.width)
                        << platform::u8(s.className()) << " " << section << "/" << row << ": " << bounds.width();
                }
            }
        }
        for (QWidget* w : {static_cast<QWidget*>(view.leftButton()), static_cast<QWidget*>(view.rightButton())}) {
            auto* b = static_cast<QPushButton*>(w);
            if (!b->isVisible())
                continue;
            EXPECT_LE(b->fontMetrics().boundingRect(b->text()).width(), b->width()) << b->text().toStdString();
        }
        // The title, centred in the bar, stays clear of the buttons at its ends.
        const QLabel* title = view.titleLabel();
        const int textWidth = title->fontMetrics().boundingRect(title->text()).width();
        // In a label 600 wide, a text of 400 starts at 100 and ends at 500; the left button must
        // end by 100 and the right one start at 500 or later. These numbers count from the label's
        // own left edge, so the comparison needs the label to start where its buttons' parent
        // does.
        const int textLeft = (title->width() - textWidth) / 2;
        if (view.leftButton()->isVisible()) {
            EXPECT_GE(textLeft, view.leftButton()->geometry().right()) << title->text().toStdString();
        }
        if (view.rightButton()->isVisible()) {
            EXPECT_LE(textLeft + textWidth, view.rightButton()->geometry().left()) << title->text().toStdString();
        }
    }

    // Members are destroyed in reverse order, so the window goes before the bridge here too, as in
    // TearDown.
    std::shared_ptr<testing::FinanceTables> tables_;
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(FinanceFrameWidgetsTest, TheQueryShowsTheOverlayThenTheTables) {
    auto steps = std::make_shared<testing::RecordingFinanceSteps>();
    // Set by the test and read inside the query's step, hence atomic. The step stays blocked until
    // it turns true, which holds the query open for as long as the test needs to look at the
    // overlay.
    std::atomic<bool> release{false};
    steps->duringStep = "sync:changes";
    steps->during = [&] {
        {
            // The lock covers only the writes and ends with the inner block; kept through the wait
            // below, it would block whoever else needs the tables' mutex.
            std::lock_guard lock(tables_->mutex);
            tables_->credit = {{financeDec("6000"), financeDec("1500"), u"EUR", financeDec("25")}};
            tables_->debts = {{u"1800000001", u"RV", finWidgetDay(2026, 2, 27), finWidgetDay(2026, 3, 29),
                               financeDec("310.25"), u"EUR", u"F-2026-001"}};
        }
        while (!release)
            std::this_thread::yield();
    };
    SituacionFinancieraViewController::Options o;
    o.steps = steps;
    // The answers about the network are fixed here, so the query does not depend on the machine's
    // connection.
    o.networkUp = [] { return true; };
    o.connectionStatus = [] { return 103; };
    auto s = std::make_shared<SituacionFinancieraViewController>(kFinWidgetPdv, o);
    auto* view = push(s);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Situación Financiera: Bar Sol"));
    // Checked before the click, so the overlay seen later can only come from the query.
    EXPECT_FALSE(view->overlay()->isVisible());
    QTest::mouseClick(view->leftButton(), Qt::LeftButton);
    // The wait can succeed only if the blocked step leaves the main thread free to process events.
    // It must not be an assertion: returning here would leave the step spinning, as release would
    // never be set.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return view->overlay()->isVisible(); }))
        << "the window stays responsive and shows the overlay while the query waits";
    release = true;
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !s->querying(); }));
    ui::qt::testing::processFor(0.05);
    EXPECT_FALSE(view->overlay()->isVisible());
    EXPECT_EQ(view->table()->sectionCount(), 2);
    // fill() leaves credit and debts empty, so these four rows show that the tables were read
    // again after the query wrote them.
    EXPECT_EQ(view->table()->rowCount(), 4) << "three credit rows and one debt";
    expectTextsFit(*s, *view);
    saveGrab(view, "situacion-financiera.png");
}

TEST_F(FinanceFrameWidgetsTest, TheRappelPageSheetOpensAndCloses) {
    auto conditions = std::make_shared<CondicionesComercialesViewController>(kFinWidgetPdv);
    auto* view = push(conditions);
    ASSERT_TRUE(view);
    QTest::mouseClick(view->rightButton(), Qt::LeftButton);
    // Asserted before back(), which must not be called on an empty list.
    ASSERT_EQ(window_->navigator().modals().size(), 1u);
    auto list = std::dynamic_pointer_cast<RappelViewController>(window_->navigator().modals().back());
    ASSERT_TRUE(list);
    // The sheet loads its own rows, so it is settled like a pushed screen before its texts are
    // measured.
    auto* sheet = settle(list);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->rightButton()->text(), QStringLiteral("Aceptar"));
    expectTextsFit(*list, *sheet);
    saveGrab(sheet, "rappeles.png");
    QTest::mouseClick(sheet->rightButton(), Qt::LeftButton);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }));
}

TEST_F(FinanceFrameWidgetsTest, ALongTitleIsShortenedBetweenTheButtons) {
    // Written before the screen is built, so the long name goes into its title.
    tables_->names[kFinWidgetPdv] = u"Hotel Mirador del Puerto y Restaurante de la Playa de Levante";
    auto s = std::make_shared<SituacionFinancieraViewController>(kFinWidgetPdv);
    auto* view = push(s);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->titleLabel()->text().endsWith(QStringLiteral("…"))) << view->titleLabel()->text().toStdString();
    expectTextsFit(*s, *view);
}

// The finance screens are the second edition's: their title and the bar's buttons read on its light green (white
// read at about 2:1).
TEST_F(FinanceFrameWidgetsTest, TheTitleAndTheBarsButtonsRead) {
    auto s = std::make_shared<SituacionFinancieraViewController>(kFinWidgetPdv);
    auto* view = push(s);
    ASSERT_TRUE(view);
    QLabel* title = view->titleLabel();
    ASSERT_FALSE(title->text().isEmpty());
    // A strip 120 wide in the middle of the label, 4 in from its top and bottom: in a label 700
    // wide it runs from x 290 to 409. The title is centred, so the strip holds its letters and the
    // ground behind them.
    const QRect middle(title->width() / 2 - 60, 4, 120, title->height() - 8);
    std::vector<std::pair<QWidget*, QRect>> parts = {{title, middle}};
    for (QPushButton* b : {view->leftButton(), view->rightButton()})
        if (b->isVisible() && !b->text().isEmpty())
            parts.emplace_back(b, b->rect().adjusted(3, 3, -3, -3));
    // The title is always the first part, so two parts mean at least one button is measured;
    // otherwise the test could pass on the title alone.
    ASSERT_GE(parts.size(), 2u) << "the bar shows no button";
    for (const auto& [part, area] : parts) {
        SCOPED_TRACE(part->objectName().toStdString());
        // The picture is taken from the window, with the area mapped into its coordinates, so the
        // ground is what the window really shows behind the text.
        const testing::InkOnGround look =
            testing::inkOnGround(window_->grab(area.translated(part->mapTo(window_.get(), QPoint(0, 0)))).toImage());
        EXPECT_GE(look.contrast, 4.5) << "its text on " << QColor::fromRgb(look.ground).name().toStdString()
                                      << " has a contrast of " << look.contrast;
    }
}

TEST_F(FinanceFrameWidgetsTest, EveryFinanceScreensTextsFitTheirCells) {
    const std::vector<std::shared_ptr<FinanceFrameScreen>> screens = {
        std::make_shared<CondicionesComercialesViewController>(kFinWidgetPdv),
        std::make_shared<pagosBloqueosViewController>(kFinWidgetPdv),
        std::make_shared<rutasFrecuenciasViewController>(kFinWidgetPdv),
        std::make_shared<RappelDetailViewController>(tables_->rappelRows[kFinWidgetPdv][0],
                                                     tables_->lines[std::u16string(kFinWidgetPdv) + u"/R-2026-01"]),
    };
    for (const auto& s : screens) {
        auto* view = push(s);
        ASSERT_TRUE(view) << platform::u8(s->className());
        // An empty table would pass the fit check without one text being measured.
        EXPECT_GT(view->table()->rowCount(), 0) << platform::u8(s->className());
        expectTextsFit(*s, *view);
        saveGrab(view, (s->className() == u"pagosBloqueosViewController" ? "pagos.png"
                        : s->className() == u"rutasFrecuenciasViewController" ? "rutas.png"
                        : s->className() == u"RappelDetailViewController"     ? "rappel-detalle.png"
                                                                              : "condiciones.png"));
    }
}

TEST_F(FinanceFrameWidgetsTest, AScreenWithNothingToShowSaysSo) {
    const char16_t kBare[] = u"0000100099";  // a point of sale without terms, rappels or further data
    // Only the name is given, so the title has its text while the tables stay empty.
    tables_->names[kBare] = u"Bar Nuevo";
    struct Case {
        const char* name;
        std::shared_ptr<FinanceFrameScreen> screen;
    };
    const std::vector<Case> cases = {
        {"condiciones", std::make_shared<CondicionesComercialesViewController>(kBare)},
        {"rappeles", std::make_shared<RappelViewController>(kBare)},
        {"pagos", std::make_shared<pagosBloqueosViewController>(kBare)},
    };
    for (const auto& c : cases) {
        auto* view = push(c.screen);
        ASSERT_TRUE(view) << c.name;
        EXPECT_TRUE(view->emptyLabel()->isVisible()) << c.name;
        EXPECT_EQ(view->emptyLabel()->text(), QStringLiteral("No hay datos para mostrar")) << c.name;
        // The table gives way to the text; the two are not shown together.
        EXPECT_FALSE(view->table()->isVisible()) << c.name;
        EXPECT_GE(view->emptyLabel()->geometry().top(), view->titleLabel()->geometry().bottom()) << c.name;
        // Popped so that the next case starts from the same empty pane.
        window_->navigator().pop(ui::Pane::detail, false);
    }
    // A point of sale with rows shows its tables and no such text.
    for (const auto& s : std::vector<std::shared_ptr<FinanceFrameScreen>>{
             std::make_shared<CondicionesComercialesViewController>(kFinWidgetPdv),
             std::make_shared<RappelViewController>(kFinWidgetPdv),
             std::make_shared<pagosBloqueosViewController>(kFinWidgetPdv)}) {
        auto* view = push(s);
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->emptyLabel()->isVisible()) << platform::u8(s->className());
        EXPECT_TRUE(view->table()->isVisible()) << platform::u8(s->className());
        window_->navigator().pop(ui::Pane::detail, false);
    }
}

}  // namespace
}  // namespace app
