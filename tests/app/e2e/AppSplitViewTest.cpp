// The application's split view, offscreen, on a home without a server: the menu pane's grid beside the front page
// with its banner, the front page's statistics panel with the status panel's rows and buttons, the support sheet
// from the panel's "Soporte", and the panel's "Sincronizar" greyed. (The synchronisation by touch on a home with a
// server, and what the panes and their shared surface show of it: the screens' end-to-end test
// SplitViewSyncEndToEnd.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtTest/QTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <filesystem>

#include "app/e2e/AppHomeFixture.h"
#include "app/e2e/Settle.h"
#include "app/main/AppMain.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/RootViewController.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "app/shell/qt/SupportViews.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/ApplicationHome.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

namespace fs = std::filesystem;

class AppSplitViewTest : public testing::AppHomeTest {
  protected:
    void SetUp() override { home_ = useNewHome("split"); }
    // The modal of the class shown now, or null.
    template <class Screen>
    static std::shared_ptr<Screen> modalOf(KolvaetApp& app) {
        for (const auto& m : app.window().navigator().modals())
            if (auto s = std::dynamic_pointer_cast<Screen>(m))
                return s;
        return nullptr;
    }
    fs::path home_;
};

TEST_F(AppSplitViewTest, TheMenuGridAndTheFrontPageWithItsBannerAndStatusRows) {
    AppOptions options;
    options.startSeconds = 0.1;
    KolvaetApp app(options);
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.stack(ui::Pane::detail).size() == 1; }, 10));
    const auto master = navigator.stack(ui::Pane::master);
    ASSERT_EQ(master.size(), 1u);
    auto menu = std::dynamic_pointer_cast<RootViewController>(master.front());
    ASSERT_TRUE(menu);
    auto page = app.frontPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(navigator.stack(ui::Pane::detail).front(), page);

    // The menu grid.
    auto* grid = dynamic_cast<shellqt::RootViewControllerWidget*>(navigator.viewFor(menu));
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->buttons().size(), 4u);
    ASSERT_FALSE(grid->captions().empty());
    EXPECT_EQ(grid->captions().front()->text(), QStringLiteral("Mis Clientes"));

    // The front page and its banner.
    auto* front = dynamic_cast<shellqt::FrontPageWidget*>(navigator.viewFor(page));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->bannerView(), nullptr);
    EXPECT_TRUE(front->bannerView()->isVisible());

    // The statistics panel pulled down by a drag over the page, where the alert tabs and their cards lie, shows
    // the status panel's seven rows with its two buttons.
    const QPoint from(350, 300);
    ASSERT_NE(front->childAt(from), nullptr);
    ASSERT_NE(front->childAt(from), front->content()) << "no alert tab lies over the page";
    ui::qt::testing::dragAt(front, from, {0, 120});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !front->statsContainers().empty(); }, 5));
    ASSERT_EQ(front->statsContainers().size(), 1u);
    QFrame* container = front->statsContainers().front();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return front->statusTableIn(container) != nullptr; }, 5));
    auto* table = dynamic_cast<shellqt::ButtonTableWidget*>(front->statusTableIn(container));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 7);
    ASSERT_NE(table->button(QStringLiteral("Sincronizar")), nullptr);
    QPushButton* soporte = table->button(QStringLiteral("Soporte"));
    ASSERT_NE(soporte, nullptr);
    app.window().grab().save(QStringLiteral("e2e-split-view.png"));

    // The panel's "Soporte" opens the support sheet through the page.
    QTest::mouseClick(soporte, Qt::LeftButton);
    auto support = modalOf<XoSoporte>(app);
    ASSERT_TRUE(support);
    EXPECT_NE(support->delegado(), nullptr);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return support->operacionesPendientes() >= 0; }, 10));
    testing::settle();  // the count's report to the main queue
    auto* supportView = dynamic_cast<shellqt::SupportSheetWidget*>(navigator.viewFor(support));
    ASSERT_NE(supportView, nullptr);
    testing::settle();  // the sheet's appearance
    QTest::mouseClick(supportView->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !modalOf<XoSoporte>(app); }, 10))
        << "the support sheet's \"Cerrar\" left it open";

    // Without a server the panel's "Sincronizar" is greyed: a tap opens nothing.
    QPushButton* sincronizar = table->button(QStringLiteral("Sincronizar"));
    ASSERT_NE(sincronizar, nullptr);
    EXPECT_FALSE(sincronizar->isEnabled());
    QTest::mouseClick(sincronizar, Qt::LeftButton);
    testing::settle();
    EXPECT_FALSE(modalOf<XoSincronizacion>(app)) << "a greyed \"Sincronizar\" opened the synchronisation sheet";
}

}  // namespace
}  // namespace app
