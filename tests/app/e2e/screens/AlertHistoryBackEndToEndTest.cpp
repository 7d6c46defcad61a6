// The history of a point of sale opened from a priority's full list of alerts (the front page's alert tab, a
// priority's header, "Historial"): "Atrás" goes back to the list the history was opened from, and only a second
// "Atrás" leaves the list for the front page.
#include <gtest/gtest.h>

#include <memory>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/qt/AlertViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/DetailViewController.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace alert_history_back {
namespace {

using ui::qt::testing::processUntil;

class AlertHistoryBack : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("alert-history-back"); }

    static std::shared_ptr<XoAlertExpandList> shownList(KolvaetApp& app) {
        const auto modals = app.window().navigator().modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<XoAlertExpandList>(modals.back());
    }
};

TEST_F(AlertHistoryBack, BackFromTheHistoryReturnsToThePriorityList) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    actionsqt::AlertOverviewWidget* overview = nullptr;
    ASSERT_TRUE(processUntil(
        [&] {
            const auto tabs = tabsOf(app);
            overview = tabs && tabs->overview()
                           ? viewShowing<actionsqt::AlertOverviewWidget>(app, tabs->overview())
                           : nullptr;
            return overview && !overview->headers().empty();
        },
        120))
        << "the front page showed no priorities";
    testing::settle();

    // The critical priority's list, then its first point of sale's history.
    QTest::mouseClick(overview->headers().front(), Qt::LeftButton);
    std::shared_ptr<XoAlertExpandList> list;
    ASSERT_TRUE(processUntil([&] { return (list = shownList(app)) && !list->loading(); }))
        << "the priority's header opened no list";
    testing::settle();
    auto* listView = viewShowing<actionsqt::AlertExpandListWidget>(app, list);
    ASSERT_TRUE(listView);
    ASSERT_TRUE(click(app, listView->historyButton()));
    ASSERT_TRUE(processUntil([&] { return list->historyShown() && list->history(); }));
    testing::settle();
    ASSERT_TRUE(viewShowing(app, list->history())) << "the history is not on the screen";

    // "Atrás": the list again, in the same sheet.
    ASSERT_TRUE(tap(app, listView, QStringLiteral("Atrás")));
    EXPECT_EQ(shownList(app), list) << "\"Atrás\" in the history left the priority's list";
    EXPECT_FALSE(list->historyShown());
    EXPECT_TRUE(viewShowing<ui::qt::TableWidget>(app, list)) << "the list's rows are not on the screen";
    EXPECT_FALSE(viewShowing(app, list->history())) << "the history stays over the list";
    EXPECT_EQ(listView->historyButton()->text(), QStringLiteral("Historial"));

    // "Atrás" again: the front page.
    ASSERT_TRUE(tap(app, listView, QStringLiteral("Atrás")));
    EXPECT_TRUE(processUntil([&] { return shownList(app) == nullptr; }, 10)) << "the list's \"Atrás\" left it open";
}

}  // namespace
}  // namespace alert_history_back
}  // namespace app
