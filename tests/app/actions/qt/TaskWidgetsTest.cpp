// The task and notice screens' widgets offscreen: the three front-page tabs switching their lists with their
// badges, the task sheet's "Realizada", the notice sheet's "Aceptar", and a questionnaire task's embedded survey.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <atomic>

#include "SurveyTestRows.h"
#include "TaskFixture.h"
#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/XoEncuesta.h"
#include "app/actions/qt/AlertViews.h"
#include "app/actions/qt/SurveyViews.h"
#include "app/actions/qt/TaskViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/InkContrast.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/Fade.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app::testing {
namespace {

// Runs the front page, the task and notice sheets and the embedded survey in a real AppWindow over
// the rows that SetUp puts in memory. showFrontPage builds the page around an AlertFrontPageTabs
// kept in tabs_, so a test can act on the widgets with the mouse or on the screens behind them
// with tapTab and tapRow, and compare the two. Sheets opened from a list are found as the
// navigator's last modal, and their widgets through viewOf. Results are then read back from
// tasks_, from the tabs' badges or from the widgets, mostly after turning the event loop until
// they appear.
class TaskWidgetsTest : public TaskTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        shellqt::registerFrontPageViews();
        actionsqt::registerAlertViews();
        actionsqt::registerTaskViews();
        actionsqt::registerSurveyViews();
    }
    void SetUp() override {
        TaskTest::SetUp();
        customizing();
        data_->add(alert(u"C1", u"1"));
        tasks_->pdvs[u"P1"] = {u"Bar Sol", false};
        tasks_->addTask(taskRow(u"T1"));
        tasks_->addTask(taskRow(u"T2"));
        // Added third, so it is row {0, 2} of the task list; its type is what sets it apart from
        // T1 and T2, and its sheet offers "Realizar Evaluación".
        auto q = taskRow(u"Q1");
        q.type = u"ZT03";
        q.desc = u"Cuestionario de calidad";
        tasks_->addTask(q);
        // N1 starts in E0003, the status that N2 gets when it is accepted, so the list has two
        // notices while the badge counts one.
        tasks_->addNotice(noticeRow(u"N1", u"E0003"));
        tasks_->addNotice(noticeRow(u"N2", u"E0001", u"ZA3"));
        survey();
        tasks_->validByChannel[u""] = u"S1";
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        // The page is let go first, then the window; the loop turns once more before the bridge
        // goes, so that work the window left queued can still run.
        page_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        TaskTest::TearDown();
    }
    // Shows the page over the given store, or over tasks_ when none is given, and returns the
    // tabs' widget once its list is up and the rows are read. The checks in here are EXPECT_
    // because ASSERT_ can't leave a function that returns a value; after a timeout the result may
    // be null, so callers that use it assert it first.
    actionsqt::AlertTabsWidget* showFrontPage(std::shared_ptr<TaskNoticeData> tasks = nullptr) {
        DetailViewController::Services services;
        services.connectionStatus = [] { return 103; };
        // Kept in the fixture as well as handed to the page, so that tests can ask which screen a
        // shown list belongs to.
        tabs_ = std::make_shared<AlertFrontPageTabs>(data_, tasks ? std::move(tasks) : tasks_);
        services.tabs = tabs_;
        page_ = std::make_shared<DetailViewController>(std::move(services));
        window_->navigator().showSplitView(nullptr, page_);
        actionsqt::AlertTabsWidget* tabs = nullptr;
        EXPECT_TRUE(ui::qt::testing::processUntil([&] {
            // The page's view may not exist yet on the first tries, so the result stays null until
            // the view, its named child, a list and the three buttons are there.
            auto* view = window_->navigator().viewFor(page_);
            tabs = view ? dynamic_cast<actionsqt::AlertTabsWidget*>(
                              view->findChild<QWidget*>(QStringLiteral("frontPageTabs")))
                        : nullptr;
            return tabs && tabs->overviewView() && tabs->tabButtons().size() == 3;
        }));
        // The lists are read off the main thread once the page shows.
        EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !tabs_->reading(); }));
        ui::qt::testing::processFor(0.05);  // the tabs' widgets follow the new rows
        return tabs;
    }
    // The modal presented last, as a Screen; null when no modal is up or when the last one is of
    // another type, so one assertion covers both cases.
    template <typename Screen>
    std::shared_ptr<Screen> presented() {
        const auto modals = window_->navigator().modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<Screen>(modals.back());
    }
    // Waits for the navigator to have a view of this type for the screen. On a timeout it records
    // a failure and returns null, and the caller's ASSERT_TRUE then stops the test.
    template <typename Widget>
    Widget* viewOf(const ui::ScreenPtr& screen) {
        Widget* view = nullptr;
        EXPECT_TRUE(ui::qt::testing::processUntil([&] {
            view = dynamic_cast<Widget*>(window_->navigator().viewFor(screen));
            return view != nullptr;
        }));
        return view;
    }
    // Finds the first button with exactly this text, or null, so it serves both to get a button
    // and to check that one is offered.
    static QPushButton* buttonTitled(const std::vector<QPushButton*>& buttons, const QString& title) {
        const auto it =
            std::find_if(buttons.begin(), buttons.end(), [&](QPushButton* b) { return b->text() == title; });
        return it == buttons.end() ? nullptr : *it;
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<DetailViewController> page_;
    std::shared_ptr<AlertFrontPageTabs> tabs_;
};

// A badge lies on its tab's corner: a finger on it opens the tab, and the last tab's ("Avisos") keeps inside the
// window, clear of its right edge.
TEST_F(TaskWidgetsTest, ATapOnATabsBadgeOpensTheTabAndTheLastBadgeKeepsInsideTheWindow) {
    auto* tabs = showFrontPage();
    ASSERT_TRUE(tabs);
    // Labels without text are passed over, as a tab with nothing to count may keep an empty badge
    // label.
    std::vector<QLabel*> badges;
    for (auto* l : tabs->findChildren<QLabel*>(QStringLiteral("tabBadge"), Qt::FindDirectChildrenOnly))
        if (!l->text().isEmpty())
            badges.push_back(l);
    ASSERT_EQ(badges.size(), 3u);
    for (auto* b : badges) {
        // QRect::right() is x + width - 1, the last column covered. In a window 1000 wide it must
        // be under 998, so a badge may reach column 997 and leaves 998 and 999 clear.
        const QRect inWindow(b->mapTo(window_.get(), QPoint()), b->size());
        EXPECT_LT(inWindow.right(), window_->width() - 2) << "badge «" << b->text().toStdString() << "» at "
                                                          << inWindow.x() << "+" << inWindow.width();
    }
    // The tasks' badge, tapped where it lies over its tab.
    QLabel* tasks = badges[1];
    // The click goes to whatever widget lies at the badge's centre, not straight to the tab's
    // button; a badge that swallowed the tap would therefore fail the test.
    const QPoint at = tasks->mapTo(window_.get(), tasks->rect().center());
    QWidget* hit = window_->childAt(at);
    ASSERT_TRUE(hit);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window_.get(), at));
    EXPECT_TRUE(ui::qt::testing::processUntil([&] {
        auto* list = dynamic_cast<ui::qt::TableWidget*>(tabs->overviewView());
        return list && list->screen() == tabs_->taskList();
    })) << "the tap on the badge opened no tab";
}

TEST_F(TaskWidgetsTest, TheThreeTabsSwitchTheirListsAndShowTheirBadges) {
    auto* tabs = showFrontPage();
    ASSERT_TRUE(tabs);
    // The texts are compared as a list, so the badges must come in the order of the tabs: one
    // alert, three tasks, one open notice.
    QStringList badges;
    for (auto* l : tabs->findChildren<QLabel*>(QStringLiteral("tabBadge"), Qt::FindDirectChildrenOnly))
        if (!l->text().isEmpty())
            badges << l->text();
    EXPECT_EQ(badges, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1")}));
    window_->grab().save(QStringLiteral("tasks-front-page-alerts.png"));

    QTest::mouseClick(tabs->tabButtons()[1], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        auto* list = dynamic_cast<ui::qt::TableWidget*>(tabs->overviewView());
        return list && list->screen() == tabs_->taskList();
    }));
    // The cast can't be null here, since the wait above ended on this same list. The questionnaire
    // shares the one section with the plain tasks.
    EXPECT_EQ(dynamic_cast<ui::qt::TableWidget*>(tabs->overviewView())->sectionCount(), 1);
    window_->grab().save(QStringLiteral("tasks-front-page-tasks.png"));

    QTest::mouseClick(tabs->tabButtons()[2], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        auto* list = dynamic_cast<ui::qt::TableWidget*>(tabs->overviewView());
        return list && list->screen() == tabs_->noticeList();
    }));
    window_->grab().save(QStringLiteral("tasks-front-page-notices.png"));
    EXPECT_TRUE(tabs_->buttons()[2].highlighted);
}

TEST_F(TaskWidgetsTest, ATabsListFadesInOverHalfASecondAndASecondTapEndsTheRunningFades) {
    auto* tabs = showFrontPage();
    ASSERT_TRUE(tabs);
    // A list fades in its holder, the list's parent.
    const auto holderOf = [&] { return tabs->overviewView() ? tabs->overviewView()->parentWidget() : nullptr; };
    // The first list's own fade must be over, or its opacity would blur the checks that follow.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return ui::qt::widgetOpacity(holderOf()) == 1.0; }));
    // A QPointer turns null when its widget is deleted, which is how the test sees that a list has
    // gone.
    QPointer<QWidget> alerts = holderOf();
    // The running animation is a direct child named "fade"; null means that the fade is over and
    // removed, or that there is no widget.
    const auto fadeOf = [](QWidget* w) {
        return w ? w->findChild<QPropertyAnimation*>(QStringLiteral("fade"), Qt::FindDirectChildrenOnly) : nullptr;
    };

    QTest::mouseClick(tabs->tabButtons()[1], Qt::LeftButton);
    // The loop isn't turned between the click and these checks: the click is delivered before
    // mouseClick returns, so both fades are seen just after their start.
    QPointer<QWidget> tasks = holderOf();
    ASSERT_TRUE(tasks);
    ASSERT_NE(tasks, alerts);
    ASSERT_TRUE(fadeOf(tasks));
    EXPECT_EQ(fadeOf(tasks)->duration(), 500);
    EXPECT_LT(ui::qt::widgetOpacity(tasks), 1.0);
    ASSERT_TRUE(alerts) << "the list left fades out before it goes";
    ASSERT_TRUE(fadeOf(alerts));
    EXPECT_TRUE(alerts->testAttribute(Qt::WA_TransparentForMouseEvents)) << "and takes no taps meanwhile";
    // Two ends are awaited: the old holder deleted, and the new one's animation gone.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !alerts && !fadeOf(tasks); }));
    EXPECT_EQ(ui::qt::widgetOpacity(tasks), 1.0);

    // "Avisos" and at once "Alertas": the tasks' fade-out ends and the list goes; the notices' fade-in ends at full
    // opacity as it starts to fade out.
    QTest::mouseClick(tabs->tabButtons()[2], Qt::LeftButton);
    // Taken between the two clicks, since after the second one holderOf() gives the alerts'
    // holder.
    QPointer<QWidget> notices = holderOf();
    ASSERT_TRUE(fadeOf(notices));
    QTest::mouseClick(tabs->tabButtons()[0], Qt::LeftButton);
    ui::qt::testing::processFor(0.01);  // the deferred deletes
    // A hundredth of a second is far less than the 500 ms fade, so the tasks' holder can be gone
    // only because the new change cut its fade-out short.
    EXPECT_FALSE(tasks) << "a list still leaving goes at the next change";
    ASSERT_TRUE(notices);
    EXPECT_TRUE(notices->testAttribute(Qt::WA_TransparentForMouseEvents));
    // By now holderOf() is the alerts' new holder, while notices still points at the one that is
    // leaving.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !notices && !fadeOf(holderOf()); }));
    EXPECT_EQ(ui::qt::widgetOpacity(holderOf()), 1.0);
    EXPECT_TRUE(tabs_->buttons()[0].highlighted);
    window_->grab().save(QStringLiteral("tasks-front-page-faded.png"));
}

TEST_F(TaskWidgetsTest, TheTaskSheetsRealizadaClosesIt) {
    showFrontPage();
    // The tab and the row are tapped on the screens themselves, without the mouse: tab 1 is the
    // tasks, and row {0, 0} is T1.
    tabs_->tapTab(1);
    tabs_->taskList()->tapRow({0, 0});
    auto detail = presented<XoTareaDetail>();
    ASSERT_TRUE(detail);
    auto* view = viewOf<actionsqt::TaskDetailWidget>(detail);
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(1.0);  // the sheet's fade, slow under the sanitizers
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Tarea en Bar Sol"));
    ASSERT_TRUE(view->commentBox());
    window_->grab().save(QStringLiteral("tasks-task-sheet.png"));
    auto* done = buttonTitled(view->footButtons(), QStringLiteral("Realizada"));
    ASSERT_TRUE(done);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }));
    // The status is stored in the row itself, and a task in E0003 no longer counts: the badge goes
    // from 3 to 2.
    EXPECT_EQ(tasks_->findTask(u"T1")->row.status, u"E0003");
    EXPECT_EQ(tabs_->buttons()[1].badge(), std::optional<std::u16string>(u"2"));
}

// The second edition's task sheet: its title on the light green bar reads (white read at about 2:1).
TEST_F(TaskWidgetsTest, TheTaskSheetsTitleReadsInTheSecondEdition) {
    // SetUp's window was made under the first variant. It is dropped before the new one is
    // installed and then built again, so that its widgets are made under the second; AppContext
    // must be pointed at the new window, as the old navigator and alerts went with the old one.
    window_.reset();
    install(testing::variantWith(u"VOQ"));
    window_ = std::make_unique<ui::qt::AppWindow>();
    AppContext::current().navigator = &window_->navigator();
    AppContext::current().alerts = &window_->alerts();
    window_->show();
    auto* tabs = showFrontPage();
    ASSERT_TRUE(tabs);
    QTest::mouseClick(tabs->tabButtons().at(1), Qt::LeftButton);  // "Tareas"
    ui::qt::TableWidget* list = nullptr;
    // Being the right list isn't enough for a click: rectFor must also give the first row a
    // rectangle, which is where the mouse goes.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        list = dynamic_cast<ui::qt::TableWidget*>(tabs->overviewView());
        return list && list->screen() == tabs_->taskList() && list->rectFor({0, 0});
    }));
    ui::qt::testing::processFor(0.6);  // the list's fade in
    QTest::mouseClick(list->canvas(), Qt::LeftButton, {}, list->rectFor({0, 0})->center().toPoint());
    std::shared_ptr<XoTareaDetail> detail;
    // The assignment inside the condition keeps the sheet that ended the wait.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return (detail = presented<XoTareaDetail>()) != nullptr; }));
    auto* view = viewOf<actionsqt::TaskDetailWidget>(detail);
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(1.0);  // the sheet's fade, slow under the sanitizers
    QLabel* title = view->titleLabel();
    ASSERT_EQ(title->text(), QStringLiteral("Tarea en Bar Sol"));
    const QFontMetrics metrics(title->font());
    // A box around the text, centred in the label as the title is, so that the sample is mostly
    // letters and the ground close to them. A text of 120 by 16 gives 128 by 20: 4 pixels more on
    // the left and right, 2 above and below.
    const QRect ink = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                          metrics.boundingRect(title->text()).size() + QSize(8, 4), title->rect());
    // The window is grabbed, not the label, so that the bar painted behind the title is in the
    // picture.
    const testing::InkOnGround look =
        testing::inkOnGround(window_->grab(ink.translated(title->mapTo(window_.get(), QPoint(0, 0)))).toImage());
    EXPECT_GE(look.contrast, 4.5) << "the title on " << QColor::fromRgb(look.ground).name().toStdString()
                                  << " has a contrast of " << look.contrast;
}

TEST_F(TaskWidgetsTest, TheNoticeSheetsAceptarRecordsTheDecision) {
    showFrontPage();
    tabs_->tapTab(2);
    // Row {0, 1} is N2, the notice still to be decided.
    tabs_->noticeList()->tapRow({0, 1});
    auto detail = presented<XoAvisoDetail>();
    ASSERT_TRUE(detail);
    auto* view = viewOf<actionsqt::NoticeDetailWidget>(detail);
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(1.0);  // the sheet's fade, slow under the sanitizers
    window_->grab().save(QStringLiteral("tasks-notice-sheet.png"));
    ASSERT_EQ(view->decisionButtons().size(), 2u);
    // The first of the two buttons accepts: the row gets decision A, and its status moves from
    // E0001 to E0003.
    QTest::mouseClick(view->decisionButtons()[0], Qt::LeftButton);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }));
    EXPECT_EQ(tasks_->findNotice(u"N2")->row.decision, std::optional<std::u16string>(u"A"));
    EXPECT_EQ(tasks_->findNotice(u"N2")->row.status, std::optional<std::u16string>(u"E0003"));
}

TEST_F(TaskWidgetsTest, TheQuestionnaireTaskShowsTheEmbeddedSurvey) {
    // The survey screen over the same survey's rows, as the application embeds it.
    RowsSurveys surveys;
    surveys.heads = {{u"S1", u"Calidad en el punto de venta", std::nullopt, std::nullopt}};
    surveys.cats = {{u"S1", u"001", u"Producto", u"1"}};
    // One yes/no question and one free-text question in a single category: the survey form then
    // has one switch, and the page form three marks and one box.
    surveys.qus = {{u"S1", u"001", u"001", u"¿Se sirve a la temperatura adecuada?", u"1", u"2", u"X", u"X"},
                   {u"S1", u"001", u"002", u"Comentarios del encargado", u"2", u"1", u"X", u""}};
    // The function holds the rows by reference, so surveys must outlive every call to it; it is
    // installed before the page is shown and the sheet asks for its survey.
    installServices([&surveys](const std::optional<std::u16string>& id, const std::u16string& channel) {
        return embeddedTaskSurvey(surveys, id, channel);
    });
    showFrontPage();
    tabs_->tapTab(1);
    tabs_->taskList()->tapRow({0, 2});
    auto detail = presented<XoTareaDetail>();
    ASSERT_TRUE(detail);
    auto* view = viewOf<actionsqt::TaskDetailWidget>(detail);
    ASSERT_TRUE(view);
    auto* start = buttonTitled(view->footButtons(), QStringLiteral("Realizar Evaluación"));
    ASSERT_TRUE(start);
    QTest::mouseClick(start, Qt::LeftButton);
    // The sheet has no survey view until the evaluation is started, so a non-null one shows that
    // the button worked.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->surveyView() != nullptr; }));
    auto* survey = dynamic_cast<actionsqt::SurveyWidget*>(view->surveyView());
    ASSERT_TRUE(survey) << "the survey screen is embedded";
    ASSERT_EQ(survey->switches().size(), 1u);
    ASSERT_EQ(survey->switches()[0].size(), 1u) << "the yes/no question only";
    EXPECT_TRUE(survey->barButtons().empty()) << "no bar of its own in a task";
    EXPECT_FALSE(view->commentBox()->isVisible()) << "the survey takes the sheet's content";
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Calidad en el punto de venta"));
    ui::qt::testing::processFor(1.0);  // the sheet's fade, slow under the sanitizers
    window_->grab().save(QStringLiteral("tasks-questionnaire.png"));
    EXPECT_TRUE(buttonTitled(view->footButtons(), QStringLiteral("Enviar Evaluación")));

    // The page form is its alternative view.
    auto* pagesButton = buttonTitled(view->footButtons(), QStringLiteral("Ver por páginas"));
    ASSERT_TRUE(pagesButton);
    QTest::mouseClick(pagesButton, Qt::LeftButton);
    // The sheet swaps its survey view for one of another type, so the wait is on the type; the
    // SurveyWidget pointer taken above isn't used after this.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return dynamic_cast<actionsqt::QuestionPagesWidget*>(view->surveyView()) != nullptr; }));
    auto* pages = dynamic_cast<actionsqt::QuestionPagesWidget*>(view->surveyView());
    ASSERT_EQ(pages->categoryButtons().size(), 1u);
    EXPECT_EQ(pages->categoryButtons()[0]->text(), QStringLiteral("Producto"));
    EXPECT_TRUE(buttonTitled(view->footButtons(), QStringLiteral("Ver encuesta")));

    // The choices' rows carry their marks; the free-text question's box has none drawn under what is typed.
    ui::qt::TableCanvas* canvas = nullptr;
    // If several canvases are visible the last one found is kept; hidden ones, such as those of a
    // page not shown, don't count.
    for (auto* w : pages->findChildren<QWidget*>())  // the kit's widgets have no meta-object of their own
        if (auto* c = dynamic_cast<ui::qt::TableCanvas*>(w); c && c->isVisible())
            canvas = c;
    ASSERT_TRUE(canvas);
    ui::qt::TextFieldWidget* box = nullptr;
    for (auto* w : canvas->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->isVisible())
            box = f;
    ASSERT_TRUE(box) << "the free-text question shows no box";
    // The click comes first, as a user would do it, and the keys then go to the box's inner
    // editor.
    QTest::mouseClick(box->editor(), Qt::LeftButton);
    QTest::keyClicks(box->editor(), QStringLiteral("Atiende bien"));
    int marks = 0;
    {
        // What is drawn is noted while this object lives, hence the inner block. repaint() paints
        // at once, where update() would only queue it, so the list read below is of this very
        // painting.
        ui::qt::DrawnTexts::Recording recording;
        canvas->repaint();
        // The box in the canvas's own coordinates, the ones the drawn boxes are compared in.
        const QRectF typed(box->mapTo(canvas, QPoint()), box->size());
        for (const auto& drawn : ui::qt::DrawnTexts::of(canvas))
            if (drawn.icon) {
                ++marks;
                EXPECT_FALSE(drawn.box.intersects(typed)) << "a mark lies under the typed answer";
            }
    }
    // The count covers the whole canvas, so a mark drawn for the free-text question would make it
    // four.
    EXPECT_EQ(marks, 3) << "the yes/no question's three choices";
}

// The page shown before the start-up has opened the packages: each tab says it is loading, never "No existen
// Tareas" or "No existen Avisos"; the packages' opening has the rows read (off the main thread) and shown.
TEST_F(TaskWidgetsTest, BeforeThePackagesOpenEachTabShowsItsLoadingStateUntilItsRowsAreRead) {
    // A store that behaves as if no package were bound until open is set, and then gives the rows
    // copied into it. It throws rather than returning no rows, because an empty answer would mean
    // that there are no tasks or notices, the very state that must not be shown here.
    struct Unopened : TableTaskNoticeData {
        // Atomic because the lists are read off the main thread while the test sets it on the main
        // thread.
        std::atomic<bool> open{false};
        std::vector<TaskRow> tasks() override {
            if (!open)
                throw objectlayer::ZYRPersistenceException(objectlayer::ZYRGeneratedPackage::kErrNoPackage,
                                                           u"no package database is bound for KOLVA");
            return TableTaskNoticeData::tasks();
        }
        std::vector<NoticeRow> notices() override {
            if (!open)
                throw objectlayer::ZYRPersistenceException(objectlayer::ZYRGeneratedPackage::kErrNoPackage,
                                                           u"no package database is bound for KOLVA");
            return TableTaskNoticeData::notices();
        }
    };
    auto store = std::make_shared<Unopened>();
    // The same rows as the other tests use, so the counts at the end are the known ones: three
    // tasks, and two notices of which one counts.
    store->pdvs = tasks_->pdvs;
    store->taskEntries = tasks_->taskEntries;
    store->noticeEntries = tasks_->noticeEntries;
    auto* tabs = showFrontPage(store);
    ASSERT_TRUE(tabs);
    // Gives the shown table only if it belongs to this list, else null, so it also serves as the
    // test for a finished switch of tabs.
    const auto listShown = [&](const ui::ScreenPtr& list) {
        auto* view = dynamic_cast<ui::qt::TableWidget*>(tabs->overviewView());
        return view && view->screen() == list ? view : nullptr;
    };

    QTest::mouseClick(tabs->tabButtons()[1], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return listShown(tabs_->taskList()) != nullptr; }));
    EXPECT_EQ(listShown(tabs_->taskList())->headerTitles(), std::vector<std::u16string>{u"Cargando ..."});
    EXPECT_EQ(listShown(tabs_->taskList())->rowCount(), 0);
    QTest::mouseClick(tabs->tabButtons()[2], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return listShown(tabs_->noticeList()) != nullptr; }));
    EXPECT_EQ(listShown(tabs_->noticeList())->headerTitles(), std::vector<std::u16string>{u"Cargando ..."});
    // The badge has no value at all, which differs from a count of zero.
    EXPECT_FALSE(tabs_->buttons()[1].badge()) << "no count before the rows are read";
    EXPECT_FALSE(tabs_->buttons()[2].badge());

    // Set before the notification is posted: the post is what has the rows read again, and a read
    // that still found the store closed would throw once more.
    store->open = true;
    AppContext::current().notificationCenter().post(std::u16string(constants::kStoredPackagesOpen), nullptr);
    // The title is the sign that the rows have arrived: it changes from "Cargando ..." to
    // "Avisos", and only then is the row count worth checking.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        auto* list = listShown(tabs_->noticeList());
        return list && list->headerTitles() == std::vector<std::u16string>{u"Avisos"};
    }));
    EXPECT_EQ(listShown(tabs_->noticeList())->rowCount(), 2);
    // One notification serves both lists: nothing more is posted before the tasks are expected to
    // show.
    QTest::mouseClick(tabs->tabButtons()[1], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        auto* list = listShown(tabs_->taskList());
        return list && list->headerTitles() == std::vector<std::u16string>{u"Tareas"};
    }));
    EXPECT_EQ(listShown(tabs_->taskList())->rowCount(), 3);
    EXPECT_EQ(tabs_->buttons()[1].badge(), std::optional<std::u16string>(u"3"));
    EXPECT_EQ(tabs_->buttons()[2].badge(), std::optional<std::u16string>(u"1"));
}

}  // namespace
}  // namespace app::testing
