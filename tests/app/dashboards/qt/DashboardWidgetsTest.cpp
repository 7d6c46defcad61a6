// The dashboards' widget offscreen: the monthly sales dashboard's beer table and its flip to non-beer (a
// one-second flip, a second switch during one ending it), closing
// with a pinch or Esc (the container is told), the distributor's profit and loss switching between the month
// and the year to date, and the links bars' captions read whole in the part of each button left in view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <iterator>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QGesture>
#include <QtWidgets/QGestureEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "app/dashboards/DashboardTestData.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/resources/AppImages.h"
#include "app/shell/ShellFixture.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

using testing::variantWith;

// Stands in for the container that opens a dashboard. It only counts how often it is told to
// close; the other delegate calls do nothing, so following a link has no effect here. The count
// starts at 0 for each test, as GoogleTest builds a new fixture object every time, and adds up
// over the dashboards closed within one test.
struct Container : PdvCuadroDeMandoDelegate {
    int cancelled = 0;
    void cancelarCuadroMando() override { ++cancelled; }
    void metodoDelegadoAAEE() override {}
    void metodoDelegadoCommTerms() override {}
    void metodoDelegadoCommTermsMain() override {}
    void metodoDelegadoActividades() override {}
    void metodoDelegadoInfGeneral() override {}
    void metodoDelegadoDistribuidor() override {}
    void metodoDelegadoInformacionVentas() override {}
    void metodoDelegadoInstalacionesBarril() override {}
    void metodoDelegadoInstalaciones() override {}
    void metodoDelegadoCondiciones() override {}
    void metodoDelegadoDistribuidorMarca() override {}
};

class DashboardWidgetsTest : public testing::ShellTest {
  protected:
    // Runs once before the first test of the suite. The application object has to come first,
    // since Qt cannot create widgets without one; the images and dashboard views registered after
    // it then serve every test.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        dashboardsqt::registerDashboardViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        install(variantWith(u"VOQ"));
        // The fixture keeps its own pointer to the data it installs, so a test can still change
        // the tables after SetUp. Such changes have to be made before the screen that reads them
        // loads.
        data_ = std::make_shared<testing::TableDashboardData>();
        DashboardData::install(data_);
        auto& m = *data_->monthly;
        m.name = u"Bar Sol";
        // Three products and three brand totals, the one coded "-" included, make the 6 rows that
        // the beer table is expected to count.
        m.beer = {testing::sku(u"A", u"1"), testing::sku(u"A", u"2"), testing::sku(u"B", u"3")};
        m.brands = {testing::brandTotal(u"A"), testing::brandTotal(u"B"), testing::brandTotal(u"-")};
        // One product and two category totals make the 3 rows expected of the non-beer table. The
        // two tables differ in length, so the row count alone tells which one is shown.
        m.nonBeerRows = {testing::nonBeer(u"AGU", u"X")};
        m.categs = {testing::categTotal(u"AGU"), testing::categTotal(u"-")};
        m.lastNonBeer = {true, u"201403"};
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // Both pointers lead into window_, so they are good only while that window lives. Every
        // test therefore has to be done with navigation and alerts before TearDown releases it.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        // A load still running is given time to end before the screen goes. screen_ is null when a
        // test never reached present(), hence the check.
        if (screen_)
            ui::qt::testing::processUntil([&] { return !screen_->loading(); });
        // The order matters: first the fixture's hold on the screen, then the window with its
        // views, then a short turn of the event loop for whatever their end left queued, and only
        // then the bridge. The data is uninstalled last, when no view is left to read it.
        screen_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        DashboardData::install(nullptr);
        ShellTest::TearDown();
    }
    // Shows the screen full size and returns its view once the first load is over. The view is
    // null if the navigator has none of this type for the screen, so callers assert on it before
    // use. A method that returns a value cannot use ASSERT, so a load that times out is reported
    // here and the test goes on.
    dashboardsqt::DashboardView* present(std::shared_ptr<DashboardScreen> screen) {
        // Kept for TearDown, which waits on the last screen presented. A second call replaces the
        // first screen, so a test that shows several closes each one before the next.
        screen_ = screen;
        window_->navigator().present(screen, ui::Presentation::fullScreen());
        // Not loading is not enough by itself: a screen still at generation 0 does not pass
        // either, so the wait cannot end before anything has been loaded.
        EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !screen->loading() && screen->generation() > 0; }));
        ui::qt::testing::processFor(0.4);
        return dynamic_cast<dashboardsqt::DashboardView*>(window_->navigator().viewFor(screen));
    }
    // Beside the test program, in the build folder, wherever the program was started from.
    static void saveGrab(QWidget* view, const char* name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/dashboard-grabs");
        // Creates the folder when needed and succeeds if it is already there. The pictures are for
        // looking at: no test compares them, and a later run overwrites those of the same name.
        QDir().mkpath(folder);
        view->grab().save(folder + QStringLiteral("/") + QString::fromLatin1(name));
    }

    // Each link of the shown dashboard reads its caption as a text of a readable size, whole inside the part of
    // its button that no later button covers, and every text of the view fits.
    void expectCaptionsFit(dashboardsqt::DashboardView* view, const DashboardScreen& screen, const QString& name) {
        // What each links-bar picture reads.
        static const std::pair<const char16_t*, const char*> kCaptions[] = {
            {u"B_Datos_Logisticos.png", "Datos Logísticos"},
            {u"B_Actividades.png", "Actividades"},
            {u"B_Cuenta_de_Resultado.png", "Cuenta de Resultado"},
            {u"B_Informe_Venta_Dist.png", "Informe de Ventas"},
            {u"B_Comentario.png", "Comentarios"},
            {u"BInformacion_general.png", "Información General"},
            {u"BActividades.png", "Actividades"},
            {u"BPDV_AAEE.png", "AAEE"},
            {u"BPDV_Instalaciones.png", "Instalaciones"},
        };
        constexpr int kLeastReadableSize = 11;
        ui::qt::DrawnTexts::Recording recording;
        // Two lists of the same view's texts, matched below by their wording: this one gives the
        // rectangle each text's ink covers, the next one the font it was drawn with.
        const auto shown = testsupport::textfit::shownTexts(view);
        const auto drawn = ui::qt::DrawnTexts::of(view);
        const auto links = screen.links();
        // Without this check a dashboard with no links would pass, as the loop would have nothing
        // to look at.
        ASSERT_FALSE(links.empty()) << name.toStdString();
        for (std::size_t i = 0; i < links.size(); ++i) {
            const auto* entry = std::find_if(std::begin(kCaptions), std::end(kCaptions),
                                             [&](const auto& c) { return links[i].image.name == c.first; });
            // A picture missing from the table stops the check here, so a new links-bar button
            // needs its caption added above.
            ASSERT_NE(entry, std::end(kCaptions));
            const QString caption = QString::fromUtf8(entry->second);
            SCOPED_TRACE(name.toStdString() + ": " + entry->second);
            const auto text = std::find_if(shown.begin(), shown.end(), [&](const auto& t) { return t.text == caption; });
            ASSERT_NE(text, shown.end()) << "no caption drawn as text";
            const auto font = std::find_if(drawn.begin(), drawn.end(), [&](const auto& d) { return d.text == caption; });
            ASSERT_NE(font, drawn.end());
            // Qt gives -1 as the pixel size of a font that was set in points, so a caption passes
            // only if its font is set in pixels, at 11 or more.
            EXPECT_GE(font->font.pixelSize(), kLeastReadableSize);
            const QRect frame = ui::qt::toQRect(links[i].frame).toRect();
            EXPECT_TRUE(frame.contains(text->ink)) << text->ink.x() << "," << text->ink.width();
            // Only later links are compared, because a later button lies over an earlier one. With
            // a first button from x 0 to 199 and a second starting at 180, a caption whose ink
            // ends at 185 is inside its own frame but fails here; one ending at 170 passes. The
            // last link has nothing above it.
            for (std::size_t j = i + 1; j < links.size(); ++j)
                EXPECT_FALSE(ui::qt::toQRect(links[j].frame).toRect().intersects(text->ink))
                    << "under the next button";
        }
        // Covers all texts of the view, not just the captions. Each misfit is a failure of its own
        // that does not stop the loop, so one run lists them all.
        for (const auto& m : testsupport::textfit::misfits(view, name))
            ADD_FAILURE() << m.toStdString();
    }

    std::shared_ptr<testing::TableDashboardData> data_;
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<DashboardScreen> screen_;
    // Screens are given its plain address. As a fixture member it outlives both screen_ and
    // window_, which TearDown releases before the fixture itself is destroyed.
    Container container_;
};

TEST_F(DashboardWidgetsTest, TheMonthlyDashboardShowsTheBeerTableAndTheSegmentFlipsToNonBeer) {
    auto sales = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, u"0000100001");
    sales->setCuadroDeMandoDelegate(&container_);
    auto* view = present(sales);
    ASSERT_TRUE(view);
    EXPECT_EQ(sales->shownTable()->kind(), SalesTableKind::monthlyBeer);
    EXPECT_EQ(sales->numberOfRows(), 6);
    // Asserted rather than expected, since the lines below use both buttons directly.
    ASSERT_TRUE(view->segmentButton(0) && view->segmentButton(1));
    EXPECT_TRUE(view->segmentButton(0)->isChecked());
    saveGrab(view, "monthly-beer.png");

    QTest::mouseClick(view->segmentButton(1), Qt::LeftButton);
    // Checked straight after the click, with no wait: the sales dashboard changes its segment and
    // table at once, and only the flip drawn over them takes time.
    EXPECT_EQ(sales->selectedSegment(), 1);
    EXPECT_EQ(sales->shownTable()->kind(), SalesTableKind::monthlyNonBeer);
    EXPECT_TRUE(view->segmentButton(1)->isChecked());
    EXPECT_EQ(sales->numberOfRows(), 3);
    saveGrab(view, "monthly-nonbeer.png");
}

// Made with a month code, the monthly dashboard shows that month while the point of sale has no figures of its own,
// with its headers and no lines; a point of sale with figures shows its latest month instead.
TEST_F(DashboardWidgetsTest, AMonthlyDashboardMadeWithAMonthCodeShowsThatMonthUntilFiguresChooseAnother) {
    auto& m = *data_->monthly;
    // A copy, not a reference, so the rows survive the clear below and can be put back for the
    // second half. The brand totals are not put back, so that half runs on the product rows alone.
    const auto figures = m.beer;
    m.beer.clear();
    m.brands.clear();
    auto given = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, u"0000100001", u"201503");
    // Read before the screen is presented, so this is the month from the constructor and not one
    // found by loading.
    EXPECT_EQ(given->codigMes(), u"201503") << "set as it is made";
    given->setCuadroDeMandoDelegate(&container_);
    auto* view = present(given);
    ASSERT_TRUE(view);
    EXPECT_EQ(given->codigMes(), u"201503");
    EXPECT_EQ(given->numberOfRows(), 0);
    EXPECT_NE(given->shownTable()->tituloActual().find(u"marzo/2015"), std::u16string::npos);
    saveGrab(view, "monthly-given-month.png");
    // The first dashboard has to be gone before the second is presented; the short wait lets its
    // closing run.
    window_->navigator().dismiss(given);
    ui::qt::testing::processFor(0.4);

    m.beer = figures;
    auto replaced = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, u"0000100001", u"201503");
    replaced->setCuadroDeMandoDelegate(&container_);
    ASSERT_TRUE(present(replaced));
    // The same month code is passed as in the first half, 201503, but now there are figures, and
    // their month 201403 takes its place.
    EXPECT_EQ(replaced->codigMes(), u"201403") << "the latest month with figures";
    EXPECT_NE(replaced->shownTable()->tituloActual().find(u"marzo/2014"), std::u16string::npos);
}

TEST_F(DashboardWidgetsTest, TheRowsFollowAVerticalDragOnTheTableRowByRow) {
    auto& m = *data_->monthly;
    m.beer.clear();
    // Forty products with distinct codes: the capital runs through A to Z and the small letter
    // changes after every 26. So i = 0 gives "PAa", i = 26 gives "PAb" and i = 39 gives "PNb".
    for (int i = 0; i < 40; ++i)
        m.beer.push_back(testing::sku(u"A", std::u16string(u"P") + static_cast<char16_t>(u'A' + i % 26) +
                                                static_cast<char16_t>(u'a' + i / 26)));
    auto sales = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, u"0000100001");
    sales->setCuadroDeMandoDelegate(&container_);
    auto* view = present(sales);
    ASSERT_TRUE(view);
    const double h = sales->rowHeight();
    const auto frame = sales->tableFrame();
    // Rounded down, so that only rows shown whole count. The last expectation of this test relies
    // on the same number.
    const int visible = static_cast<int>(frame.height() / h);
    // The margin keeps the three-row drag away from the end of the table. With fewer rows the end
    // would stop it early and the counts below would mean nothing.
    ASSERT_GT(sales->numberOfRows(), visible + 5) << "more rows than the table shows";
    // The middle of the table, in the view's coordinates: the table's frame is measured from the
    // content's origin, so that offset is added to y.
    const QPoint start(static_cast<int>(frame.x() + frame.width() / 2),
                       static_cast<int>(sales->contentOrigin() + frame.y() + frame.height() / 2));
    // Drags by a number of rows from the same start point each time. A positive number moves the
    // finger up and brings later rows: with rows 20 pixels high, drag(3) ends 60 pixels above the
    // start, passing 20 and 40. With release false the button stays down, and the caller has to
    // let it go.
    const auto drag = [&](double rows, bool release = true) {
        const QPoint to = start - QPoint(0, static_cast<int>(std::lround(rows * h)));
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 3; ++i) {
            const QPoint p = start + (to - start) * i / 3;
            // Built by hand so that it states the left button as held, which tells a drag from a
            // plain move. The changed button is NoButton, as Qt has it for moves. sendEvent
            // delivers it before returning, so firstRow() can be read right after.
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(view->mapToGlobal(p)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &move);
        }
        if (release)
            QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    };
    EXPECT_EQ(view->firstRow(), 0);
    drag(3, false);  // the finger up three rows: the rows go with it, while it is still down
    EXPECT_EQ(view->firstRow(), 3);
    // Ends the drag left open above, at the very point it had reached, so that the release itself
    // adds no movement.
    QTest::mouseRelease(view, Qt::LeftButton, {}, start - QPoint(0, static_cast<int>(std::lround(3 * h))));
    EXPECT_EQ(view->firstRow(), 3) << "they stay where the finger left them";
    saveGrab(view, "monthly-dragged.png");
    // Only whole rows count: 1.2 rows down from first row 3 goes back one, to 2.
    drag(-1.2);  // down a little more than a row
    EXPECT_EQ(view->firstRow(), 2);
    // From row 2, ten rows back would be -8; the table stops at 0.
    drag(-10);
    EXPECT_EQ(view->firstRow(), 0) << "no row before the first";
    // Far more than there is to scroll. The first row stops where the last full page begins, at
    // the number of rows less the visible ones.
    drag(100);
    EXPECT_EQ(view->firstRow(), sales->numberOfRows() - visible) << "the last row stays at the bottom";
}

TEST_F(DashboardWidgetsTest, APinchOrEscClosesTheDashboardAndTellsTheContainer) {
    auto sales = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, u"0000100001");
    sales->setCuadroDeMandoDelegate(&container_);
    auto* view = present(sales);
    ASSERT_TRUE(view);
    // The gesture and its event can live on the stack because sendEvent handles them before it
    // returns. The pinch is left at its defaults, so its mere arrival has to close the dashboard,
    // whatever its scale.
    QPinchGesture pinch;
    QGestureEvent gesture(QList<QGesture*>{&pinch});
    QCoreApplication::sendEvent(view, &gesture);
    // Closing takes some turns of the event loop, so the test waits for the navigator's list of
    // modals to empty before it counts the calls.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }));
    EXPECT_EQ(container_.cancelled, 1);

    auto again = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, u"0000100001");
    again->setCuadroDeMandoDelegate(&container_);
    ASSERT_TRUE(present(again));
    // The key goes to the window, not to the dashboard's view, so this also covers the way from
    // one to the other. The count of 2 includes the pinch above.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }));
    EXPECT_EQ(container_.cancelled, 2);
}

TEST_F(DashboardWidgetsTest, TheSwitchFlipsTheTablesOverInOneSecondAndASecondSwitchEndsTheRunningFlip) {
    auto sales = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, u"0000100001");
    sales->setCuadroDeMandoDelegate(&container_);
    auto* view = present(sales);
    ASSERT_TRUE(view);
    // A reference to the view's own flip, so each later call reads its state at that moment, over
    // all the flips of this test.
    const auto& flip = view->flip();
    EXPECT_FALSE(flip.running());

    // To non-beer: a flip from the left over the table's area, that ends by itself.
    QTest::mouseClick(view->segmentButton(1), Qt::LeftButton);
    EXPECT_TRUE(flip.running());
    EXPECT_EQ(flip.from(), ui::qt::FlipTransition::From::left);
    EXPECT_EQ(flip.area().top(), static_cast<int>(sales->contentOrigin() + sales->tableFrame().y()));
    // 0.3 of the one second, so the flip must still be running, with enough time left for a slow
    // machine.
    ui::qt::testing::processFor(0.3);
    EXPECT_TRUE(flip.running()) << "a flip lasts a second";
    saveGrab(view, "monthly-flip.png");
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !flip.running(); }));
    EXPECT_EQ(sales->shownTable()->kind(), SalesTableKind::monthlyNonBeer);

    // The same segment again: nothing turns.
    QTest::mouseClick(view->segmentButton(1), Qt::LeftButton);
    EXPECT_FALSE(flip.running());

    // Back to beer, and at once to non-beer again: the first flip ends on beer, the second turns to non-beer.
    QTest::mouseClick(view->segmentButton(0), Qt::LeftButton);
    // Going back turns the other way: segment 1 comes in from the left, segment 0 from the right.
    // The direction is what tells the two flips apart below.
    EXPECT_TRUE(flip.running());
    EXPECT_EQ(flip.from(), ui::qt::FlipTransition::From::right);
    EXPECT_EQ(sales->shownTable()->kind(), SalesTableKind::monthlyBeer);
    // No events are processed between the two clicks, so the first flip is surely unfinished.
    // Running is true for either flip; only the change from right to left shows that the second
    // has taken over.
    QTest::mouseClick(view->segmentButton(1), Qt::LeftButton);
    EXPECT_TRUE(flip.running());
    EXPECT_EQ(flip.from(), ui::qt::FlipTransition::From::left);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !flip.running(); }));
    EXPECT_EQ(sales->selectedSegment(), 1);
    EXPECT_EQ(sales->shownTable()->kind(), SalesTableKind::monthlyNonBeer);
    EXPECT_TRUE(view->segmentButton(1)->isChecked());
    EXPECT_EQ(sales->numberOfRows(), 3);
    saveGrab(view, "monthly-flip-ended.png");
}

TEST_F(DashboardWidgetsTest, TheDistributorProfitAndLossSwitchesBetweenMonthAndYearToDate) {
    ProfitLossRow month;
    month.codConcep = u"01";
    month.codigMes = u"201403";
    month.desConcep = u"Ventas brutas";
    month.euros = testing::dec("1234567.89");
    ProfitLossRow year = month;
    year.codigMes = u"201312";
    data_->profit[ProfitLossKind::distributorMonth] = {month};
    // The year gets two lines and the month one, so the row count shows which table was loaded.
    // The second line starts as a copy and gets its own concept code below.
    data_->profit[ProfitLossKind::distributorYear] = {year, year};
    data_->profit[ProfitLossKind::distributorYear][1].codConcep = u"02";
    auto profit = std::make_shared<ProfitLossDashboard>(true, u"D1");
    auto* view = present(profit);
    ASSERT_TRUE(view);
    EXPECT_EQ(profit->shownTable()->kind(), ProfitLossKind::distributorMonth);
    EXPECT_EQ(profit->numberOfRows(), 1);
    saveGrab(view, "distributor-profit-month.png");
    QTest::mouseClick(view->segmentButton(1), Qt::LeftButton);
    // Unlike the sales segments, this switch loads its figures, so the table is read only after
    // loading has ended.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !profit->loading(); }));
    EXPECT_EQ(profit->shownTable()->kind(), ProfitLossKind::distributorYear);
    EXPECT_EQ(profit->numberOfRows(), 2);
    QTest::mouseClick(view->segmentButton(0), Qt::LeftButton);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !profit->loading(); }));
    EXPECT_EQ(profit->shownTable()->kind(), ProfitLossKind::distributorMonth);
    EXPECT_EQ(profit->numberOfRows(), 1);
}

// A distributor or a point of sale without figures: the tables say so under their headers, and a table with
// figures does not.
TEST_F(DashboardWidgetsTest, ATableWithoutFiguresSaysSo) {
    struct Case {
        const char* name;
        // Makes the screen only when its turn comes, so that each is created just before it is
        // presented.
        std::function<std::shared_ptr<DashboardScreen>()> make;
    };
    const std::vector<Case> cases = {
        {"distributor profit", [] { return std::make_shared<ProfitLossDashboard>(true, u"D1"); }},
        {"point-of-sale profit", [] { return std::make_shared<ProfitLossDashboard>(false, u"0000100001"); }},
        {"distributor purchases", [] { return std::make_shared<DISTAgrupacionMarcaViewController>(u"D1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = c.make();
        auto* view = present(screen);
        ASSERT_TRUE(view);
        EXPECT_EQ(screen->numberOfRows(), 0);
        ASSERT_TRUE(view->emptyLabel());
        EXPECT_TRUE(view->emptyLabel()->isVisible());
        EXPECT_EQ(view->emptyLabel()->text(), QStringLiteral("No hay datos para mostrar"));
        // Moved down by the content's origin, because the label's geometry is in the view's
        // coordinates and the table's frame is not.
        const QRect table = ui::qt::toQRect(screen->tableFrame()).toRect().translated(0, screen->contentOrigin());
        EXPECT_TRUE(table.contains(view->emptyLabel()->geometry())) << "under the headers, where the rows would be";
        // Closes this dashboard so that the next case starts with no modal open. If it stays open
        // the test stops here, as the following cases would run on top of it.
        QTest::mouseClick(view->backButton(), Qt::LeftButton);
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }));
        ui::qt::testing::processFor(0.4);
    }
    // The year to date has a row, the month none: the text follows the switch.
    ProfitLossRow year;
    year.codConcep = u"01";
    year.codigMes = u"201312";
    year.desConcep = u"Ventas brutas";
    year.euros = testing::dec("1500");
    data_->profit[ProfitLossKind::distributorYear] = {year};
    auto profit = std::make_shared<ProfitLossDashboard>(true, u"D1");
    auto* view = present(profit);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    QTest::mouseClick(view->segmentButton(1), Qt::LeftButton);
    // Waits for the row as well as for the end of loading, so a moment before the load has begun
    // cannot pass for its end. The short wait after it lets the view bring its label up to date.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !profit->loading() && profit->numberOfRows() == 1; }));
    ui::qt::testing::processFor(0.05);
    EXPECT_FALSE(view->emptyLabel()->isVisible());
}

// The distributor's bar lays its second button over the end of the first ("Datos Logísticos" under
// "Actividades"): each caption keeps to what stays in view.
TEST_F(DashboardWidgetsTest, TheDistributorsLinksReadTheirCaptionsWholeInTheVisiblePartOfEachButton) {
    auto profit = std::make_shared<ProfitLossDashboard>(true, u"D1");
    auto* view = present(profit);
    ASSERT_TRUE(view);
    // The name only marks this dashboard in the failure messages; it is not compared with a title
    // on the screen.
    expectCaptionsFit(view, *profit, QStringLiteral("Cuenta de Resultados"));
    saveGrab(view, "distributor-links.png");
}

// The distributor's purchase report as its dashboard shows it: its two-line column titles ("% Var Hls R s/AA")
// read whole in their header band, above the rows, and its links read their captions.
TEST_F(DashboardWidgetsTest, ThePurchaseReportsColumnTitlesReadWholeInItsDashboard) {
    data_->resellers[u"D1"] = u"Bebidas del Sur S.A.";
    for (const auto* brand : {u"A", u"B", u"-"}) {
        BrandPurchaseRow r;
        r.codMarca = brand;
        r.codigMes = u"201405";
        r.desMarca = std::u16string(u"Marca ") + brand;
        r.vol = testing::dec("123.45");
        r.varVol = testing::dec("-2.5");
        r.porcPeso = testing::dec("40");
        data_->purchases.push_back(r);
    }
    auto purchases = std::make_shared<DISTAgrupacionMarcaViewController>(u"D1");
    auto* view = present(purchases);
    ASSERT_TRUE(view);
    expectCaptionsFit(view, *purchases, QStringLiteral("Informe Compra Distribuidor"));
    saveGrab(view, "distributor-purchases.png");
    // The rows are painted over what lies in their area: each column title ends above it.
    const int firstRow = view->tableArea().top();
    int titles = 0;
    for (const auto& t : testsupport::textfit::shownTexts(view))
        if (t.text == QStringLiteral("% Var Hls R s/AA")) {
            ++titles;
            // QRect::bottom() is the last row of pixels inside the rectangle, so the title and the
            // rows share none when it is less than the area's top: with rows from 100, ink may
            // reach 99.
            EXPECT_LT(t.ink.bottom(), firstRow) << "its second line under the rows, down to " << t.ink.bottom();
        }
    // Two columns carry this title. Without the count, a title drawn with other wording would skip
    // the check in the loop and the test would still pass.
    EXPECT_EQ(titles, 2);
}

TEST_F(DashboardWidgetsTest, ThePointOfSalesDailyLinksReadTheirCaptionsWholeInTheirButtons) {
    // SetUp fills in no daily figures; this test looks only at the texts and the links bar, not at
    // the rows.
    auto sales = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::daily, u"0000100001");
    sales->setCuadroDeMandoDelegate(&container_);
    auto* view = present(sales);
    ASSERT_TRUE(view);
    expectCaptionsFit(view, *sales, QStringLiteral("Información de Salidas"));
    saveGrab(view, "daily-links.png");
}

}  // namespace
}  // namespace app
