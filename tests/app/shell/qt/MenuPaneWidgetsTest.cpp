// The menu pane's widget offscreen: the grid per edition and role, entries enabled by their screens, the loading
// overlay over the split view.
#include <gtest/gtest.h>

#include <algorithm>

#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "app/resources/AppImages.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/qt/InkContrast.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app::testing {
namespace {

// A bare screen that fills the detail pane, and in one test also stands for the screen a menu
// entry opens.
class PlainPane : public ui::Screen {
  public:
    std::u16string className() const override { return u"PlainPane"; }
};

// The bar's shown widget of that object name (one it replaced may wait for its deletion, hidden).
template <typename W>
W* shownIn(QWidget* bar, const QString& name) {
    // findChildren() also looks through nested children. isVisibleTo() asks whether the widget
    // would show if the bar did, so the answer does not depend on the bar's own visibility. With
    // no match the result is null.
    for (auto* w : bar->findChildren<W*>(name))
        if (w->isVisibleTo(bar))
            return w;
    return nullptr;
}

// Unlike PlainPane it has a title, which the back button test expects to read on the navigation
// bar.
class ListPane : public ui::Screen {
  public:
    std::u16string className() const override { return u"ListPane"; }
    std::u16string title() const override { return u"Mis Clientes"; }
};

class MenuPaneWidgetsTest : public ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        shellqt::registerMenuPaneViews();
    }
    void TearDown() override {
        // The screen registry is static and outlives the test. An entry left in it would make "Mis
        // Clientes" enabled from the start in the test that expects it disabled. This runs after
        // every test, also after those that registered nothing.
        MenuScreens::unregisterScreen(MenuScreen::pointOfSaleList);
        menu_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        ShellTest::TearDown();
    }
    // Installs the edition and role first and builds the window and menu after it, so both are
    // made under that variant. It may be called repeatedly in one test: each call destroys the
    // previous window, so widgets returned earlier must not be used again. The result is null if
    // the navigator made another type of widget.
    shellqt::RootViewControllerWidget* showMenu(std::u16string mode, std::u16string role) {
        BuildVariant v = variantWith(std::move(mode));
        v.userRole = std::move(role);
        install(v);
        window_.reset();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
        menu_ = std::make_shared<RootViewController>(std::make_shared<SplitViewSurface>());
        window_->navigator().showSplitView(menu_, std::make_shared<PlainPane>());
        return dynamic_cast<shellqt::RootViewControllerWidget*>(window_->navigator().viewFor(menu_));
    }

    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<RootViewController> menu_;
};

TEST_F(MenuPaneWidgetsTest, TheGridShowsTheButtonsAndCaptionsOfTheVariant) {
    struct Case {
        std::u16string mode, role;
        QStringList captions;
        int visible, created;
    };
    // A button may be created and yet hidden: ZOLT with GA creates 6 but shows 5, and has 5
    // captions. In each row the number of captions equals the number of visible buttons, not of
    // created ones.
    const std::vector<Case> cases = {
        {u"ZOLT", u"GC",
         QStringList{"Mis Clientes", "Mi Agenda", "Mis Distribuidores", "On-line", "WorkFlow",
                     QString::fromUtf8("Prioridades en acción")},
         6, 6},
        {u"ZOLT", u"GA",
         QStringList{"Mis Clientes", "Mi Agenda", "Mis Distribuidores", "Mis Acciones",
                     QString::fromUtf8("Prioridades en acción")},
         5, 6},
        {u"VOQ", u"GC", QStringList{"Mis Clientes", "Mi Agenda", "KolvaEt Online", "Mis Acciones"}, 4, 4},
        {u"VOQ", u"GA", QStringList{"Mis Clientes", "Mi Agenda", "Mis Distribuidores", "Mis Acciones"}, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.mode + u"/" + c.role));
        auto* view = showMenu(c.mode, c.role);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(static_cast<int>(view->buttons().size()), c.created);
        int visible = 0;
        for (auto* b : view->buttons())
            visible += b->isVisibleTo(view);
        EXPECT_EQ(visible, c.visible);
        QStringList captions;
        for (auto* l : view->captions()) {
            captions << l->text();
            // Shown whole: no caption runs past its frame or the pane's edge.
            EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), std::min(l->width(), view->width() - l->x()))
                << l->text().toStdString();
        }
        EXPECT_EQ(captions, c.captions);
        // The second button keeps the same place and size in each of the four variants.
        EXPECT_EQ(view->buttons()[1]->geometry(), QRect(180, 90, 120, 120));
    }
}

TEST_F(MenuPaneWidgetsTest, AnEntryWithoutItsScreenIsDisabledUntilRegistered) {
    auto* view = showMenu(u"ZOLT", u"GC");
    ASSERT_NE(view, nullptr);
    // The indexes follow the caption order of ZOLT with GC: 0 is "Mis Clientes" and 3 is
    // "On-line". The latter is enabled although this test has registered no screen for it.
    auto* clientes = view->buttons()[0];
    auto* online = view->buttons()[3];
    EXPECT_FALSE(clientes->isEnabled());
    EXPECT_TRUE(online->isEnabled());
    MenuScreens::registerScreen(MenuScreen::pointOfSaleList,
                                [](const MenuScreenRequest&) { return std::make_shared<PlainPane>(); });
    // The same button pointers are read before and after, so refresh() has to update the buttons
    // in place; replacing them would leave clientes dangling.
    view->refresh();
    EXPECT_TRUE(clientes->isEnabled());
    QTest::mouseClick(clientes, Qt::LeftButton);
    ui::qt::testing::processFor(0.4);
    // The menu itself plus the screen the click pushed.
    EXPECT_EQ(window_->navigator().stack(ui::Pane::master).size(), 2u);
}

TEST_F(MenuPaneWidgetsTest, ThePanesBackButtonLeadsFromAnOpenedListBackToTheGrid) {
    auto* view = showMenu(u"ZOLT", u"GC");
    ASSERT_NE(view, nullptr);
    MenuScreens::registerScreen(MenuScreen::pointOfSaleList,
                                [](const MenuScreenRequest&) { return std::make_shared<ListPane>(); });
    view->refresh();
    QTest::mouseClick(view->buttons()[0], Qt::LeftButton);  // "Mis Clientes"
    auto& nav = window_->navigator();
    // The stack changes within the click, before any event loop runs; the views slide afterwards,
    // which is why their positions are waited for.
    ASSERT_EQ(nav.stack(ui::Pane::master).size(), 2u);
    // This reference keeps the list's screen alive after it is popped, so the last check can still
    // ask the navigator for its view.
    const auto list = nav.stack(ui::Pane::master).back();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return nav.viewFor(list)->x() == 0 && !view->isVisible(); }));
    QWidget* bar = nav.navigationBar(ui::Pane::master);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(shownIn<QLabel>(bar, QStringLiteral("navigationTitle"))->text(), QStringLiteral("Mis Clientes"));
    // The menu reads "Atrás" while covered: so does the back button.
    QPushButton* back = shownIn<QPushButton>(bar, QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->accessibleName(), QStringLiteral("Atrás"));
    EXPECT_EQ(back->text(), QStringLiteral("Atrás"));

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(nav.stack(ui::Pane::master), std::vector<ui::ScreenPtr>{menu_});
    // Going back also changes the stack at once and the views later: the menu counts as back when
    // it is visible again at x 0.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->isVisible() && view->x() == 0; }));
    EXPECT_TRUE(view->buttons()[0]->isVisible());
    EXPECT_EQ(shownIn<QLabel>(bar, QStringLiteral("navigationTitle"))->text(), QStringLiteral("Menú"));
    // The screen still exists through list, but the navigator has dropped its view.
    EXPECT_EQ(nav.viewFor(list), nullptr);
}

TEST_F(MenuPaneWidgetsTest, TheLoadingOverlayCoversTheSplitView) {
    auto* view = showMenu(u"ZOLT", u"GC");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->surfaceLayer(), nullptr);
    // The layer exists from the start and is merely hidden, so the pointer taken below stays the
    // same through showing and hiding.
    EXPECT_FALSE(view->surfaceLayer()->isVisible());
    menu_->showInitCharge();
    auto* layer = view->surfaceLayer();
    EXPECT_TRUE(layer->isVisible());
    // The overlay spans the whole 1024 by 768 window, not just the menu pane whose widget hands it
    // out.
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 1024, 768));
    ASSERT_NE(layer->textLabel(), nullptr);
    EXPECT_TRUE(layer->textLabel()->text().startsWith(QString::fromUtf8("Sincronización diaria de los datos")));
    ASSERT_NE(layer->progressBar(), nullptr);
    menu_->updateProgressBarB(0.45);
    // The bar counts in thousandths: a share of 0.45 becomes 0.45 × 1000 = 450.
    EXPECT_EQ(layer->progressBar()->value(), 450);
    // Made before the hiding starts: without the bridge the end of the fade would not be delivered
    // and the layer would stay visible until the wait ran out.
    ui::qt::MainLoopBridge bridge;  // the fade's end comes through the main queue
    menu_->hideLoadingView();
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !layer->isVisible(); }, 3.0));
}

// The success message after a synchronisation, once faded in, reads on the edition's title colour over the pane
// (a contrast of 4.5:1, what body text needs) in both editions: the second edition's light green takes black.
TEST_F(MenuPaneWidgetsTest, TheSyncSuccessMessageReadsInBothEditions) {
    for (const std::u16string mode : {u"ZOLT", u"VOQ"}) {
        SCOPED_TRACE(platform::u8(mode));
        auto* view = showMenu(mode, u"GC");
        ASSERT_NE(view, nullptr);
        ui::qt::MainLoopBridge bridge;  // the fades' timers come through the main queue
        menu_->showSyncMessage();
        QLabel* message = view->syncMessageLabel();
        ASSERT_NE(message, nullptr);
        // isVisible() says nothing about the fade, since a widget at opacity 0 still counts as
        // visible. The effect's opacity tells how far the message has come in.
        auto* fade = static_cast<QGraphicsOpacityEffect*>(message->graphicsEffect());
        // Read near the top of its fade in (the fade out starts as it ends): a bound below its full look.
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return message->isVisible() && fade->opacity() >= 0.9; },
                                                  SyncMessageLabel::kFadeInSeconds + 3));
        ASSERT_EQ(message->text(), QString::fromUtf8("Se ha realizado la sincronización correctamente"));
        // Inside the border: the commonest colour is the ground, the one that stands out most the ink.
        const QRect inside = QRect(message->mapTo(window_.get(), QPoint(0, 0)), message->size()).adjusted(3, 3, -3, -3);
        // The window is grabbed rather than the label, so the measured colours include the pane
        // showing through: at opacity 0.9 a tenth of it is still mixed into both text and ground.
        const InkOnGround look = inkOnGround(window_->grab(inside).toImage());
        EXPECT_GE(look.contrast, 4.5) << "its text on " << QColor::fromRgb(look.ground).name().toStdString()
                                      << " has a contrast of " << look.contrast;
        window_->grab().save(QStringLiteral("sync-message-%1.png").arg(QString::fromStdU16String(mode)));
    }
}

TEST_F(MenuPaneWidgetsTest, EveryEntryOfEveryGridIsDrawnFromAPictogram) {
    const std::pair<std::u16string, std::u16string> variants[] = {
        {u"ZOLT", u"GC"}, {u"ZOLT", u"GA"}, {u"VOQ", u"GC"}, {u"VOQ", u"GA"}};
    for (const auto& [mode, role] : variants) {
        SCOPED_TRACE(platform::u8(mode + u"/" + role));
        auto* view = showMenu(mode, role);
        ASSERT_NE(view, nullptr);
        int drawn = 0;
        for (auto* button : view->buttons()) {
            const MenuButton& b = button->menuButton();
            // Hidden buttons are created too, as for ZOLT with GA, but are not on screen, so their
            // images are not asked for.
            if (b.hidden || b.star)
                continue;  // the star is drawn in code
            // The normal and the highlighted image are checked apart, because a pictogram missing
            // only for the pressed state would not show in the grab.
            EXPECT_FALSE(ui::qt::ImageCatalogue::isPlaceholder(b.normalImage)) << platform::u8(b.normalImage.name);
            EXPECT_FALSE(ui::qt::ImageCatalogue::isPlaceholder(b.highlightedImage))
                << platform::u8(b.highlightedImage.name);
            ++drawn;
        }
        // Keeps the loop from passing with nothing checked. The smallest grids show 4 buttons, so
        // 3 remain even if one of them is the star.
        EXPECT_GE(drawn, 3);
        window_->grab().save(QString::fromStdString("menu-" + platform::u8(mode) + "-" + platform::u8(role) + ".png"));
    }
}

}  // namespace
}  // namespace app::testing
