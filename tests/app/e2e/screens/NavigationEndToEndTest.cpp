// The ways back a person taps after the first start on an empty home: "Mis Clientes" and the grid's other lists
// from the menu grid and back by the menu pane's back button; a section of "Bar Sol" left by the back button of the point of sale's menu in
// the menu pane (the section hides its own); and the breadcrumb from the detail pane's bar back to the home
// screen, both panes at their roots again.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvSections.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/RootViewController.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace navigation_end_to_end {
namespace {

constexpr char16_t kBarSol[] = u"0000100001";

class NavigationEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("navigation"); }
    void TearDown() override {
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // The shown button of that accessible name on the pane's bar, as a person finds it.
    static QPushButton* barButton(KolvaetApp& app, ui::Pane pane, const QString& name) {
        QWidget* bar = app.window().navigator().navigationBar(pane);
        if (!bar || !bar->isVisible())
            return nullptr;
        for (auto* b : bar->findChildren<QPushButton*>())
            if (b->accessibleName() == name && b->isVisibleTo(bar))
                return b;
        return nullptr;
    }
    static bool settledOn(KolvaetApp& app, const ui::ScreenPtr& screen) {
        return ui::qt::testing::processUntil(
            [&] {
                auto* v = app.window().navigator().viewFor(screen);
                return v && v->isVisible() && v->x() == 0;
            },
            10);
    }
};

TEST_F(NavigationEndToEnd, EveryOpenedScreenHasAWayBackThatIsTapped) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    registerPointOfSaleDetail();
    registerPointOfSaleSections();
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    const auto menu = navigator.stack(ui::Pane::master).front();
    const auto page = app.frontPage();
    auto* grid = dynamic_cast<shellqt::RootViewControllerWidget*>(navigator.viewFor(menu));
    ASSERT_NE(grid, nullptr);
    shellqt::MenuImageButton* clientes = nullptr;
    for (auto* b : grid->buttons())
        if (b->menuButton().caption == u"Mis Clientes")
            clientes = b;
    ASSERT_NE(clientes, nullptr);

    // "Mis Clientes" from the grid, and back by the menu pane's back button to the grid and the front page.
    QTest::mouseClick(clientes, Qt::LeftButton);
    ASSERT_EQ(navigator.stack(ui::Pane::master).size(), 2u);
    auto list = std::dynamic_pointer_cast<PVRootView>(navigator.stack(ui::Pane::master).back());
    ASSERT_TRUE(list);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy(); }, 60));
    ASSERT_TRUE(settledOn(app, list));
    QPushButton* back = barButton(app, ui::Pane::master, QStringLiteral("Atrás"));
    ASSERT_NE(back, nullptr) << "the list shows no back button";
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(settledOn(app, menu));
    EXPECT_EQ(navigator.stack(ui::Pane::master).size(), 1u);
    EXPECT_TRUE(clientes->isVisible());
    ASSERT_TRUE(settledOn(app, page));
    EXPECT_EQ(navigator.stack(ui::Pane::detail).back(), page);

    // The other lists of the grid, each left by the same back button.
    int lists = 0;
    for (const char16_t* caption : {u"Mis Distribuidores", u"Mis Acciones"}) {
        SCOPED_TRACE(QString::fromStdU16String(caption).toStdString());
        shellqt::MenuImageButton* entry = nullptr;
        for (auto* b : grid->buttons())
            if (b->menuButton().caption == caption && b->isEnabled() && b->isVisible())
                entry = b;
        if (!entry)
            continue;  // not in this edition's grid
        ++lists;
        QTest::mouseClick(entry, Qt::LeftButton);
        ASSERT_EQ(navigator.stack(ui::Pane::master).size(), 2u);
        const auto opened = navigator.stack(ui::Pane::master).back();
        ASSERT_TRUE(settledOn(app, opened));
        testing::settle();
        back = barButton(app, ui::Pane::master, QStringLiteral("Atrás"));
        ASSERT_NE(back, nullptr) << "the list shows no back button";
        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_TRUE(settledOn(app, menu));
        EXPECT_EQ(navigator.stack(ui::Pane::master).size(), 1u);
        EXPECT_TRUE(
            ui::qt::testing::processUntil([&] { return navigator.stack(ui::Pane::detail).back() == page; }, 10));
        ASSERT_TRUE(settledOn(app, page));
    }
    EXPECT_GE(lists, 1);

    // Again, "Bar Sol" in the detail pane and its general information opened from its menu.
    QTest::mouseClick(clientes, Qt::LeftButton);
    list = std::dynamic_pointer_cast<PVRootView>(navigator.stack(ui::Pane::master).back());
    ASSERT_TRUE(list);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy(); }, 60));
    // "Bar Sol" is on a front outside the user's own.
    ASSERT_TRUE(tapNamed(app, viewShowing(app, list), QStringLiteral("frontSwitch")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->busy(); }, 60));
    std::optional<ui::IndexPath> barSol;
    for (int s = 0; s < list->numberOfSections() && !barSol; ++s)
        for (int r = 0; r < list->numberOfRows(s); ++r)
            if (const auto* row = list->rowAt({s, r}); row && row->key == kBarSol)
                barSol = ui::IndexPath{s, r};
    ASSERT_TRUE(barSol);
    ASSERT_TRUE(tapRow(app, list, *barSol));
    auto container = std::dynamic_pointer_cast<PVController>(navigator.stack(ui::Pane::detail).back());
    ASSERT_TRUE(container);
    ASSERT_TRUE(settledOn(app, container));
    // In landscape the container hides its back button; the detail pane's bar offers the breadcrumb instead.
    EXPECT_EQ(barButton(app, ui::Pane::detail, QStringLiteral("Información PdV")), nullptr);
    ASSERT_NE(barButton(app, ui::Pane::detail, QStringLiteral("Navegación")), nullptr);

    ASSERT_TRUE(tapRowReading(app, container->agrup(), detail_texts::kInformacionGeneral))
        << "the point of sale's menu shows no \"Información General\"";
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            return std::dynamic_pointer_cast<PVGeneralInformation>(navigator.stack(ui::Pane::detail).back()) != nullptr;
        },
        10));
    const auto section = navigator.stack(ui::Pane::detail).back();
    ASSERT_TRUE(settledOn(app, section));
    const auto rootMenu = std::dynamic_pointer_cast<PVController>(navigator.stack(ui::Pane::master).back());
    ASSERT_TRUE(rootMenu && rootMenu->isRoot());
    ASSERT_TRUE(settledOn(app, rootMenu));
    EXPECT_TRUE(section->navigationItem().hidesBackButton);

    // The section's way back: the menu pane's back button under the point of sale's menu.
    back = barButton(app, ui::Pane::master, QStringLiteral("Atrás"));  // the list reads so while covered
    ASSERT_NE(back, nullptr) << "the point of sale's menu shows no back button";
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(settledOn(app, list));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.stack(ui::Pane::detail).back() == container; }));
    ASSERT_TRUE(settledOn(app, container));

    // The breadcrumb from the detail pane's bar: its first row is the home screen, both panes go back to it.
    QTest::mouseClick(barButton(app, ui::Pane::detail, QStringLiteral("Navegación")), Qt::LeftButton);
    auto crumbs = std::dynamic_pointer_cast<XoNavViewController>(navigator.popover());
    ASSERT_TRUE(crumbs) << "the breadcrumb popover did not open";
    ASSERT_GE(crumbs->numberOfSections(), 2);
    EXPECT_EQ(crumbs->cell({0, 0}).texts.at(0), u"Pantalla de inicio");
    testing::settle();
    picture(app, "breadcrumb.png");
    auto* table = dynamic_cast<ui::qt::TableWidget*>(navigator.viewFor(crumbs));
    ASSERT_NE(table, nullptr);
    const auto home = table->rectFor({0, 0});
    ASSERT_TRUE(home);
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, home->center().toPoint());
    EXPECT_FALSE(navigator.popover());
    ASSERT_TRUE(settledOn(app, menu));
    ASSERT_TRUE(settledOn(app, page));
    EXPECT_EQ(navigator.stack(ui::Pane::master).size(), 1u);
    EXPECT_EQ(navigator.stack(ui::Pane::detail).size(), 1u);
}

}  // namespace
}  // namespace navigation_end_to_end
}  // namespace app
