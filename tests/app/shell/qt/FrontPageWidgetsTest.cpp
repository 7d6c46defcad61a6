// The front page's widget offscreen: the title bar and the banner, the statistics panel pulled down by a drag with
// the status panel's rows in it and pushed back up, the restart cover, and the program's screenshot.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <filesystem>

#include "app/resources/AppImages.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/FrontPageLinks.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/XoStatusConnect.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/InkContrast.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "app/shell/qt/ShellViews.h"
#include "platform/files/ApplicationHome.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/NetworkStatus.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::testing {
namespace {

// The status panel's seven rows, as the status table shows them (titles and details of a connected device).
class StatusRows final : public ui::Screen, public ui::TableSource, public FrontPageStatusPanel {
  public:
    std::u16string className() const override { return u"StatusRows"; }
    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return 7; }
    ui::CellModel cell(ui::IndexPath path) const override {
        // The table is built once and shared by all instances. at() throws for a row outside 0 to
        // 6; a negative row turns into a huge size_t and throws as well.
        static const std::vector<std::vector<std::u16string>> rows = {
            {u"Conexión activa", u"Conexión Wifi"},
            {u"Estado de la conexión", u"Conectado"},
            {u"Operaciones pendientes", u"0"},
            {u"Tipo de aplicación", u"ZOLT"},
            {u"Última sincronización", u"01/01/1970 01:00:00"},
            {u"Versión", u"1.0"},
            {u"", u""},
        };
        ui::CellModel c;
        c.texts = rows.at(static_cast<std::size_t>(path.row));
        // Six rows of 40 and the empty seventh of 50 add up to 290 points, less than the 350
        // points of table height that the drag test expects.
        c.height = path.row == 6 ? 50 : 40;
        return c;
    }

    // The panel's view is the object itself, so an instance must be owned by a shared_ptr, as
    // SetUp() does with make_shared; on a plain stack object shared_from_this() would throw.
    ui::ScreenPtr view() override { return shared_from_this(); }
    // Only the last count is kept. It starts at 0, so the -1 read at the end of the drag test can
    // only have come through this call.
    void setOperacionesPendientes(std::int32_t count) override { pending = count; }
    void getPendingObjects() override {}
    void sincronizacionCompletada(bool) override {}
    std::u16string syncButtonTitle() const override { return u"Sincronizar"; }
    void setSyncButtonEnabled(bool) override {}

    int pending = 0;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event travel on to the widget, which still paints itself; true would
        // swallow the paint and leave the widget undrawn.
        return false;
    }
    int count = 0;
};

class FrontPageWidgetsTest : public ShellTest {
  protected:
    static void SetUpTestSuite() {
        // The application comes first because Qt needs it before the first widget is made. The
        // registrations are done once and serve every test of the suite.
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        shellqt::registerShellViews();
        shellqt::registerFrontPageViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // The context holds plain pointers into window_ and network_. A test that replaces window_
        // has to set them again, or the page would use the destroyed window's navigator and
        // alerts.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        AppContext::current().network = &network_;
        window_->show();
        rows_ = std::make_shared<StatusRows>();
    }
    void TearDown() override {
        // The fixture lets go of the page before the window, then runs the loop briefly so that
        // events left by the closing are handled while the base fixture is still set up. bridge_
        // and rows_ are members and last beyond this.
        page_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.05);
        ShellTest::TearDown();
    }

    // Builds a page cut off from the outside: the status is a fixed 103, under which the first
    // test expects the connected banner, and background jobs are dropped without running. The
    // panel factory hands out the fixture's own rows_, so a test can read what the page told them.
    // It captures this, so the page must not outlive the fixture.
    std::shared_ptr<DetailViewController> makePage() {
        DetailViewController::Services s;
        s.connectionStatus = [] { return 103; };
        s.runInBackground = [](std::function<void()>) {};
        s.makeStatusPanel = [this](DetailViewController&) { return rows_; };
        return std::make_shared<DetailViewController>(std::move(s));
    }
    shellqt::FrontPageWidget* show() {
        // The page is kept in a member because the tests go on to drive it. The returned widget is
        // only borrowed from the window and is null if the navigator made another type, which is
        // why callers assert on it first.
        page_ = makePage();
        window_->navigator().showSplitView(nullptr, page_);
        return dynamic_cast<shellqt::FrontPageWidget*>(window_->navigator().viewFor(page_));
    }
    // A finger's drag over the page, from (x, y) of `w` by dy points.
    static void drag(QWidget* w, int x, int y, int dy) { ui::qt::testing::dragAt(w, {x, y}, {0, dy}); }

    // Declared first and so destroyed last: the loop bridge is still there while the window and
    // the page go.
    ui::qt::MainLoopBridge bridge_;  // the page's timers run in Qt's loop
    ui::FixedNetworkStatus network_{ui::NetworkKind::wifi};
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<StatusRows> rows_;
    std::shared_ptr<DetailViewController> page_;
};

TEST_F(FrontPageWidgetsTest, FrontPageShowsTheTitleAndTheBanner) {
    auto* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), QSize(703, 748));
    auto* banner = view->bannerView();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->parentWidget(), view->content());
    EXPECT_EQ(banner->geometry(), QRect(90, 650, 520, 48));
    EXPECT_TRUE(banner->isVisible());
    // The banner takes its new look through timers, so the test polls for up to 5 seconds; the
    // text is compared only once the look has arrived.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return page_->statusConnect()->background().name == u"alert-info.png"; }, 5));
    EXPECT_EQ(page_->statusConnect()->textInfo().text(), u"Conectado con servidor OnLine");
    EXPECT_FALSE(ui::qt::ImageCatalogue::isPlaceholder({DetailViewController::kLogoImage}));
    // The banner follows the page's later triggers.
    page_->showFailureOnConnect();
    EXPECT_EQ(page_->statusConnect()->textInfo().text(), u"Desconectado");
    // Nothing runs the event loop between the post and the check, so the label has to change
    // within the post itself.
    platform::NotificationCenter::defaultCenter().post(std::u16string(u"CONNECTION_TIMEOUT"));
    EXPECT_EQ(view->connectionLabel()->text(), QStringLiteral("Conexión Timeout"));
    view->grab().save(QStringLiteral("front-page-banner.png"));
}

// The second edition's title "VOQ+" reads on its light green bar (white read at about 2:1).
TEST_F(FrontPageWidgetsTest, TheSecondEditionsTitleReadsOnItsBar) {
    // The edition is installed while no window exists, so the new window and page are built
    // entirely under it. The context's pointers still name the old window and are set again before
    // the page is shown.
    window_.reset();
    install(variantWith(u"VOQ"));
    window_ = std::make_unique<ui::qt::AppWindow>();
    AppContext::current().navigator = &window_->navigator();
    AppContext::current().alerts = &window_->alerts();
    AppContext::current().network = &network_;
    window_->show();
    auto* view = show();
    ASSERT_NE(view, nullptr);
    // The measurement below knows only pixels, so the test first makes sure that the expected
    // title is the one on the bar.
    ASSERT_EQ(page_->title(), u"VOQ+");
    // A strip 120 wide around the middle of the bar: for a view 703 wide it starts at 703 / 2 - 60
    // = 291. It has to hold more bar than letters, since the commonest colour is taken as the
    // ground. A bar without any ink would give a contrast of 1 and fail.
    const InkOnGround look = inkOnGround(view->grab(QRect(view->width() / 2 - 60, 0, 120, 44)).toImage());
    EXPECT_GE(look.contrast, 4.5) << "the title on " << QColor::fromRgb(look.ground).name().toStdString()
                                  << " has a contrast of " << look.contrast;
}

// The star of the menu pane draws the action priority's title. The download of the priority usually ends after
// the split view is up: its answer redraws the star, which said "No está disponible" until then.
TEST_F(FrontPageWidgetsTest, ADownloadedPriorityRedrawsTheStarWithItsTitle) {
    // The suite registers only the shell and front page views; this test also needs the menu
    // pane's widget.
    shellqt::registerMenuPaneViews();
    // Links and menu share one surface, and page and menu are connected before they are shown, so
    // the answer below finds the route to the star already in place.
    auto surface = std::make_shared<SplitViewSurface>();
    FrontPageLinks links(surface);
    auto menu = std::make_shared<RootViewController>(surface);
    page_ = makePage();
    links.connect(page_, menu);
    window_->navigator().showSplitView(menu, page_);
    auto* pane = dynamic_cast<shellqt::RootViewControllerWidget*>(window_->navigator().viewFor(menu));
    ASSERT_NE(pane, nullptr);
    const auto buttons = pane->buttons();
    const auto star = std::find_if(buttons.begin(), buttons.end(), [](auto* b) { return b->menuButton().star; });
    ASSERT_NE(star, buttons.end());
    // Checks the starting text, so that the title found at the end is known to have come from the
    // answer.
    EXPECT_EQ(RootViewController::getStarPressed(false).all<ui::DrawText>().at(0).text, u"No está disponible");
    PaintCounter paints(*star);
    ui::qt::testing::processFor(0.3);  // the first drawing
    // Paints of the first appearance do not count. From here on a paint stands for a redraw after
    // the answer.
    paints.count = 0;
    // The answer is handed straight to the operation as status 200 and a JSON body, so no server
    // is involved; its "Titulo" is the text expected on the star.
    GetPrioridadesAccionOp::create()->handleAnswer(
        200,
        R"({"d":{"Gestor":"JGARCIA","Guid":"q80vhk1aRmyV6ZB5ZxTuXA==","Titulo":"Prioridad Q3: Barril en terrazas"}})");
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return paints.count > 0; }, 10)) << "the star was not redrawn";
    EXPECT_EQ(RootViewController::getStarPressed(false).all<ui::DrawText>().at(0).text,
              u"Prioridad Q3: Barril en terrazas");
    (*star)->grab().save(QStringLiteral("front-page-star.png"));
    // The screens go before the links they hold.
    page_.reset();
    window_.reset();
    menu.reset();
}

TEST_F(FrontPageWidgetsTest, DragDownShowsTheStatusRowsAndDragUpTakesThemAway) {
    auto* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->statsContainers().empty());
    // Over the page's content, which leaves the drag to the page.
    drag(view->content(), 350, 150, 120);
    // The container must exist as soon as the drag ends, while its table and its final place are
    // waited for below.
    ASSERT_EQ(view->statsContainers().size(), 1u);
    QFrame* container = view->statsContainers().front();
    EXPECT_EQ(container->property("tag").toLongLong(), 75000005);
    EXPECT_EQ(container->parentWidget(), view->content());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->statusTableIn(container) != nullptr; }, 5));
    // At rest the top 140 of the container's 475 points lie above the content's edge, which leaves
    // 335 below it. The table at y 120 inside it therefore starts at -140 + 120 = -20 in the
    // content and ends at 330.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return container->geometry() == QRect(5, -140, 683, 475); }, 5));
    auto* table = dynamic_cast<ui::qt::TableWidget*>(view->statusTableIn(container));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->geometry(), QRect(2, 120, 678, 350));
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->sectionCount(), 1);
    EXPECT_EQ(table->rowCount(), 7);
    EXPECT_TRUE(table->rectFor({0, 2}).has_value());
    // A second pull while open changes nothing.
    drag(view, 350, 200, 120);
    EXPECT_EQ(view->statsContainers().size(), 1u);
    window_->grab().save(QStringLiteral("front-page-stats.png"));

    drag(view->content(), 350, 500, -120);
    // The table is hidden at once, while the container goes later. The pointer has to be read
    // before that wait, since the table may be deleted along with its container.
    EXPECT_FALSE(table->isVisible());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->statsContainers().empty(); }, 5));
    // Pushing the panel away hands -1 to the status panel as its pending count.
    EXPECT_EQ(rows_->pending, -1);
}

// What lies over the page (the alert tabs, a view of a screen of its own that takes its presses) leaves the swipe to
// the page; a list that scrolls keeps a vertical drag for its own scrolling.
TEST_F(FrontPageWidgetsTest, ADragOverWhatLiesOnThePageIsThePagesSwipeUnlessAListScrollsUnderIt) {
    auto* view = show();
    ASSERT_NE(view, nullptr);
    struct Cover : ui::Screen {
        std::u16string className() const override { return u"Cover"; }
    };
    // The content owns the cover and the list as their Qt parent, so neither is deleted here. The
    // cover spans y 0 to 300 and the list 320 to 520, so each drag starts over just one of them.
    auto* cover = new ui::qt::ScreenView(std::make_shared<Cover>(), view->content());
    cover->setGeometry(0, 0, 703, 300);
    cover->show();
    auto* list = new QScrollArea(view->content());
    list->setGeometry(0, 320, 703, 200);
    auto* rows = new QWidget;
    rows->resize(680, 2000);
    list->setWidget(rows);
    list->show();
    ui::qt::testing::processFor(0.05);
    // The rows are 2000 high in a list of 200. Without a scroll range the list would have no use
    // for the drag, and the next check would prove nothing.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);

    // The list is tried first, while no panel is open: an empty result then shows that this drag
    // opened none. The finger stays inside the list, from y 20 to 140.
    drag(list->viewport(), 300, 20, 120);
    EXPECT_TRUE(view->statsContainers().empty()) << "a drag that scrolls a list opened the panel";
    drag(cover, 350, 100, 120);
    ASSERT_EQ(view->statsContainers().size(), 1u) << "a drag over the covering view did not open the panel";
    // The panel must have its table before the drag up starts.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return view->statusTableIn(view->statsContainers().front()); }, 5));
    drag(cover, 350, 250, -120);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return view->statsContainers().empty(); }, 5))
        << "a drag up over the covering view did not take the panel away";
}

TEST_F(FrontPageWidgetsTest, RestartCoverLiesOverTheSplitView) {
    show();
    page_->mostrarPantallaReinicio();
    const auto modals = window_->navigator().modals();
    ASSERT_EQ(modals.size(), 1u);
    auto* cover = window_->navigator().viewFor(modals.front());
    ASSERT_NE(dynamic_cast<shellqt::RestartCoverWidget*>(cover), nullptr);
    // Gives the cover time to finish appearing before its visibility is checked and the picture is
    // taken.
    ui::qt::testing::processFor(0.4);
    EXPECT_TRUE(cover->isVisible());
    window_->grab().save(QStringLiteral("front-page-restart.png"));
}

TEST_F(FrontPageWidgetsTest, ScreenshotOfTheFirstAppearanceGoesToTheHome) {
    EXPECT_TRUE(shellqt::runsOffscreen());
    EXPECT_EQ(shellqt::frontPageScreenshotPath(), platform::ApplicationHome::root() / "front-page.png");
    // The page is made without show(), because the screenshot hook has to be in place before the
    // page first appears.
    page_ = makePage();
    std::vector<std::filesystem::path> written;
    shellqt::writeScreenshotOnFirstAppearance(
        *page_, window_.get(), shellqt::frontPageScreenshotPath(),
        [&](const std::filesystem::path& p) { written.push_back(p); }, 0.3);
    window_->navigator().showSplitView(nullptr, page_);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !written.empty(); }, 5));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], shellqt::frontPageScreenshotPath());
    // Reading the file back shows that a decodable picture of the window's size was stored, which
    // the callback alone would not tell.
    QImage image(QString::fromStdString(written[0].string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window_->grab().size());
    // A later appearance writes nothing more.
    page_->viewDidAppear();
    // Longer than the 0.3 passed above, so a second screenshot would have time to turn up in the
    // list.
    ui::qt::testing::processFor(0.5);
    EXPECT_EQ(written.size(), 1u);
}

}  // namespace
}  // namespace app::testing
