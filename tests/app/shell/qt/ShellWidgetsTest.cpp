#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <chrono>
#include <thread>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "app/resources/AppImages.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/InitializingView.h"
#include "app/shell/SettingsSheet.h"
#include "app/shell/FakeLinks.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/XoStatusConnect.h"
#include "app/shell/qt/ShellViews.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::testing {
namespace {

class ShellWidgetsTest : public ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        shellqt::registerShellViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        ui::qt::testing::processFor(0.01);
        ShellTest::TearDown();
    }
    void grab(QWidget* w, const char* file) { w->grab().save(QString::fromUtf8(file)); }
    // The presenter's breadcrumb shown in the popover, and its table; null when the popover is not the crumbs. The
    // crumbs' screen belongs to the presenter, so the caller keeps it.
    ui::qt::TableWidget* showCrumbs(BreadcrumbPresenter& presenter) {
        presenter.showNavController();
        const auto& crumbs = presenter.navViewController();
        EXPECT_EQ(window_->navigator().popover(), crumbs);
        if (window_->navigator().popover() != crumbs)
            return nullptr;
        return dynamic_cast<ui::qt::TableWidget*>(window_->navigator().viewFor(crumbs));
    }

    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(ShellWidgetsTest, StartScreenShowsItsTextAndProgressBar) {
    auto start = std::make_shared<InitializingView>();
    window_->navigator().showFullWindow(start);
    auto* view = dynamic_cast<shellqt::InitializingViewWidget*>(window_->navigator().viewFor(start));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Iniciando ..."));
    EXPECT_EQ(view->statusLabel()->geometry(), QRect(0, 720, 994, 50));
    EXPECT_EQ(view->progressBar(), nullptr);
    EXPECT_TRUE(view->spinning());
    start->setLoginSuccess();
    ASSERT_NE(view->progressBar(), nullptr);
    EXPECT_EQ(view->progressBar()->value(), 1000);
    start->resetProgressBar();
    start->updateProgressBar(0.3);
    EXPECT_EQ(view->progressBar()->value(), 300);
    start->setLoginFailure();
    EXPECT_FALSE(view->spinning());
    EXPECT_EQ(view->statusLabel()->text(),
              QStringLiteral("Error en la autenticación, nombre de usuario y/o contraseña incorrecto."));
    grab(view, "start-screen.png");
}

// The start screen follows the start-up (registering while the registration waits), then the split view replaces
// it; the start-up runs on its own thread over recording links.
TEST_F(ShellWidgetsTest, StartScreenFollowsTheStartUpUntilTheSplitView) {
    writeSettings(R"({"zyrservername": "127.0.0.1", "zyrserverport": "5001", "zyrfarmid": "0",
                      "zyrusername": "JGARCIA", "activationcode": "4711", "ldap_user": "jgarcia"})");
    ui::qt::MainLoopBridge bridge;  // the main queue, where the start-up hands its screen changes, runs in Qt's loop
    CallLog log;
    RecordingLink kolva(PackageId::kolva, log), cmkt(PackageId::cmkt, log);
    ScopedPackageLinks links(PackageLinks{&kolva, &cmkt});
    FakeMiddleware middleware(log);
    middleware.registers = false;  // the registration waits
    auto start = std::make_shared<InitializingView>();
    window_->navigator().showFullWindow(start);
    auto* view = dynamic_cast<shellqt::InitializingViewWidget*>(window_->navigator().viewFor(start));
    ASSERT_NE(view, nullptr);
    BALMORID_NONAMEAppDelegate::Hooks hooks;
    hooks.installSplitView = [&] {
        start->dismiss();
        window_->navigator().showSplitView(std::make_shared<InitializingView>(), std::make_shared<InitializingView>());
    };
    hooks.sleep = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    BALMORID_NONAMEAppDelegate delegate(middleware, start, std::move(hooks));
    delegate.launch();
    const QString registering = QStringLiteral("Registrando el dispositivo como JGARCIA. Esperando respuesta");
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->statusLabel()->text() == registering; }, 10))
        << view->statusLabel()->text().toStdString();
    EXPECT_EQ(window_->navigator().stack(ui::Pane::detail).size(), 0u);
    grab(view, "start-screen-registering.png");
    middleware.registered = true;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return window_->navigator().stack(ui::Pane::detail).size() == 1; }, 10));
    delegate.join();
}

TEST_F(ShellWidgetsTest, SettingsSheetSavesTheFileAndThePasswordInTheKeychain) {
    auto start = std::make_shared<InitializingView>();
    window_->navigator().showFullWindow(start);
    auto* startView = dynamic_cast<shellqt::InitializingViewWidget*>(window_->navigator().viewFor(start));
    QTest::mouseClick(startView->settingsButton(), Qt::LeftButton);
    ASSERT_EQ(window_->navigator().modals().size(), 1u);
    auto sheet = window_->navigator().modals()[0];
    auto* view = dynamic_cast<shellqt::SettingsSheetWidget*>(window_->navigator().viewFor(sheet));
    ASSERT_NE(view, nullptr);
    // Both secrets are masked; the other fields are shown as typed.
    for (const char* key : {"ldap_pass", "activationcode"}) {
        ASSERT_NE(view->field(QString::fromUtf8(key)), nullptr) << key;
        EXPECT_EQ(view->field(QString::fromUtf8(key))->echoMode(), QLineEdit::Password) << key;
    }
    EXPECT_EQ(view->field(QStringLiteral("zyrusername"))->echoMode(), QLineEdit::Normal);

    QTest::keyClicks(view->field(QStringLiteral("zyrservername")), QStringLiteral("127.0.0.1"));
    QTest::keyClicks(view->field(QStringLiteral("zyrserverport")), QStringLiteral("50a1"));
    QTest::keyClicks(view->field(QStringLiteral("ldap_user")), QStringLiteral("JGARCIA"));
    QTest::keyClicks(view->field(QStringLiteral("ldap_pass")), QStringLiteral("clave-demo"));
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    // A port with letters is refused, and nothing is stored.
    EXPECT_EQ(view->messageLabel()->text(), QStringLiteral("El puerto debe ser un número."));
    EXPECT_FALSE(fs::exists(dir_ / "settings.json"));
    grab(view, "settings-sheet.png");

    view->field(QStringLiteral("zyrserverport"))->clear();
    QTest::keyClicks(view->field(QStringLiteral("zyrserverport")), QStringLiteral("5001"));
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(window_->navigator().modals().empty());  // saved and closed
    const std::string json = readFile(dir_ / "settings.json");
    EXPECT_NE(json.find("\"zyrserverport\": \"5001\""), std::string::npos) << json;
    EXPECT_NE(json.find("JGARCIA"), std::string::npos);
    EXPECT_EQ(json.find("clave-demo"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "keychain.kc"));
    EXPECT_EQ(XoSettingController::syncPass(), u"clave-demo");
}

TEST_F(ShellWidgetsTest, SettingsSheetSaysWhenTheFileCannotBeRead) {
    writeSettings("{ not json");
    auto sheet = std::make_shared<SettingsSheet>();
    window_->navigator().present(sheet, ui::Presentation::formSheet(SettingsSheet::kSize));
    auto* view = dynamic_cast<shellqt::SettingsSheetWidget*>(window_->navigator().viewFor(sheet));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->messageLabel()->text(),
              QStringLiteral("No se ha podido leer el fichero de configuración; se muestra lo que hay guardado."));
    EXPECT_EQ(view->field(QStringLiteral("zyrservername"))->text(), QString());
}

TEST_F(ShellWidgetsTest, BannerFadesOutAndInWithTheSecondLook) {
    // The main queue's timers drive the controller's phases; the bridge lets Qt's loop run them. The view's fades
    // are driven by the test (each to its end), so a loaded machine that stretches Qt's animation clock against
    // the phase timers cannot cut a fade short in the measurement.
    ui::qt::MainLoopBridge bridge;
    auto banner = std::make_shared<XoStatusConnect>(ui::Rect{0, 0, 703, 40});
    window_->navigator().showSplitView(nullptr, banner);
    auto* view = window_->navigator().viewFor(banner);
    ASSERT_NE(view, nullptr);
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // The fade running now (a stopped one waits for its deferred delete).
    auto runningFade = [&]() -> QPropertyAnimation* {
        for (auto* fade : effect->findChildren<QPropertyAnimation*>()) {
            if (fade->state() == QAbstractAnimation::Running) {
                return fade;
            }
        }
        return nullptr;
    };
    auto finish = [](QPropertyAnimation* fade) { fade->setCurrentTime(fade->totalDuration()); };

    banner->cambiarFondoErrorConTexto(u"Error en la conexión");
    banner->cambiarFondoInfoConTexto(u"Conectado");
    // No event has run yet: the second change restarted the fade out, and no new look is in.
    auto* out = runningFade();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->endValue().toDouble(), 0.0);
    EXPECT_EQ(out->duration(), 200);
    EXPECT_TRUE(banner->background().empty());
    finish(out);
    EXPECT_EQ(effect->opacity(), 0.0);  // it faded out before the new look came in
    EXPECT_EQ(runningFade(), nullptr);

    // The second look is the one that stays, and the view fades back in to it.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return banner->background().name == u"alert-info.png" && banner->viewAlpha() == 1.0; }));
    // Qt's own clock may already have taken the fade in to its end while the phases ran.
    if (auto* in = runningFade()) {
        EXPECT_EQ(in->endValue().toDouble(), 1.0);
        EXPECT_EQ(in->duration(), 200);
        finish(in);
    }
    EXPECT_EQ(effect->opacity(), 1.0);
    EXPECT_EQ(banner->fades(), 2);
    EXPECT_EQ(banner->textInfo().text(), u"Conectado");
    grab(view, "banner.png");
}

struct Chooser : XoNavViewControllerDelegate {
    std::vector<int> indexes;
    int closes = 0;
    void navigateToIndex(int i) override { indexes.push_back(i); }
    void closeView() override { ++closes; }
};

TEST_F(ShellWidgetsTest, BreadcrumbPopoverListsTheScreensAndChoosesTheFirst) {
    ui::ScreenClasses::registerClass(u"XoActivityDetail", u"XoPDVGeneric");
    XoSettingController::removeAllObjects();
    for (auto cls : {u"UINavigationController", u"XoWeekCalendar", u"XoActivityDetail"}) {
        XoSettingController::addController(BreadEntry{cls, u""});
    }
    auto crumbs = std::make_shared<XoNavViewController>();
    Chooser chooser;
    crumbs->setDelegate(&chooser);
    crumbs->control().setViewControllers(*XoSettingController::navViewControllers());
    window_->navigator().showPopover(crumbs, XoNavViewController::kContentSize, nullptr, {10, 30, 40, 40});
    auto* table = dynamic_cast<ui::qt::TableWidget*>(window_->navigator().viewFor(crumbs));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    std::vector<std::u16string> titles;
    for (int s = 0; s < 3; ++s)
        titles.push_back(crumbs->cell({s, 0}).texts.at(0));
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Pantalla de inicio", u"Agenda", u"Detalle de Actividad"}));
    grab(window_->navigator().popoverFrame(), "breadcrumb-popover.png");
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, table->rectFor({2, 0})->center().toPoint());
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, table->rectFor({0, 0})->center().toPoint());
    EXPECT_EQ(chooser.closes, 1);
    EXPECT_EQ(chooser.indexes, std::vector<int>{0});
}

// A screen the breadcrumb's title table does not name, with the heading its bar shows.
struct HeadedScreen : ui::Screen {
    std::u16string className() const override { return u"XoCabeceraAccion"; }
    std::u16string key() const override { return u"A-17"; }
    std::u16string title() const override { return u"Mis Acciones"; }
};

TEST_F(ShellWidgetsTest, BreadcrumbRowOfAScreenWithoutTitleReadsItsHeading) {
    XoSettingController::removeAllObjects();
    XoSettingController::addController(BreadEntry{u"UINavigationController", u""});
    auto action = std::make_shared<HeadedScreen>();
    window_->navigator().showSplitView(nullptr, action);
    XoSettingController::addController(*action);
    BreadcrumbPresenter presenter;
    auto* table = showCrumbs(presenter);
    ASSERT_NE(table, nullptr);
    const auto& crumbs = presenter.navViewController();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(crumbs->cell({0, 0}).texts.at(0), u"Pantalla de inicio");
    EXPECT_EQ(crumbs->cell({1, 0}).texts.at(0), u"Mis Acciones");
    // The row is still the screen the user is on: choosing it only closes the popover.
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, table->rectFor({1, 0})->center().toPoint());
    ui::qt::testing::processFor(0.5);
    EXPECT_EQ(window_->navigator().popover(), nullptr);
}

// No screen has caught the breadcrumb (the one that had let it go): choosing the screen the user is on still
// closes the popover.
TEST_F(ShellWidgetsTest, BreadcrumbRowChosenWhileNoScreenCaughtItClosesThePopover) {
    XoSettingController::removeAllObjects();
    XoSettingController::addController(BreadEntry{u"UINavigationController", u""});
    auto action = std::make_shared<HeadedScreen>();
    window_->navigator().showSplitView(nullptr, action);
    XoSettingController::addController(*action);
    BreadcrumbPresenter presenter;
    presenter.navViewController()->setDelegate(nullptr);
    auto* table = showCrumbs(presenter);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, table->rectFor({1, 0})->center().toPoint());
    ui::qt::testing::processFor(0.5);
    EXPECT_EQ(window_->navigator().popover(), nullptr);
}

// A screen gone from the panes keeps its row's name: the heading it showed while it was shown.
TEST_F(ShellWidgetsTest, BreadcrumbRowOfAScreenNoLongerShownReadsTheHeadingItShowed) {
    struct NextScreen : ui::Screen {
        std::u16string className() const override { return u"XoAccionSiguiente"; }
    };
    XoSettingController::removeAllObjects();
    XoSettingController::addController(BreadEntry{u"UINavigationController", u""});
    auto action = std::make_shared<HeadedScreen>();
    window_->navigator().showSplitView(nullptr, action);
    XoSettingController::addController(*action);
    auto next = std::make_shared<NextScreen>();
    window_->navigator().showSplitView(nullptr, next);
    XoSettingController::addController(*next);
    action.reset();
    ui::qt::testing::processFor(0.1);
    BreadcrumbPresenter presenter;
    auto* table = showCrumbs(presenter);
    ASSERT_NE(table, nullptr);
    const auto& crumbs = presenter.navViewController();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(crumbs->cell({1, 0}).texts.at(0), u"Mis Acciones");
    grab(window_->navigator().popoverFrame(), "breadcrumb-remembered-heading.png");
}

}  // namespace
}  // namespace app::testing
