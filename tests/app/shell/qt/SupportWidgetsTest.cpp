// The widgets of the manual synchronisation sheet, the support sheet and the status panel, offscreen: what they
// show of their controllers and the input they hand back.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "app/resources/AppImages.h"
#include "app/shell/FakeLinks.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/SupportFixture.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/XoStatusControlView.h"
#include "app/shell/XoSyncController.h"
#include "app/shell/qt/InkContrast.h"
#include "app/shell/qt/ShellViews.h"
#include "app/shell/qt/SupportViews.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app::testing {
namespace {

// Puts the Qt widgets in an offscreen AppWindow on top of recording fakes, then clicks them with
// QTest and reads back label texts, button states and the calls kept in front_ and log_. SetUp
// hands the window's navigator and alerts to AppContext::current(). The two sheets are presented
// through that navigator, while the status panel is embedded in a plain container. Results arrive
// through the event loop, so the tests turn it with processUntil or processFor before reading
// them. Closing backend_.syncGate holds a synchronisation in mid-run until the test opens it
// again.
class SupportWidgetsTest : public ShellTest {
  protected:
    // Runs once, ahead of the first SetUp. Qt needs its application object before any QWidget
    // exists, and SetUp already builds a window.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        shellqt::registerShellViews();
        shellqt::registerSupportViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        platform::MainQueue::setMainThread();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // The context keeps plain pointers into window_. A test that replaces the window has to
        // set navigator and alerts again, or they point at a destroyed object.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        AppContext::current().network = &network_;
        writeSettings(R"({"syncTemp_user": "jgarcia"})");
        links_ = std::make_unique<ScopedPackageLinks>(PackageLinks{&kolva_, &cmkt_});
        backend_.controller = std::make_shared<XoSyncController>();
        services_ = std::make_unique<ScopedSupportServices>(backend_.services());
        window_->show();
    }
    // Also runs after a test has stopped at a failed ASSERT, perhaps with the gate still closed.
    // It therefore opens the gate first and gives a held run 50 ms to finish. The window goes
    // before the bridge, with a short turn of the loop between them, so that work queued by the
    // window's end can still run.
    void TearDown() override {
        backend_.syncGate.open();
        ui::qt::testing::processFor(0.05);
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        backend_.controller.reset();
        services_.reset();
        links_.reset();
        ShellTest::TearDown();
    }
    // Saves to a path relative to the working directory. The picture is not compared with
    // anything, and the result of save() is not checked, so a failed write does not fail a test.
    void grab(QWidget* w, const char* file) { w->grab().save(QString::fromUtf8(file)); }
    // The status panel in a container the size of the front page's statistics box, as the front page embeds it.
    struct EmbeddedPanel {
        std::shared_ptr<XoStatusControlView> panel;
        // Declared after panel and so destroyed before it: the controller outlives the container's
        // widgets. view below is only a plain pointer and must not be used once the container is
        // gone.
        std::unique_ptr<QWidget> container;
        shellqt::ButtonTableWidget* view = nullptr;
    };
    // The view gets x 2 to 660 and y 120 to 470 in a container of 683 by 475, so it lies wholly
    // inside. setTable() is called once the view exists, and the container is shown last.
    EmbeddedPanel embedStatusPanel() {
        EmbeddedPanel e;
        e.panel = XoStatusControlView::create(&front_);
        e.container = std::make_unique<QWidget>();
        e.container->resize(683, 475);
        e.view = shellqt::createStatusPanelView(e.panel, e.container.get());
        e.view->setGeometry(2, 120, 683 - 25, 350);
        e.panel->setTable();
        e.container->show();
        return e;
    }
    // Compares pointers, not kinds of screen, so a second sheet of the same class does not count
    // as the first.
    bool presented(const ui::ScreenPtr& s) {
        for (const auto& m : window_->navigator().modals())
            if (m == s)
                return true;
        return false;
    }

    SignalNetwork network_;
    // Has to stay above the two links and the backend, which are constructed with a reference to
    // it.
    CallLog log_;
    RecordingLink kolva_{PackageId::kolva, log_};
    RecordingLink cmkt_{PackageId::cmkt, log_};
    FakeSupportBackend backend_{log_};
    RecordingFrontPage front_;
    std::unique_ptr<ScopedPackageLinks> links_;
    std::unique_ptr<ScopedSupportServices> services_;
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(SupportWidgetsTest, TheManualSynchronisationLabelsFollowTheListener) {
    // Closed before the click, so that the run cannot end while the test looks at the widgets in
    // their running state.
    backend_.syncGate.close();
    // Only cmkt reports steps. The sheet later shows 120 B and 2048 B: the third argument of
    // syncStep ends in cell (1, 1) and the fourth in cell (1, 0). Both steps carry 120 and the
    // label still reads 120 B, so the figures are not added up.
    backend_.feed = [](PackageId id, objectlayer::ZYRSyncStatusListener& l) {
        if (id == PackageId::cmkt) {
            l.onGetSyncStatusChange(syncStep(5, u"ACTION", 0, 120));
            l.onGetSyncStatusChange(syncStep(9, u"ChangeLogImpl", 2048, 120));
        }
    };
    auto s = std::make_shared<XoSincronizacion>();
    s->setDelegado(&front_);
    s->setPauses({0.0, 30.0});
    window_->navigator().present(s, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
    // The cast also checks that the navigator made the widget class expected for this controller;
    // the assertion below stops the test before a null pointer is used.
    auto* view = dynamic_cast<shellqt::ManualSyncWidget*>(window_->navigator().viewFor(s));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel(0, 0)->text(), QStringLiteral("Tipo conexión"));
    EXPECT_EQ(view->detailLabel(0, 0)->text(), QStringLiteral("Conexión Wifi"));
    EXPECT_EQ(view->detailLabel(0, 1)->text(), QStringLiteral("73 %"));
    EXPECT_EQ(view->detailLabel(1, 0)->text(), QStringLiteral("0 B"));
    EXPECT_FALSE(view->progressBar()->isVisible());

    QTest::mouseClick(view->syncButton(), Qt::LeftButton);
    // Waits for both signs: the log shows that the run has reached cmkt, and sincronizando() that
    // the controller is in its synchronising state.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return log_.count("sync cmkt") == 1 && s->sincronizando(); }));
    EXPECT_FALSE(view->syncButton()->isEnabled());
    EXPECT_TRUE(view->progressBar()->isVisible());
    // The bar stands at 100 although the gate still holds the run, so a full bar does not mean the
    // end. The end shows in the bar being hidden.
    EXPECT_EQ(view->progressBar()->value(), 100);

    backend_.syncGate.open();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !s->running(); }));
    // running() is the controller's state; the extra turn of the loop lets the widgets take up the
    // last change before their texts are read.
    ui::qt::testing::processFor(0.02);
    EXPECT_EQ(view->detailLabel(1, 0)->text(), QStringLiteral("120 B"));
    EXPECT_EQ(view->detailLabel(1, 1)->text(), QStringLiteral("2048 B"));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Sincronización Completada"));
    EXPECT_FALSE(view->progressBar()->isVisible());
    EXPECT_FALSE(view->syncButton()->isVisible());
    grab(view, "manual-sync.png");
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !presented(s); }));

    // "Cerrar" while a run is on closes the sheet; the run goes on behind it to its end.
    backend_.syncGate.close();
    // The first run left its own "sync cmkt" entry. Without clearing it, the count of 1 awaited
    // below would be met before the second run got there, and the final count for kolva would
    // include both runs.
    log_.clear();
    auto again = std::make_shared<XoSincronizacion>();
    again->setDelegado(&front_);
    again->setPauses({0.0, 30.0});
    window_->navigator().present(again, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
    auto* second = dynamic_cast<shellqt::ManualSyncWidget*>(window_->navigator().viewFor(again));
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second->syncButton(), Qt::LeftButton);
    ASSERT_TRUE(
        ui::qt::testing::processUntil([&] { return log_.count("sync cmkt") == 1 && again->sincronizando(); }));
    QTest::mouseClick(second->closeButton(), Qt::LeftButton);
    // Checked without turning the loop first: the sheet must leave the modals within the click
    // itself. The run is still on at this point because the gate is closed.
    EXPECT_FALSE(presented(again));
    EXPECT_TRUE(again->running());
    backend_.syncGate.open();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !again->running(); }));
    EXPECT_EQ(log_.count("sync kolva"), 1) << "the run went on to its end";
}

// The second edition's synchronisation sheet: its title and "Cerrar" on the light green bar read (white read at
// about 2:1).
TEST_F(SupportWidgetsTest, TheSynchronisationSheetsBarReadsInTheSecondEdition) {
    // The old window goes before the variant changes, and the new one is made after it, so that
    // its widgets are built under the second edition. Between the two, the context's navigator and
    // alerts must not be used.
    window_.reset();
    install(variantWith(u"VOQ"), true);
    window_ = std::make_unique<ui::qt::AppWindow>();
    AppContext::current().navigator = &window_->navigator();
    AppContext::current().alerts = &window_->alerts();
    AppContext::current().network = &network_;
    window_->show();
    auto s = std::make_shared<XoSincronizacion>();
    s->setDelegado(&front_);
    window_->navigator().present(s, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
    auto* view = dynamic_cast<shellqt::ManualSyncWidget*>(window_->navigator().viewFor(s));
    ASSERT_NE(view, nullptr);
    ui::qt::testing::processFor(0.4);  // the sheet's slide
    // Found by object name, as is the title inside it; renaming either in the widget breaks this
    // test.
    auto* bar = view->findChild<QWidget*>(QStringLiteral("navigationBar"));
    ASSERT_TRUE(bar && bar->isVisible());
    // The casts give both entries the common type QWidget*, which the braced list needs. A title
    // that is not found arrives here as null and fails at the assertion below.
    for (auto* part : {static_cast<QWidget*>(bar->findChild<QLabel*>(QStringLiteral("title"))),
                       static_cast<QWidget*>(view->closeButton())}) {
        ASSERT_TRUE(part);
        SCOPED_TRACE(part->objectName().toStdString());
        // Inside the bar's and the button's black edges: the title's middle, the button's inside.
        const QRect area = part == view->closeButton()
                               ? part->rect().adjusted(3, 3, -3, -3)
                               : QRect(part->width() / 2 - 100, 8, 200, part->height() - 16);
        // The window is grabbed rather than the part, so the picture includes the bar painted
        // behind the label; mapTo() turns the part's coordinates into the window's. A title 500
        // wide and 44 high, for example, is sampled from x 150, 200 wide and 28 high.
        const InkOnGround look =
            inkOnGround(window_->grab(area.translated(part->mapTo(window_.get(), QPoint(0, 0)))).toImage());
        // White text at about 2:1 would fail this limit.
        EXPECT_GE(look.contrast, 4.5) << "its text on " << QColor::fromRgb(look.ground).name().toStdString()
                                      << " has a contrast of " << look.contrast;
    }
}

TEST_F(SupportWidgetsTest, TheSupportSheetAsksBeforeItRestarts) {
    auto s = std::make_shared<XoSoporte>();
    s->setDelegado(&front_);
    window_->navigator().present(s, ui::Presentation::formSheet(XoSoporte::kSheetSize));
    auto* view = dynamic_cast<shellqt::SupportSheetWidget*>(window_->navigator().viewFor(s));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Soporte"));
    EXPECT_TRUE(view->helpLabel()->isVisible());
    EXPECT_EQ(view->table()->rowCount(), 1);
    const auto row0 = view->table()->rectFor({0, 0});
    ASSERT_TRUE(row0.has_value());
    // The row is clicked as a place on the table's canvas, at the centre of the rectangle that
    // rectFor() gives for it.
    QTest::mouseClick(view->table()->canvas(), Qt::LeftButton, {}, row0->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return s->vista() == XoSoporte::Vista::reinicio; }));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Soporte - Reinicio Aplicación"));
    EXPECT_FALSE(view->helpLabel()->isVisible());
    // The row is measured only after the pending operations have ended, so that the rectangle
    // belongs to the settled table.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return s->operacionesPendientes() == 0; }));
    // The restart warning shows whole: wrapped onto lines within its row, down to its last words.
    const auto warning = view->table()->rectFor({0, 0});
    ASSERT_TRUE(warning.has_value());
    // Lays the cell out again with Qt's text metrics at the row's actual width and height. The
    // text must not be cut, must take at least four lines and must stay between 0 and the row's
    // height. The last line begins with the space at which the text was broken.
    const auto layout =
        ui::layoutCell(s->cell({0, 0}), false, warning->width(), warning->height(), ui::qt::qtTextMetrics());
    EXPECT_FALSE(layout.mainBlock.truncated);
    EXPECT_GE(layout.mainBlock.lines.size(), 4u);
    EXPECT_EQ(layout.mainBlock.lines.back(), u" en la tablet.");
    EXPECT_GE(layout.main.minY(), 0);
    EXPECT_LE(layout.main.maxY(), warning->height());

    auto* alerts = dynamic_cast<ui::qt::QtAlertPresenter*>(&window_->alerts());
    ASSERT_NE(alerts, nullptr);
    // Presses the row's button, waits for the alert and clicks the answer; a text other than that
    // of the first button selects the second. The button is looked up afresh at each call. A
    // failed ASSERT in here leaves only the lambda, and the test goes on after it.
    const auto pressAnswer = [&](const QString& answer) {
        QPushButton* reinicio = view->table()->button(QStringLiteral("Reinicio"));
        ASSERT_NE(reinicio, nullptr);
        QTest::mouseClick(reinicio, Qt::LeftButton);
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return alerts->visibleCount() > 0; }));
        const auto buttons = alerts->visibleButtons();
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("Cancelar"));
        EXPECT_EQ(buttons[1]->text(), QStringLiteral("Aceptar"));
        QTest::mouseClick(answer == buttons[0]->text() ? buttons[0] : buttons[1], Qt::LeftButton);
        ui::qt::testing::processFor(0.05);
    };
    pressAnswer(QStringLiteral("Cancelar"));
    EXPECT_FALSE(front_.has("reiniciarAplicacion"));
    EXPECT_TRUE(presented(s));
    grab(view, "support-restart.png");
    pressAnswer(QStringLiteral("Aceptar"));
    // The whole list is compared, so this also proves that the cancelled round added no call and
    // that the accepted one added exactly one.
    EXPECT_EQ(front_.calls, (std::vector<std::string>{"reiniciarAplicacion"}));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !presented(s); }));
}

TEST_F(SupportWidgetsTest, TheStatusPanelEmbedsWithItsButtons) {
    // Set before the panel is made, so that its count finds the five from the start.
    backend_.pendingCount = 5;
    EmbeddedPanel embedded = embedStatusPanel();
    auto& panel = embedded.panel;
    QWidget& container = *embedded.container;
    auto* view = embedded.view;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !panel->contando(); }));
    EXPECT_EQ(view->rowCount(), 7);
    ASSERT_EQ(view->buttons().size(), 2u);
    QPushButton* sync = view->button(QStringLiteral("Sincronizar"));
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->isEnabled());
    QTest::mouseClick(view->button(QStringLiteral("Soporte")), Qt::LeftButton);
    QTest::mouseClick(sync, Qt::LeftButton);
    // "Sincronizar" was clicked second, so its call must be the last one recorded.
    EXPECT_EQ(front_.calls.back(), "realizarSincronizacion");
    EXPECT_TRUE(front_.has("mostrarVentanaSoporte"));
    // The click was only recorded by front_, which starts no run here. The test posts the start
    // notification itself to bring the panel into its running state.
    AppContext::current().notificationCenter().post(u"kINICIO_SINCRONIZACION");
    ui::qt::testing::processFor(0.02);
    // Looked up again by its new text rather than through the earlier pointer, which may not
    // survive a refresh of the table.
    QPushButton* running = view->button(QStringLiteral("Sincronización en curso"));
    ASSERT_NE(running, nullptr);
    EXPECT_FALSE(running->isEnabled());
    grab(&container, "status-panel.png");
}

TEST_F(SupportWidgetsTest, TheStatusPanelsSynchroniseButtonLooksDisabledOffline) {
    EmbeddedPanel embedded = embedStatusPanel();
    auto& panel = embedded.panel;
    QWidget& container = *embedded.container;
    auto* view = embedded.view;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !panel->contando(); }));
    QPushButton* online = view->button(QStringLiteral("Sincronizar"));
    ASSERT_NE(online, nullptr);
    ASSERT_TRUE(online->isEnabled());
    // The picture is a copy taken while the button is enabled, so it stays usable whatever the
    // refresh does to the button.
    const QImage enabledLook = online->grab().toImage();

    panel->notificacionNoConectado();
    ui::qt::testing::processFor(0.02);
    // Offline the button keeps its text, unlike during a run, so only its state and its look can
    // tell the user.
    QPushButton* offline = view->button(QStringLiteral("Sincronizar"));
    ASSERT_NE(offline, nullptr);
    EXPECT_FALSE(offline->isEnabled());
    const QImage disabledLook = offline->grab().toImage();
    // Equal sizes are required first; otherwise the pictures could differ merely because the
    // button had changed its size.
    ASSERT_EQ(disabledLook.size(), enabledLook.size());
    EXPECT_NE(disabledLook, enabledLook);
    grab(&container, "status-panel-offline.png");
}

}  // namespace
}  // namespace app::testing
