// The alert screens' widgets offscreen: the front page's "Alertas" tab with its badge over the overview, the card
// rows that scroll sideways and open the detail sheet, the point of sale's list with its "Historial" item that
// swaps the history in and out, the picker that adds a result and "Finalizar", the commitment date's clear button,
// and texts that fit their frames.
#include <gtest/gtest.h>

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include "AlertFixture.h"
#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/qt/AlertViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/qt/FrontPageViews.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app::testing {
namespace {

// Fixture with the window and the seeded alerts but no screen: each test shows the front page, a
// list or a detail sheet itself, after adding the data it needs.
class AlertWidgetsTest : public AlertTest {
  protected:
    // Runs once, before the first test. The application object has to exist before the widgets,
    // and the registrations before a screen asks for its view.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        shellqt::registerFrontPageViews();
        actionsqt::registerAlertViews();
    }
    void SetUp() override {
        AlertTest::SetUp();
        customizing();
        // Eight alerts in three of the four priorities: two critical with "1", five high with "3"
        // and one low with "9". None has the medium "5", so the front page shows three groups
        // until a test adds some.
        data_->add(alert(u"C1", u"1"));
        data_->add(alert(u"C2", u"1", u"ZT10", u"Z02", u"D1", u"ZKZDIS"));
        for (int i = 1; i <= 5; ++i)
            data_->add(alert(u"H" + platform::u16(std::to_string(i)), u"3"));
        data_->add(alert(u"L1", u"9", u"ZT22", u"Z81"));
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // Both pointers lead into the window just made, so they are set again for every test
        // before a screen is created.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    // The page is released before its window, and the loop runs briefly so that work already
    // posted ends while the bridge still exists.
    void TearDown() override {
        page_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        AlertTest::TearDown();
    }
    // The front page with the alert tab, shown in the right pane.
    actionsqt::AlertTabsWidget* showFrontPage() {
        DetailViewController::Services services;
        // A fixed answer keeps the page independent of a real connection.
        services.connectionStatus = [] { return 103; };
        services.tabs = std::make_shared<AlertFrontPageTabs>(data_);
        // The services are moved into the page, so the tabs are fetched back from page_->tabs()
        // further down.
        page_ = std::make_shared<DetailViewController>(std::move(services));
        // The left pane gets no screen; the page stands alone in the right one.
        window_->navigator().showSplitView(nullptr, page_);
        actionsqt::AlertTabsWidget* tabs = nullptr;
        // The page's view and its overview may come at different moments, so the wait ends when
        // both are there. Until then the lookup yields null and is simply tried again.
        EXPECT_TRUE(ui::qt::testing::processUntil([&] {
            auto* view = window_->navigator().viewFor(page_);
            // The widgets have no meta-object of their own: found by name, then cast.
            tabs = view ? dynamic_cast<actionsqt::AlertTabsWidget*>(
                              view->findChild<QWidget*>(QStringLiteral("frontPageTabs")))
                        : nullptr;
            return tabs && tabs->overviewView();
        }));
        // The lists are read off the main thread once the page shows.
        const auto front = std::dynamic_pointer_cast<AlertFrontPageTabs>(page_->tabs());
        // The check of the pointer comes first and stops the expression, so the wait never runs on
        // a null one.
        EXPECT_TRUE(front && ui::qt::testing::processUntil([&] { return !front->reading(); }));
        ui::qt::testing::processFor(0.05);  // the overview's widget follows its new rows
        return tabs;
    }
    // The tabs must not be null here. The result is null when the overview is a widget of another
    // type, which the callers assert.
    static actionsqt::AlertOverviewWidget* overviewOf(actionsqt::AlertTabsWidget* tabs) {
        return dynamic_cast<actionsqt::AlertOverviewWidget*>(tabs->overviewView());
    }
    // The alert's detail presented as a sheet, once its add button shows and the sheet has slid in; null when its
    // view did not come.
    actionsqt::AlertDetailWidget* present(const std::shared_ptr<XoAlertDetail>& detail) {
        window_->navigator().present(detail, XoAlertDetail::presentation());
        actionsqt::AlertDetailWidget* view = nullptr;
        // A timeout gives null without recording a failure, so each caller has to check the
        // pointer.
        if (!ui::qt::testing::processUntil([&] {
                view = dynamic_cast<actionsqt::AlertDetailWidget*>(window_->navigator().viewFor(detail));
                return view && view->createButton()->isVisible();
            }))
            return nullptr;
        ui::qt::testing::processFor(0.6);  // the sheet's slide
        return view;
    }
    // Looks at the topmost sheet only. Null stands for no sheet as well as for one of another
    // kind, which lets a test use it both to wait for the detail and to check that none opened.
    std::shared_ptr<XoAlertDetail> presentedDetail() {
        const auto modals = window_->navigator().modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<XoAlertDetail>(modals.back());
    }
    // Whether the text, wrapped or not, fits the frame in the font the painter uses.
    static bool fits(const std::u16string& text, const ui::FontSpec& font, const ui::Rect& frame, bool wrap) {
        // The text is measured in a box of the frame's width and a height of 10000, so the height
        // it needs is not cut off. Wrapping breaks between words only: a single word wider than
        // the frame makes the needed width larger and the check fails.
        const QFontMetrics metrics(ui::qt::toQFont(font));
        const QRect box = ui::qt::toQRect(frame).toRect();
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, box.width(), 10000), wrap ? Qt::TextWordWrap : 0, ui::qt::toQString(text));
        return needed.width() <= box.width() && needed.height() <= box.height();
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<DetailViewController> page_;
};

TEST_F(AlertWidgetsTest, TheFrontPageShowsTheAlertTabWithItsBadgeOverTheOverview) {
    auto* tabs = showFrontPage();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->tabButtons().size(), 3u) << "Alertas, Tareas, Avisos";
    EXPECT_EQ(tabs->tabButtons()[0]->text(), QStringLiteral("Alertas"));
    // The tab starts at 703 - 345 = 358 and is 100 points wide and 30 high.
    EXPECT_EQ(tabs->tabButtons()[0]->geometry(), QRect(703 - 345, 30, 100, 30));
    const auto badges = tabs->findChildren<QLabel*>(QStringLiteral("tabBadge"));
    // Three tabs but a single badge: the other two show none.
    ASSERT_EQ(badges.size(), 1);
    // The badge adds up the priorities: 2 critical, 5 high and 1 low.
    EXPECT_EQ(badges[0]->text(), QStringLiteral("8"));
    auto* overview = overviewOf(tabs);
    ASSERT_TRUE(overview);
    EXPECT_GE(overview->mapTo(tabs, QPoint(0, 0)).y(), tabs->tabButtons()[0]->geometry().bottom());
    // A priority without alerts has no header, so the medium one is missing and the low one comes
    // third.
    ASSERT_EQ(overview->headers().size(), 3u);
    EXPECT_EQ(overview->cardRows().size(), 3u);
    window_->grab().save(QStringLiteral("alerts-front-page.png"));
}

// A tab's badge keeps the 35-point circle up to three digits; a field representative's longer counts (some 6,000
// tasks and 13,000 alerts at the demo's scale 999, 46,000 for the largest) keep a font that reads and widen the
// badge into a pill that holds them inside its ring, clear of every tab's title and inside the page.
TEST_F(AlertWidgetsTest, ALongBadgeCountReadsWholeBesideTheTabsTitles) {
    auto* tabs = showFrontPage();
    ASSERT_TRUE(tabs);
    const auto front = std::dynamic_pointer_cast<AlertFrontPageTabs>(page_->tabs());
    ASSERT_TRUE(front);
    // The buttons are copies of the page's, so changing their counts below leaves the page on
    // screen as it is. The frames are computed for them without a widget.
    const auto buttons = front->buttons();
    ASSERT_EQ(buttons.size(), 3u) << "Alertas, Tareas, Avisos";
    const ui::FontSpec titleFont = XoColorSelector::fontForTextWithSize(15);
    const QFontMetrics titleMetrics(ui::qt::toQFont(titleFont));
    // Every count is tried on each of the three tabs, which gives fifteen badges, each compared
    // with three titles.
    for (const int count : {8, 650, 5994, 12987, 45954}) {
        for (auto button : buttons) {
            SCOPED_TRACE(platform::u8(button.title) + " " + std::to_string(count));
            button.count = count;
            const auto frame = button.badgeFrame(ui::qt::qtTextMetrics(), DetailViewController::kPageWidth);
            ASSERT_TRUE(frame);
            const ui::FontSpec font = button.badgeFontFor(ui::qt::qtTextMetrics());
            EXPECT_GE(font.size, 12) << "the count's font is too small to read";
            // Only 8 is below 100, so the exact 35 by 35 is asked of it alone; 650 has to pass
            // just the checks on fitting.
            if (count < 100)
                EXPECT_TRUE(frame->width() == 35 && frame->height() == 35) << "the circle is kept";
            const QFontMetrics metrics(ui::qt::toQFont(font));
            const QRect text = metrics.boundingRect(QString::number(count));
            // Ten points in total: a count 40 points wide needs a badge of at least 50.
            const int ring = 2 * (2 + 3);  // the white ring and the padding inside it, each side
            EXPECT_LE(text.width() + ring, frame->width()) << "the count touches its ring";
            EXPECT_LE(text.height() + 4, frame->height());
            // The badge's frame is relative to its tab, so it is moved by the tab's corner into
            // the page's coordinates, where it can be compared with the page's edge and the other
            // tabs' titles.
            const QRect badge =
                ui::qt::toQRect(*frame).toRect().translated(ui::qt::toQRect(button.frame).toRect().topLeft());
            EXPECT_GE(badge.left(), 0);
            // Four points stay free at the page's right edge, which matters for the last tab,
            // whose pill has no neighbour to grow over.
            EXPECT_LE(badge.right(), static_cast<int>(DetailViewController::kPageWidth) - 4);
            // Each title in its band, the others' where they are with a short count: none under the badge.
            std::vector<QRect> titles;
            for (auto other : buttons) {
                // Titles serve as the tabs' identity here. The tab under test keeps the count
                // being tried, since its title's place can depend on its badge; the others go back
                // to 8.
                if (other.title == button.title)
                    other = button;
                else
                    other.count = 8;
                const QRect band =
                    ui::qt::toQRect(other.titleFrame(ui::qt::qtTextMetrics(), titleFont,
                                                     DetailViewController::kPageWidth))
                        .toRect()
                        .translated(ui::qt::toQRect(other.frame).toRect().topLeft());
                // Places the title as a centred label would: a rectangle of the text's size in the
                // middle of the band. A title wider than its band sticks out at both sides and
                // fails the next check.
                const QRect title = QStyle::alignedRect(
                    Qt::LeftToRight, Qt::AlignCenter, titleMetrics.boundingRect(ui::qt::toQString(other.title)).size(),
                    band);
                EXPECT_TRUE(band.contains(title)) << platform::u8(other.title) << " does not fit its band";
                EXPECT_FALSE(badge.intersects(title)) << "the badge covers " << platform::u8(other.title);
            }
        }
    }
}

TEST_F(AlertWidgetsTest, CardRowsScrollSidewaysAndACardOpensTheDetailSheet) {
    auto* overview = overviewOf(showFrontPage());
    ASSERT_TRUE(overview);
    // Rows follow the headers' order, so index 1 is the high priority with H1 to H5.
    auto* high = overview->cardRows().at(1);
    ASSERT_EQ(high->layout().count, 5);
    EXPECT_GT(high->layout().maxOffset(), 0) << "five cards are wider than the row";
    // Press, move and release by hand, 300 points to the left, so that the row receives a drag and
    // not a click.
    QTest::mousePress(high, Qt::LeftButton, {}, QPoint(600, 50));
    QTest::mouseMove(high, QPoint(300, 50));
    QTest::mouseRelease(high, Qt::LeftButton, {}, QPoint(300, 50));
    ui::qt::testing::processFor(0.05);
    EXPECT_GT(high->offset(), 0);
    EXPECT_FALSE(presentedDetail()) << "a drag is not a tap";

    auto* critical = overview->cardRows().at(0);
    // Away from the drag's release, so that the click is not taken for a double click.
    QTest::mouseClick(critical, Qt::LeftButton, {}, QPoint(250, 20));  // the second card
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return presentedDetail() != nullptr; }));
    const auto detail = presentedDetail();
    EXPECT_EQ(detail->key(), u"C2");
    auto* view = window_->navigator().viewFor(detail);
    ASSERT_TRUE(view);
    // The sheet slides in, so its size is read once it has had time to settle.
    ui::qt::testing::processFor(0.4);
    EXPECT_EQ(view->size(), QSize(920, 700));
    window_->grab().save(QStringLiteral("alerts-detail.png"));
}

TEST_F(AlertWidgetsTest, AHeaderOpensTheFullListWithItsHistoryAndAtrasGoesBackThenClosesIt) {
    auto* overview = overviewOf(showFrontPage());
    ASSERT_TRUE(overview);
    QTest::mouseClick(overview->headers().at(1), Qt::LeftButton);
    std::shared_ptr<XoAlertExpandList> list;
    // The list is captured from the topmost sheet inside the wait, and stays null as long as no
    // sheet of that type is on top.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        const auto modals = window_->navigator().modals();
        list = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoAlertExpandList>(modals.back());
        return list != nullptr;
    }));
    EXPECT_EQ(list->title(), u"Prioridad Alta");
    auto* view = dynamic_cast<actionsqt::AlertExpandListWidget*>(window_->navigator().viewFor(list));
    ASSERT_TRUE(view);
    // The history button is not shown from the first moment, and a click sent before that would
    // have nothing to hit.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->historyButton()->isVisible(); }));
    EXPECT_EQ(view->historyButton()->text(), QStringLiteral("Historial"));
    QTest::mouseClick(view->historyButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return list->historyShown(); }));
    // One button serves both ways: its title names what the next click brings.
    EXPECT_EQ(view->historyButton()->text(), QStringLiteral("Mostrar Alertas"));
    window_->grab().save(QStringLiteral("alerts-history.png"));
    // Takes the first push button found in the view, so the title checked next is what confirms
    // that it is the right one.
    auto* back = view->findChild<QPushButton*>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), QStringLiteral("Atrás"));
    // From the history "Atrás" goes back to the list; from the list it closes the sheet.
    QTest::mouseClick(back, Qt::LeftButton);
    // The swap back is complete when the click returns, and the sheet is still open; only the
    // second click, from the list, closes it.
    EXPECT_FALSE(list->historyShown());
    EXPECT_EQ(window_->navigator().modals().size(), 1u);
    EXPECT_EQ(view->historyButton()->text(), QStringLiteral("Historial"));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }));
}

TEST_F(AlertWidgetsTest, ThePointOfSalesListOffersItsHistoryAndSwapsItInAndOut) {
    auto list = std::make_shared<XoAlertList>(u"P1", data_);
    window_->navigator().showSplitView(nullptr, list);
    actionsqt::AlertListWidget* view = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        view = dynamic_cast<actionsqt::AlertListWidget*>(window_->navigator().viewFor(list));
        return view != nullptr;
    })) << "the list has a view of its own";
    // Looks the item up anew by its accessible name among the visible buttons, because the name
    // changes with the swap: after the click "Historial" is gone and "Mostrar Alertas" is there.
    const auto named = [view](const QString& name) -> QPushButton* {
        for (auto* b : view->findChildren<QPushButton*>())
            if (b->accessibleName() == name && b->isVisible())
                return b;
        return nullptr;
    };
    auto* rows = dynamic_cast<ui::qt::TableWidget*>(view->rows());
    ASSERT_TRUE(rows);
    // Seven of the eight seeded alerts: C2 is the one created for D1.
    EXPECT_EQ(rows->rowCount(), 7) << "the partner's open alerts";
    auto* historial = named(QStringLiteral("Historial"));
    ASSERT_TRUE(historial);
    // The item's corner is mapped into the view, so that the check against the header band does
    // not depend on which widget holds it.
    const QRect item(historial->mapTo(view, QPoint(0, 0)), historial->size());
    EXPECT_TRUE(view->rect().contains(item));
    EXPECT_LE(item.bottom(), actionsqt::AlertListWidget::kHeaderHeight) << "in the header band, over no row";

    QTest::mouseClick(historial, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return list->historyShown(); }));
    auto* history = dynamic_cast<ui::qt::TableWidget*>(view->historyRows());
    ASSERT_TRUE(history);
    // Both tables stay alive and trade visibility, which is why rows and history can be used again
    // after the way back.
    EXPECT_TRUE(history->isVisible());
    EXPECT_FALSE(rows->isVisible());
    EXPECT_EQ(history->sectionCount(), 12) << "one section a month";
    window_->grab().save(QStringLiteral("alerts-pdv-history.png"));

    auto* mostrar = named(QStringLiteral("Mostrar Alertas"));
    ASSERT_TRUE(mostrar);
    QTest::mouseClick(mostrar, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->historyShown(); }));
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(history->isVisible());
    EXPECT_TRUE(named(QStringLiteral("Historial")));
}

// A thousand alerts of one priority: the sheet's table lays them out from their heights and builds only the rows
// it shows, from the list's two reads (its first screenful's, then the rest's); its last row, read in the second,
// opens its own alert.
TEST_F(AlertWidgetsTest, AThousandAlertListBuildsOnlyTheRowsOnScreen) {
    // Added before the front page is shown, because the page reads its lists when it appears. They
    // are M0 to M999, all of the medium priority.
    for (int i = 0; i < 1000; ++i)
        data_->add(alert(u"M" + platform::u16(std::to_string(i)), u"5"));
    auto* tabs = showFrontPage();
    auto* overview = overviewOf(tabs);
    ASSERT_TRUE(overview);
    // The four-digit badge holds its count inside its ring, in a smaller font that still reads.
    QLabel* badge = nullptr;
    // The badge is recognised by its count: the 8 alerts of the fixture and the 1000 added here
    // make 1008.
    for (auto* label : tabs->findChildren<QLabel*>(QStringLiteral("tabBadge")))
        if (label->text() == QStringLiteral("1008"))
            badge = label;
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->height(), 35);
    EXPECT_GE(badge->width(), 35);
    // The same ten points of ring and padding, five at each side, have to fit beside the count in
    // the font the label really uses.
    EXPECT_LE(QFontMetrics(badge->font()).horizontalAdvance(badge->text()) + 2 * (2 + 3), badge->width());
    // The pill reaches over the next tab's edge: it is drawn above it.
    const auto drawn = tabs->children();
    // Qt paints sibling widgets in the order of the parent's children, so a higher index means
    // drawn later and on top. Tabs that the badge does not reach are left out.
    for (auto* tab : tabs->tabButtons())
        if (tab->geometry().intersects(badge->geometry()))
            EXPECT_GT(drawn.indexOf(badge), drawn.indexOf(tab)) << tab->text().toStdString() << " covers the badge";
    // The front page has done its own reading by now; counting from zero leaves only what the
    // sheet reads.
    data_->listReads = 0;
    QTest::mouseClick(overview->headers().at(2), Qt::LeftButton);  // critical, high, medium, low
    std::shared_ptr<XoAlertExpandList> list;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        const auto modals = window_->navigator().modals();
        list = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoAlertExpandList>(modals.back());
        // loading() ends with the first of the two reads, so the rest may still be on its way when
        // the checks below begin.
        return list && !list->loading();
    }));
    EXPECT_EQ(list->title(), u"Prioridad Media");
    ui::qt::testing::processFor(0.4);
    auto* view = window_->navigator().viewFor(list);
    ASSERT_TRUE(view);
    ui::qt::TableWidget* table = nullptr;
    for (auto* w : view->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<ui::qt::TableWidget*>(w))
            table = t;
    ASSERT_TRUE(table);
    // The full count is asked for before the wait for the second read, as the table's height
    // depends on it from the start.
    EXPECT_EQ(table->rowCount(), 1000);
    // repaint() paints at once, where update() would only ask for it, so the number of painted
    // rows read next belongs to this painting.
    table->canvas()->repaint();
    EXPECT_GT(table->canvas()->lastPaintedRows(), 0);
    // A height of 720 holds 12 rows of 60, and one more may be cut at each end, so 14 at most out
    // of the thousand.
    EXPECT_LE(table->canvas()->lastPaintedRows(), 720 / 60 + 2);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list->readingRest(); }));
    EXPECT_EQ(data_->listReads, 2) << "the rows come from the list's two reads " << data_->lastListSize;
    window_->grab().save(QStringLiteral("alerts-long-list.png"));

    auto* bar = table->scrollArea()->verticalScrollBar();
    // The last row has to be scrolled into view before a click can reach it.
    bar->setValue(bar->maximum());
    ui::qt::testing::processFor(0.1);
    const auto last = table->rectFor({0, 999});
    ASSERT_TRUE(last);
    // The added alerts differ in nothing but their keys, so equal texts show that the last row is
    // filled like the first one.
    EXPECT_EQ(list->cell({0, 999}).texts, list->cell({0, 0}).texts);
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, last->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        const auto modals = window_->navigator().modals();
        // The key tells which alert was opened, which the texts, being equal, could not.
        return !modals.empty() && modals.back()->key() == u"M999";
    }));
    EXPECT_EQ(data_->listReads, 2) << "no row read alone";
}

TEST_F(AlertWidgetsTest, ThePickerAddsAResultAndFinalizarClosesTheSheet) {
    // The comment is stored before the detail is created, so that the detail finds it when it
    // reads its alert.
    data_->find(u"C1")->comments = {{7, u"A001", u"00", u"Visto con el encargado.", {}, {}}};
    auto detail = std::make_shared<XoAlertDetail>(u"C1", u"activa", data_);
    auto* view = present(detail);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Alerta de Bar Sol"));
    // The comment's box in the header (the only box of lines on the sheet).
    const auto comments = view->findChildren<QPlainTextEdit*>();
    // Being the only box of this kind, it can be taken by its type, without a name.
    ASSERT_EQ(comments.size(), 1);
    EXPECT_EQ(comments[0]->toPlainText(), QStringLiteral("Visto con el encargado."));
    EXPECT_EQ(view->finishButton()->text(), QStringLiteral("Finalizar"));
    QTest::mouseClick(view->createButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->pickerView() && view->pickerView()->isVisible(); }));
    auto* picker = dynamic_cast<ui::qt::TableWidget*>(view->pickerView());
    ASSERT_TRUE(picker);
    const auto row = picker->rectFor({0, 0});
    ASSERT_TRUE(row);
    QTest::mouseClick(picker->canvas(), Qt::LeftButton, {}, row->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !view->pickerView()->isVisible(); }));
    // The whole list of operations is compared, so this also shows that opening the sheet and its
    // picker wrote nothing, and that the tap on the first row added R01 exactly once.
    EXPECT_EQ(data_->ops, std::vector<std::u16string>{u"ALERT_ADD_RESULT C1 R01"});
    auto* results = dynamic_cast<ui::qt::TableWidget*>(view->resultView());
    ASSERT_TRUE(results);
    EXPECT_EQ(results->rowCount(), 1);
    window_->grab().save(QStringLiteral("alerts-detail-result.png"));

    QTest::mouseClick(view->finishButton(), Qt::LeftButton);
    // "Finalizar" closes the sheet by itself; the stored status below shows that the alert was
    // also changed, not just hidden.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }));
    EXPECT_EQ(data_->find(u"C1")->row.status, u"E0003");
}

// An editable expiry alert's commitment date shows with its clear button ("closeGreen.png", 35 by 35, 430 points
// into the row, 11 down); a tap on the button clears the date, which leaves the row and the stored alert.
TEST_F(AlertWidgetsTest, TheCommitmentDatesClearButtonEmptiesTheDate) {
    // Added to the data before its detail is built; the alerts of the fixture get no commitment
    // date here.
    auto x = alert(u"X1", u"1", u"ZT22", u"Z82");
    x.commitmentDate = day(2027, 1, 5, 12);
    data_->add(x);
    auto detail = std::make_shared<XoAlertDetail>(u"X1", u"activa", data_);
    auto* view = present(detail);
    ASSERT_NE(view, nullptr);
    auto* header = dynamic_cast<actionsqt::AlertHeaderWidget*>(view->headerView());
    ASSERT_NE(header, nullptr);
    // Searches the texts the header shows at the moment of the call, comparing them whole, so it
    // can be used before and after the date is cleared.
    const auto shows = [&](const QString& text) {
        for (const auto& t : testsupport::textfit::shownTexts(header))
            if (t.text == text)
                return true;
        return false;
    };
    EXPECT_TRUE(shows(QStringLiteral("05/01/2027")));
    const auto row = header->table()->rectFor({0, XoHDetail::kCommitmentRow});
    ASSERT_TRUE(row);
    QWidget* canvas = header->table()->canvas();
    // The middle of the button: 430 across and 11 down to its corner, and 17 more each way as half
    // of 35. For a row at the canvas's corner that is (447, 28).
    const QPoint place(static_cast<int>(row->x()) + 430 + 17, static_cast<int>(row->y()) + 11 + 17);
    // childAt finds visible children only and gives null where the canvas itself is on top, so a
    // hidden or misplaced button fails the next check.
    auto* button = qobject_cast<QAbstractButton*>(canvas->childAt(place));
    ASSERT_NE(button, nullptr) << "no button at the clear button's place";
    EXPECT_EQ(button->size(), QSize(35, 35));
    EXPECT_TRUE(canvas->rect().contains(button->geometry())) << "the button lies inside the table";
    for (const auto& t : testsupport::textfit::shownTexts(header))
        if (t.text == QStringLiteral("05/01/2027"))
            EXPECT_LE(t.ink.right(), button->mapTo(header, QPoint(0, 0)).x()) << "the date runs under the button";
    window_->grab().save(QStringLiteral("alerts-detail-commitment-date.png"));
    // The click goes to the button at the very point where it was found, converted into the
    // button's own coordinates.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFrom(canvas, place));
    ui::qt::testing::processFor(0.1);
    // The date is optional in the stored row, and clearing leaves it without a value.
    EXPECT_FALSE(data_->find(u"X1")->row.commitmentDate);
    // The button sits on a row that takes taps itself, so the click must end at the button and not
    // reach the row as well.
    EXPECT_FALSE(window_->navigator().popover()) << "the tap reached the row, which opens the picker";
    EXPECT_FALSE(shows(QStringLiteral("05/01/2027")));
    EXPECT_FALSE(header->clearDateButton()->isVisible());
}

// The results of an alert outside their edit mode take no tap: a press on a row ("No existen resultados" when
// there is none) lights nothing up.
TEST_F(AlertWidgetsTest, TheResultsRowsDoNotLightUpOutsideTheirEditMode) {
    auto detail = std::make_shared<XoAlertDetail>(u"C1", u"activa", data_);
    auto* view = present(detail);
    ASSERT_NE(view, nullptr);
    auto* results = dynamic_cast<ui::qt::TableWidget*>(view->resultView());
    ASSERT_TRUE(results);
    // C1 has no results, yet the table has a row: the one that says so, and it is the one pressed.
    const auto row = results->rectFor({0, 0});
    ASSERT_TRUE(row);
    const QImage before = results->canvas()->grab().toImage();
    // The button is held down while the second picture is taken, because a highlight would last
    // only as long as the press.
    QTest::mousePress(results->canvas(), Qt::LeftButton, {}, row->center().toPoint());
    ui::qt::testing::processFor(0.05);
    const QImage pressed = results->canvas()->grab().toImage();
    // Released before the comparison, so that the press does not stay open if the check fails.
    QTest::mouseRelease(results->canvas(), Qt::LeftButton, {}, row->center().toPoint());
    // The pictures are compared pixel by pixel, so even a faint change of colour in the row would
    // show.
    EXPECT_TRUE(pressed == before) << "the row lights up under a press that does nothing";
}

TEST_F(AlertWidgetsTest, CardAndHeaderTextsFitTheirFrames) {
    // The long names are set before the page is shown, since the cards are made from the data read
    // then.
    const std::u16string longest = u"Distribuidora Costa del Sol";
    data_->pdvs[u"P1"].name = u"Hotel Mirador del Puerto";
    data_->distributors[u"D1"].name = longest;
    auto* tabs = showFrontPage();
    auto* overview = overviewOf(tabs);
    ASSERT_TRUE(overview);
    // Frames for a card of 200 by 100, the same size that is given to source.card() below, so both
    // checks speak of the same card.
    const auto frames = MultipleListViewController::framesFor({200, 100});
    for (auto* row : overview->cardRows()) {
        const auto& source = *row->source();
        for (int i = 0; i < source.numberOfCards(); ++i) {
            const auto card = *static_cast<const MultipleListViewController&>(source).cardAt(i);
            // The name and the category may wrap, while the date has to fit on one line.
            EXPECT_TRUE(fits(card.name, ui::FontSpec::system(MultipleListViewController::kNameFont), frames.name, true))
                << platform::u8(card.name);
            EXPECT_TRUE(fits(card.category, ui::FontSpec::system(MultipleListViewController::kOtherFont),
                             frames.category, true));
            EXPECT_TRUE(
                fits(card.date, ui::FontSpec::system(MultipleListViewController::kOtherFont), frames.date, false));
            // As drawn: the name (of two lines for the hotel), the category and the date one below the other.
            std::vector<std::pair<double, double>> spans;  // each text's top and bottom
            // The card is described as a list of drawing steps, so its texts can be taken out and
            // laid out here with the painter's own metrics, without painting.
            for (const auto& text : source.card(i, {200, 100}).drawing.all<ui::DrawText>()) {
                const auto& metrics = ui::qt::qtTextMetrics();
                const auto block = ui::layoutText(text.text, text.font, text.rect.width(), text.lines, metrics);
                const auto lines =
                    ui::placeLines(block, text.rect, text.font, text.alignment, text.vertical, metrics);
                // From the top of the first line to the bottom of the last, so a name on two lines
                // counts with its full height.
                spans.emplace_back(lines.front().box.origin.y, lines.back().box.origin.y + lines.back().box.size.height);
            }
            // Three texts in the order name, category, date; the comparisons below rely on that
            // order.
            ASSERT_EQ(spans.size(), 3u);
            EXPECT_LE(spans[0].second, spans[1].first) << platform::u8(card.name) << " runs into its category";
            EXPECT_LE(spans[1].second, spans[2].first) << platform::u8(card.category) << " runs into the date";
        }
    }
    ASSERT_FALSE(overview->headers().empty());
    // As wide as a real header on the page, with the height that all headers share.
    const ui::Rect bar{0, 0, static_cast<double>(overview->headers()[0]->width()),
                       MainTableViewController::kHeaderHeight};
    for (const auto* title : {u"Prioridad Crítica", u"Prioridad Alta", u"Prioridad Media", u"Prioridad Baja"})
        EXPECT_TRUE(fits(title, XoColorSelector::fontForTextWithSize(17), bar, false));
    // The frame is the size of a tab button, 100 by 30.
    EXPECT_TRUE(fits(u"Alertas", XoColorSelector::fontForTextWithSize(15), {0, 0, 100, 30}, false));
}

TEST_F(AlertWidgetsTest, TheFrontPageAndAnExpiryAlertsSheetShowEveryTextWhole) {
    // Joins the misfits one to a line, so comparing with an empty string prints every text that
    // does not fit when the check fails.
    const auto unfit = [](QWidget* scope, const QString& screen) {
        QStringList out;
        for (const auto& m : testsupport::textfit::misfits(scope, screen))
            out << m;
        return out.join(u'\n').toStdString();
    };
    ASSERT_TRUE(showFrontPage());
    EXPECT_EQ(unfit(window_.get(), QStringLiteral("DetailViewController")), "");
    // An expiry alert: its add button reads "Añadir Plan de Acción".
    auto detail = std::make_shared<XoAlertDetail>(u"L1", u"activa", data_);
    auto* view = present(detail);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->createButton()->text(), QStringLiteral("Añadir Plan de Acción"));
    // Only the sheet's own view is searched this time, because the front page is still open
    // beneath it and was checked above.
    EXPECT_EQ(unfit(view, QStringLiteral("XoAlertDetail")), "");
}

}  // namespace
}  // namespace app::testing
