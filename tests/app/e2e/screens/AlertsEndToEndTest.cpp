// The front page's alert tab as a user meets it after the first start on an empty home: the badge and the four
// priorities, a critical alert answered and closed (the user's next synchronisation uploads the close and the
// tab drops it), the Z81 expiry alert saved with an action plan and a commitment date, and a new critical alert from
// the back end's "alerta" without a restart. Pictures of the front page, the detail sheet, the full list and the
// history are written under the home for people to look at.
#include <gtest/gtest.h>

#include <string>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/XoAlertDetail.h"
#include "app/actions/qt/AlertViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/DetailViewController.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace alerts_end_to_end {
namespace {

using ui::qt::testing::processFor;
using ui::qt::testing::processUntil;

class AlertsEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("alerts"); }

    static std::u16string badge(const AlertFrontPageTabs& tabs) {
        return tabs.buttons().empty() ? u"" : tabs.buttons()[0].badge().value_or(u"");
    }
    static int cards(const AlertFrontPageTabs& tabs, int section) {
        const auto list = tabs.overview()->cardList(section);
        return list ? list->numberOfCards() : 0;
    }
    // The back end's row of the alert has this status.
    static bool servedStatus(demobackend::DemoBackend& backend, const std::string& id, const std::string& status) {
        for (const auto& row : backend.rows("kolva_1_0_alert_active")) {
            if (row.empty() || row[0] != testsupport::SyncValue(id))
                continue;
            for (const auto& v : row)
                if (v == testsupport::SyncValue(status))
                    return true;
        }
        return false;
    }
    static actionsqt::AlertOverviewWidget* overviewView(KolvaetApp& app, AlertFrontPageTabs& tabs) {
        return viewShowing<actionsqt::AlertOverviewWidget>(app, tabs.overview());
    }
    // The detail of the card, opened by a tap on it: its row of cards is swiped sideways until the card shows whole,
    // then the card is tapped.
    static std::shared_ptr<XoAlertDetail> openCard(KolvaetApp& app, AlertFrontPageTabs& tabs, int section, int card) {
        auto* overview = overviewView(app, tabs);
        EXPECT_TRUE(overview && static_cast<std::size_t>(section) < overview->cardRows().size());
        if (!overview || static_cast<std::size_t>(section) >= overview->cardRows().size())
            return nullptr;
        ui::qt::CardListWidget* row = overview->cardRows()[static_cast<std::size_t>(section)];
        const auto frame = [&] {
            return ui::qt::toQRect(row->layout().cardFrame(card, row->height(), row->offset())).toRect();
        };
        for (int swipe = 0; swipe < 6 && !row->rect().contains(frame()); ++swipe) {
            const int by = row->rect().center().x() - frame().center().x();
            ui::qt::testing::dragAt(row, row->rect().center(), {by, 0});
            processFor(0.6);  // a tap right after the release would be taken for a double click
            testing::settle();
        }
        EXPECT_TRUE(row->rect().contains(frame())) << "card " << card << " of row " << section << " never showed";
        EXPECT_TRUE(onTop(app, row, frame().center()));
        QTest::mouseClick(row, Qt::LeftButton, {}, frame().center());
        auto& navigator = app.window().navigator();
        std::shared_ptr<XoAlertDetail> detail;
        EXPECT_TRUE(processUntil([&] {
            const auto modals = navigator.modals();
            detail = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoAlertDetail>(modals.back());
            return detail != nullptr;
        }));
        testing::settle();  // the sheet's fade
        return detail;
    }
};

TEST_F(AlertsEndToEnd, TheAlertTabAnswersClosesSavesAndTakesANewAlert) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    std::shared_ptr<AlertFrontPageTabs> tabs;
    ASSERT_TRUE(processUntil(
        [&] {
            tabs = tabsOf(app);
            return tabs && tabs->overview() && badge(*tabs) == u"13";
        },
        120))
        << "the alert tab did not show the data set's open alerts";
    ASSERT_EQ(tabs->overview()->numberOfSections(), 4);
    EXPECT_EQ(tabs->overview()->titleForSection(0), u"Prioridad Crítica");
    EXPECT_EQ((std::vector<int>{cards(*tabs, 0), cards(*tabs, 1), cards(*tabs, 2), cards(*tabs, 3)}),
              (std::vector<int>{2, 3, 5, 3}));
    testing::settle();
    picture(app, "alerts-front-page.png");

    // The full list of the critical alerts, and Bar Sol's history from its point of sale's list.
    auto* overview = overviewView(app, *tabs);
    ASSERT_TRUE(overview && !overview->headers().empty());
    QTest::mouseClick(overview->headers().front(), Qt::LeftButton);
    std::shared_ptr<XoAlertExpandList> list;
    ASSERT_TRUE(processUntil([&] {
        const auto modals = app.window().navigator().modals();
        list = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoAlertExpandList>(modals.back());
        return list && !list->loading();
    })) << "the section's header opened no list";
    testing::settle();
    picture(app, "alerts-list.png");
    // The history of the point of sale of the list's first alert, from the list's "Historial".
    auto* listView = viewShowing<actionsqt::AlertExpandListWidget>(app, list);
    ASSERT_TRUE(listView);
    ASSERT_TRUE(click(app, listView->historyButton()));
    ASSERT_TRUE(processUntil([&] { return list->historyShown(); }));
    testing::settle();
    picture(app, "alerts-history.png");
    ASSERT_TRUE(tap(app, listView, QStringLiteral("Atrás")));  // from the history back to the list
    ASSERT_TRUE(closeSheet(app, list)) << "the list's \"Atrás\" left it open";

    // A critical alert: a result, then "Finalizar".
    const int critical = cards(*tabs, 0);
    auto detail = openCard(app, *tabs, 0, 0);
    ASSERT_TRUE(detail);
    const std::string closedId = platform::u8(detail->key());
    ASSERT_TRUE(detail->permiso());
    auto* detailView = viewShowing<actionsqt::AlertDetailWidget>(app, detail);
    ASSERT_TRUE(detailView);
    ASSERT_TRUE(click(app, detailView->createButton()));
    ASSERT_TRUE(tapRow(app, detail->picker(), {0, 0}));
    testing::settle();
    picture(app, "alerts-detail.png");
    ASSERT_FALSE(detail->resultContainer()->results().empty());
    ASSERT_TRUE(click(app, detailView->finishButton()));
    // The send after the sheet has gone marks the close for upload; the user's next synchronisation takes it up.
    ASSERT_TRUE(processUntil([&] { return detail->sendsStarted() == 1; }));
    synchronize(app);
    EXPECT_TRUE(processUntil([&] { return servedStatus(*backend, closedId, "E0003"); }, 120))
        << "the back end did not receive the close";
    EXPECT_TRUE(processUntil([&] { return badge(*tabs) == u"12" && cards(*tabs, 0) == critical - 1; }, 120))
        << "the next synchronisation did not drop the closed alert: badge " << platform::u8(badge(*tabs)) << ", "
        << cards(*tabs, 0) << " critical cards";

    // The Z81 expiry alert: an action plan and a commitment date, "Grabar"; it stays open.
    std::optional<int> expiryCard;
    for (int i = 0; i < cards(*tabs, 1) && !expiryCard; ++i)
        if (tabs->overview()->cardList(1)->list()[static_cast<size_t>(i)].category == u"Z81")
            expiryCard = i;
    ASSERT_TRUE(expiryCard);
    auto expiry = openCard(app, *tabs, 1, *expiryCard);
    ASSERT_TRUE(expiry);
    const std::string expiryId = platform::u8(expiry->key());
    EXPECT_EQ(expiry->finishButton()->title, u"Grabar");
    auto* expiryView = viewShowing<actionsqt::AlertDetailWidget>(app, expiry);
    ASSERT_TRUE(expiryView);
    ASSERT_TRUE(click(app, expiryView->createButton()));
    ASSERT_TRUE(tapRow(app, expiry->picker(), {0, 0}));
    ASSERT_TRUE(tapRow(app, expiry->headerContainer(), {0, XoHDetail::kCommitmentRow}));
    testing::settle();
    ASSERT_TRUE(tapOutsidePopover(app)) << "the date's picker did not close on a tap outside it";
    ASSERT_TRUE(expiry->headerContainer()->alert().commitmentDate);
    ASSERT_TRUE(click(app, expiryView->finishButton()));
    EXPECT_TRUE(processUntil([&] { return app.window().navigator().modals().empty(); }));
    ASSERT_TRUE(processUntil([&] { return expiry->sendsStarted() == 1; }));
    synchronize(app);
    EXPECT_TRUE(processUntil(
        [&] {
            for (const auto& r : backend->replays())
                if (r.component.find("ALERT") != std::string::npos && r.operation.find("FCOMP") != std::string::npos)
                    return true;
            return false;
        },
        120))
        << "the commitment date did not reach the back end: " << [&] {
               std::string all;
               for (const auto& r : backend->replays())
                   all += r.component + "/" + r.operation + " ";
               return all;
           }();
    EXPECT_TRUE(servedStatus(*backend, expiryId, "E0001")) << "saved, not closed";

    // The back end's new critical alert reaches the front page without a restart.
    const int before = cards(*tabs, 0);
    ASSERT_TRUE(backend->command("alerta"));
    EXPECT_TRUE(processUntil([&] { return cards(*tabs, 0) == before + 1 && badge(*tabs) == u"13"; }, 120))
        << "the new alert did not come";
    picture(app, "alerts-new-alert.png");
}

}  // namespace
}  // namespace alerts_end_to_end
}  // namespace app
