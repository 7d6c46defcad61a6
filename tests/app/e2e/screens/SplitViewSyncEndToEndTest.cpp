// The user's synchronisation on a home with the demo back end, as a person goes through it, and what the split
// view shows of the links between the front page, the synchronisation sheet, the menu pane and the surface they
// share: the first start's loading overlay over the window while its synchronisation runs, gone at the split view;
// the status panel pulled down by a drag, its "Sincronizar" enabled and opening the sheet; the sheet's
// "Sincronizar" tapped while the back end holds its answer (the sheet's progress, the panel's button
// "Sincronización en curso" under it, no overlay over the sheet, then its "Cerrar" closing it while the run goes
// on behind it); then the run's success: the panel gone up, the menu pane's message, the banner, the panel's texts when pulled down again, and the
// background the page gives the split view.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <string>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/MenuOverlays.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoStatusConnect.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "app/shell/qt/SupportViews.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace split_view_sync_end_to_end {
namespace {

// The status panel's rows that a synchronisation changes.
constexpr int kRowEstado = 1;
constexpr int kRowPendientes = 2;
constexpr int kRowUltima = 4;

// Releases the back end's synchronisations however the test ends.
struct ReleaseOnExit {
    std::shared_ptr<testsupport::SyncHold> hold;
    ~ReleaseOnExit() {
        if (hold)
            hold->release();
    }
};

class SplitViewSyncEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("split-sync"); }

    // The synchronisation sheet shown now, or null.
    static std::shared_ptr<XoSincronizacion> shownSheet(KolvaetApp& app) {
        for (const auto& m : app.window().navigator().modals())
            if (auto s = std::dynamic_pointer_cast<XoSincronizacion>(m))
                return s;
        return nullptr;
    }
    // The status panel's table, pulled down by a drag over the page when it is up; null when it does not come.
    static shellqt::ButtonTableWidget* pullDownStatusPanel(shellqt::FrontPageWidget* front) {
        shellqt::ButtonTableWidget* table = nullptr;
        const auto shown = [&] {
            const auto containers = front->statsContainers();
            table = containers.empty()
                        ? nullptr
                        : dynamic_cast<shellqt::ButtonTableWidget*>(front->statusTableIn(containers.front()));
            return table != nullptr && table->isVisible();
        };
        for (int attempt = 0; attempt < 10 && !shown(); ++attempt) {
            if (front->statsContainers().empty())
                ui::qt::testing::dragAt(front, swipePoint(front, 80), {0, 120});
            ui::qt::testing::processUntil(shown, 5);
        }
        return table;
    }
    // The detail text the shown status table draws in its row.
    static std::u16string panelText(shellqt::ButtonTableWidget* table, int row) {
        const ui::TableSource* source = table && table->screen() ? table->screen()->tableSource() : nullptr;
        if (!source || row >= source->numberOfRows(0))
            return u"(no row)";
        const auto texts = source->cell({0, row}).texts;
        return texts.size() > 1 ? texts[1] : u"(no detail)";
    }
    // Whether a shown label of the window reads a text that holds this piece.
    static bool windowShows(KolvaetApp& app, const QString& piece) {
        for (const QLabel* label : app.window().findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(piece))
                return true;
        return false;
    }
};

TEST_F(SplitViewSyncEndToEnd, TheUsersSynchronisationByTouchAndWhatThePanesShowOfIt) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    // The edition whose front page gives the split view its background after the start.
    options.variant = BuildVariant::Choice{u"ZOLT", u"GC"};
    KolvaetApp app(options);
    // The first start's loading overlay covers the window while its synchronisation runs: it is there when the
    // synchronisation is announced as completed.
    bool overlayDuringFirstStart = false;
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver overlayCheck(
        center, center.addObserver(std::u16string(u"ControllerSync"), nullptr, [&](const platform::Notification&) {
            overlayDuringFirstStart =
                overlayDuringFirstStart ||
                windowShows(app, QString::fromUtf8("Sincronización diaria de los datos. Por favor no cierre"));
        }));
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    EXPECT_TRUE(overlayDuringFirstStart) << "no loading overlay while the first start synchronised";
    const auto menu = menuOf(app);
    ASSERT_TRUE(menu);
    auto* grid = dynamic_cast<shellqt::RootViewControllerWidget*>(navigator.viewFor(menu));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->surfaceLayer(), nullptr) << "the split view shows no layer of the shared surface";
    // Gone once the synchronisation ended (after its fade): nothing covers the panes.
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] { return !menu->surface()->viewWithTag(LoadingOverlay::kTag) && !grid->surfaceLayer()->isVisible(); },
        10))
        << "the first start's loading overlay stayed over the split view";
    const auto page = app.frontPage();
    ASSERT_TRUE(page);
    QPointer<shellqt::FrontPageWidget> front = dynamic_cast<shellqt::FrontPageWidget*>(navigator.viewFor(page));
    ASSERT_TRUE(front);
    testing::settle();  // the split view's appearance

    // The status panel pulled down by a drag: its "Sincronizar" is enabled once the page is connected.
    shellqt::ButtonTableWidget* table = pullDownStatusPanel(front);
    ASSERT_NE(table, nullptr) << "the drag pulled down no status panel";
    QPushButton* sincronizar = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            sincronizar = table->button(QStringLiteral("Sincronizar"));
            return sincronizar && sincronizar->isEnabled() && sincronizar->isVisible();
        },
        120))
        << "the status panel's \"Sincronizar\" stayed greyed with a server";
    EXPECT_EQ(panelText(table, kRowEstado), u"Conectado");
    const std::u16string lastBefore = panelText(table, kRowUltima);
    const double recordedBefore = platform::UserDefaults::standard().doubleForKey(constants::kLastAllSync);
    EXPECT_GT(recordedBefore, 0.0) << "the first start's synchronisation recorded";

    // Its "Sincronizar" opens the sheet, which reports to the page.
    ASSERT_TRUE(click(app, sincronizar));
    std::shared_ptr<XoSincronizacion> sync;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return (sync = shownSheet(app)) != nullptr; }, 10))
        << "the panel's \"Sincronizar\" opened no sheet";
    EXPECT_NE(sync->delegado(), nullptr) << "the sheet reports to nobody";
    QPointer<shellqt::ManualSyncWidget> sheet = dynamic_cast<shellqt::ManualSyncWidget*>(navigator.viewFor(sync));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return sheet && sheet->syncButton()->isEnabled() && sheet->syncButton()->isVisible(); }, 10));
    testing::settle();  // the sheet's appearance

    // Its own "Sincronizar", while the back end holds its answers: the run shows on the sheet and on the panel
    // under it, and nothing covers the sheet.
    ReleaseOnExit held{backend->holdSynchronisations()};
    // (Tapped without `click`, which waits for the background work to end: the back end holds it.)
    QTest::mouseClick(sheet->syncButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return sync->sincronizando(); }, 60))
        << "the sheet's \"Sincronizar\" started no synchronisation of the packages";
    EXPECT_TRUE(sheet->progressBar()->isVisible());
    EXPECT_FALSE(sheet->syncButton()->isEnabled()) << "a second run could be started";
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] {
            auto* running = table->button(QString::fromUtf8("Sincronización en curso"));
            return running && !running->isEnabled();
        },
        60))
        << "the status panel under the sheet does not say that a synchronisation runs";
    EXPECT_EQ(menu->surface()->viewWithTag(LoadingOverlay::kTag), nullptr) << "an overlay covers the sheet";
    EXPECT_FALSE(grid->surfaceLayer()->isVisible());
    picture(app, "split-sync-running.png");
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    testing::settleScreen();
    EXPECT_EQ(shownSheet(app), nullptr) << "\"Cerrar\" did not close the sheet while it synchronised";
    EXPECT_TRUE(sync->running()) << "the run did not go on behind the closed sheet";
    held.hold->release();

    // The success of the run behind the closed sheet: the page takes its panel up, the menu pane shows its
    // message and the banner says the page is connected.
    ASSERT_TRUE(ui::qt::testing::processUntil([] { return XoSincronizacion::runsInProgress() == 0; }, 180))
        << "the synchronisation did not end";
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return shownSheet(app) == nullptr; }, 30))
        << "the sheet stayed after a successful synchronisation";
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return front && front->statsContainers().empty(); }, 10))
        << "the status panel stayed down after the synchronisation";
    QLabel* message = grid->syncMessageLabel();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] {
            return message->isVisible() &&
                   message->text() == QString::fromUtf8("Se ha realizado la sincronización correctamente");
        },
        10))
        << "the menu pane shows no success message";
    EXPECT_TRUE(menu->syncMessage().has_value());
    EXPECT_EQ(page->statusConnect()->textInfo().text(), u"Conectado con servidor OnLine");
    picture(app, "split-sync-done.png");
    EXPECT_GT(platform::UserDefaults::standard().doubleForKey(constants::kLastAllSync), recordedBefore)
        << "the synchronisation was not recorded";
    // The message fades out and goes.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !message->isVisible(); }, 30))
        << "the menu pane's message stayed";

    // The panel pulled down again: connected, nothing pending, the new synchronisation's time, "Sincronizar".
    ASSERT_TRUE(front);
    table = pullDownStatusPanel(front);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return panelText(table, kRowPendientes) == u"0"; }, 30))
        << platform::u8(panelText(table, kRowPendientes));
    EXPECT_EQ(panelText(table, kRowEstado), u"Conectado");
    EXPECT_NE(panelText(table, kRowUltima), lastBefore) << "the panel shows the earlier synchronisation's time";
    sincronizar = table->button(QStringLiteral("Sincronizar"));
    ASSERT_NE(sincronizar, nullptr);
    EXPECT_TRUE(sincronizar->isEnabled());

    // The sheet once more, left with its "Cerrar" without a run.
    ASSERT_TRUE(click(app, sincronizar));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return (sync = shownSheet(app)) != nullptr; }, 10));
    sheet = dynamic_cast<shellqt::ManualSyncWidget*>(navigator.viewFor(sync));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(click(app, sheet->closeButton()));
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return shownSheet(app) == nullptr; }, 10))
        << "the sheet's \"Cerrar\" left it open";

    // The front page gives the split view its background after its first appearance.
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] { return menu->surface()->background() == XoColorSelector::backgroundColorImage(); }, 60))
        << "the split view kept the start background";
}

}  // namespace
}  // namespace split_view_sync_end_to_end
}  // namespace app
