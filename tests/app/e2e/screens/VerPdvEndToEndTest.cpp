// "Ver PdV" of an alert's and of a task's detail, as a user taps it from the front page in each edition that has
// it: the sheet goes, the menu pane shows the point-of-sale list, and the detail pane shows that point of sale's
// container in place of the front page.
#include <gtest/gtest.h>

#include <string>

#include <QtWidgets/QPushButton>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/XoAlertDetail.h"
#include "app/actions/XoTareaList.h"
#include "app/actions/qt/AlertViews.h"
#include "app/actions/qt/TaskViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/shell/DetailViewController.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace ver_pdv_end_to_end {
namespace {

using ui::qt::testing::processFor;
using ui::qt::testing::processUntil;

// The day of the tasks' data set (its tasks are open then).
constexpr testsupport::SyncDate kDay{2026, 12, 29};

class VerPdvEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("ver-pdv"); }

    static QPushButton* buttonReading(QWidget* view, const QString& caption) {
        if (!view)
            return nullptr;
        for (auto* b : view->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == caption)
                return b;
        return nullptr;
    }
    // After "Ver PdV": no sheet, the point-of-sale list in the menu pane and the point of sale's container, for
    // the number, on top of the front page in the detail pane.
    static ::testing::AssertionResult showsPointOfSale(KolvaetApp& app, const std::u16string& number) {
        auto& navigator = app.window().navigator();
        std::shared_ptr<PVController> container;
        const bool shown = processUntil(
            [&] {
                const auto detail = navigator.stack(ui::Pane::detail);
                container = detail.size() < 2 ? nullptr : std::dynamic_pointer_cast<PVController>(detail.back());
                const auto master = navigator.stack(ui::Pane::master);
                return navigator.modals().empty() && container && container->key() == number &&
                       !master.empty() && std::dynamic_pointer_cast<PVRootView>(master.back()) &&
                       viewShowing(app, container) != nullptr;
            },
            60);
        if (shown)
            return ::testing::AssertionSuccess();
        const auto detail = navigator.stack(ui::Pane::detail);
        return ::testing::AssertionFailure()
               << "the detail pane holds " << detail.size() << " screens, its top "
               << (detail.empty() ? std::string("none") : platform::u8(detail.back()->className())) << ", "
               << navigator.modals().size() << " sheets";
    }
    // Back to the front page and the menu's grid, by the panes' back buttons.
    static bool backToFrontPage(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        backToMenu(app);
        for (int i = 0; i < 5 && navigator.stack(ui::Pane::detail).size() > 1; ++i) {
            QWidget* bar = navigator.navigationBar(ui::Pane::detail);
            QAbstractButton* back = nullptr;
            for (auto* b : bar ? bar->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
                if (b->isVisible() && b->objectName() == QStringLiteral("backButton"))
                    back = b;
            const auto depth = navigator.stack(ui::Pane::detail).size();
            if (!back || !click(app, back) ||
                !processUntil([&] { return navigator.stack(ui::Pane::detail).size() < depth; }, 10))
                break;
        }
        processFor(0.5);
        return navigator.stack(ui::Pane::detail).size() == 1 && navigator.stack(ui::Pane::master).size() == 1;
    }

    void verPdV(const char16_t* companyMode, const char16_t* role);
};

void VerPdvEndToEnd::verPdV(const char16_t* companyMode, const char16_t* role) {
    auto backend = startBackend(kDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kDay.year, kDay.month, kDay.day};
    options.variant = BuildVariant::Choice{companyMode, role};
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    // An alert of a point of sale, once the front page lists it.
    std::shared_ptr<AlertFrontPageTabs> tabs;
    std::optional<std::pair<int, int>> at;
    std::u16string number;
    const auto findAlert = [&] {
        tabs = tabsOf(app);
        if (!tabs || !tabs->overview() || !tabs->taskList())
            return false;
        for (int s = 0; s < tabs->overview()->numberOfSections(); ++s) {
            const auto list = tabs->overview()->cardList(s);
            for (int c = 0; list && c < list->numberOfCards(); ++c) {
                const auto& row = list->list()[static_cast<std::size_t>(c)];
                if (row.bpRole == std::u16string(u"ZCRPDV") && row.bpNumber) {
                    at = {s, c};
                    number = *row.bpNumber;
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_TRUE(processUntil(findAlert, 120)) << "the front page shows no alert of a point of sale";
    processFor(0.5);
    auto* overview = viewShowing<actionsqt::AlertOverviewWidget>(app, tabs->overview());
    ASSERT_TRUE(overview);
    ASSERT_LT(static_cast<std::size_t>(at->first), overview->cardRows().size());
    ui::qt::CardListWidget* cards = overview->cardRows()[static_cast<std::size_t>(at->first)];
    const auto frame = [&] {
        return ui::qt::toQRect(cards->layout().cardFrame(at->second, cards->height(), cards->offset())).toRect();
    };
    for (int swipe = 0; swipe < 6 && !cards->rect().contains(frame()); ++swipe) {
        ui::qt::testing::dragAt(cards, cards->rect().center(), {cards->rect().center().x() - frame().center().x(), 0});
        processFor(0.6);  // a tap right after the release would be taken for a double click
    }
    ASSERT_TRUE(cards->rect().contains(frame()));
    QTest::mouseClick(cards, Qt::LeftButton, {}, frame().center());
    auto alert = presented<XoAlertDetail>(app);
    ASSERT_TRUE(alert);
    auto* alertView = viewShowing<actionsqt::AlertDetailWidget>(app, alert);
    ASSERT_TRUE(click(app, buttonReading(alertView, QStringLiteral("Ver PdV")))) << "the alert shows no \"Ver PdV\"";
    EXPECT_TRUE(showsPointOfSale(app, number)) << "after the alert's \"Ver PdV\"";
    picture(app, "ver-pdv-alert.png");
    ASSERT_TRUE(backToFrontPage(app)) << "no way back to the front page";

    // The point of sale's task (at Bar Sol), from the tasks' tab.
    auto* tabsView = viewShowing<actionsqt::AlertTabsWidget>(app, tabs);
    ASSERT_TRUE(tabsView && tabsView->tabButtons().size() > 1);
    ASSERT_TRUE(click(app, tabsView->tabButtons()[1]));
    processFor(0.6);
    auto list = tabs->taskList();
    int row = -1;
    for (std::size_t i = 0; i < list->tareas().size() && row < 0; ++i)
        if (list->tareas()[i].taskId == u"0009000001")
            row = static_cast<int>(i);
    ASSERT_GE(row, 0) << "Bar Sol's task is not listed";
    ASSERT_TRUE(list->tareas()[static_cast<std::size_t>(row)].bpNumber);
    const std::u16string barSol = *list->tareas()[static_cast<std::size_t>(row)].bpNumber;
    ASSERT_TRUE(tapRow(app, list, {0, row}));
    auto task = presented<XoTareaDetail>(app);
    ASSERT_TRUE(task);
    auto* taskView = viewShowing<actionsqt::TaskDetailWidget>(app, task);
    ASSERT_TRUE(click(app, buttonReading(taskView, QStringLiteral("Ver PdV")))) << "the task shows no \"Ver PdV\"";
    EXPECT_TRUE(showsPointOfSale(app, barSol)) << "after the task's \"Ver PdV\"";
    picture(app, "ver-pdv-task.png");
}

// One suite per edition, so that each runs in a process of its own (a process starts one edition).
class VerPdvZoltGc : public VerPdvEndToEnd {};
class VerPdvVoqGc : public VerPdvEndToEnd {};
class VerPdvVoqGa : public VerPdvEndToEnd {};

TEST_F(VerPdvZoltGc, VerPdVOfAnAlertAndOfATaskOpensThePointOfSale) { verPdV(u"ZOLT", u"GC"); }
TEST_F(VerPdvVoqGc, VerPdVOfAnAlertAndOfATaskOpensThePointOfSale) { verPdV(u"VOQ", u"GC"); }
TEST_F(VerPdvVoqGa, VerPdVOfAnAlertAndOfATaskOpensThePointOfSale) { verPdV(u"VOQ", u"GA"); }

}  // namespace
}  // namespace ver_pdv_end_to_end
}  // namespace app
