// The front page's "Tareas" and "Avisos" tabs as a user meets them after the first start on an empty home, on a
// fixed day: the demo badges on the three tabs, a task done and gone from the list, the questionnaire task answered
// in its embedded survey screen, its close refused by the back end (the task back in the list, its answers kept on
// the device) and answered again, the application ended and started again before that close went, then the close
// taken and one survey response received by the back end, the "ZA3" notice accepted, and after the next
// synchronisation badges that match the back end's rows. Pictures of the tabs, the sheets and the questionnaire are
// written under the home for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/SurveyAnswers.h"
#include "app/actions/XoEncuesta.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoTCuestionario.h"
#include "app/actions/XoTareaList.h"
#include "app/actions/qt/AlertViews.h"
#include "app/actions/qt/SurveyViews.h"
#include "app/actions/qt/TaskViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/DetailViewController.h"
#include "packages/cmkt/Surveys.h"
#include "platform/text/Utf.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace tasks_end_to_end {
namespace {

using ui::qt::testing::processUntil;

// The back end's day and the application's (--today).
constexpr testsupport::SyncDate kTasksDay{2026, 12, 29};

class TasksEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("tasks"); }

    static std::vector<std::u16string> badges(const AlertFrontPageTabs& tabs) {
        std::vector<std::u16string> out;
        for (const auto& b : tabs.buttons())
            out.push_back(b.badge().value_or(u""));
        return out;
    }
    // The front page's tabs once they show these badges (open alerts, open tasks, unread notices); null when they do
    // not within the limit.
    static std::shared_ptr<AlertFrontPageTabs> tabsWithBadges(KolvaetApp& app,
                                                              const std::vector<std::u16string>& shown) {
        std::shared_ptr<AlertFrontPageTabs> tabs;
        const bool came = processUntil(
            [&] {
                tabs = tabsOf(app);
                return tabs && tabs->buttons().size() == 3 && badges(*tabs) == shown;
            },
            120);
        return came ? tabs : nullptr;
    }
    // How many of the back end's rows of the table, keyed by the first column, have the status.
    static int servedWithStatus(demobackend::DemoBackend& backend, const std::string& table, const std::string& status,
                                const std::string& id = {}) {
        int n = 0;
        for (const auto& row : backend.rows(table)) {
            if (row.empty() || (!id.empty() && row[0] != testsupport::SyncValue(id)))
                continue;
            for (const auto& v : row)
                if (v == testsupport::SyncValue(status)) {
                    ++n;
                    break;
                }
        }
        return n;
    }
    // The page's tab at that place, tapped.
    static bool tapTab(KolvaetApp& app, const std::shared_ptr<AlertFrontPageTabs>& tabs, std::size_t tab) {
        auto* view = viewShowing<actionsqt::AlertTabsWidget>(app, tabs);
        return view && tab < view->tabButtons().size() && click(app, view->tabButtons()[tab]);
    }
    // The questionnaire task's sheet from its row of the tab "Tareas", and its "Realizar Evaluación" tapped.
    static void startQuestionnaire(KolvaetApp& app, const std::shared_ptr<AlertFrontPageTabs>& tabs,
                                   std::shared_ptr<XoTareaDetail>& sheet, actionsqt::TaskDetailWidget*& view) {
        ASSERT_TRUE(tapTab(app, tabs, 1));
        const int row = rowOfTask(*tabs->taskList(), u"0009000005");
        ASSERT_GE(row, 0) << "the questionnaire task is not listed";
        ASSERT_TRUE(tapRow(app, tabs->taskList(), {0, row}));
        sheet = presented<XoTareaDetail>(app);
        ASSERT_TRUE(sheet);
        view = viewShowing<actionsqt::TaskDetailWidget>(app, sheet);
        ASSERT_TRUE(tap(app, view, QStringLiteral("Realizar Evaluación")));
    }
    static int rowOfTask(const XoTareaList& list, const std::u16string& id) {
        for (size_t i = 0; i < list.tareas().size(); ++i)
            if (list.tareas()[i].taskId == id)
                return static_cast<int>(i);
        return -1;
    }
    static int rowOfNotice(const XoAvisoList& list, const std::u16string& id) {
        for (size_t i = 0; i < list.avisos().size(); ++i)
            if (list.avisos()[i].notifId == id)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(TasksEndToEnd, TasksAreDoneAndAnsweredAndTheZa3NoticeAccepted) {
    auto backend = startBackend(kTasksDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kTasksDay.year, kTasksDay.month, kTasksDay.day};
    const auto questionnaireSent = [&] {
        return servedWithStatus(*backend, "cmkt_1_0_eval_headrespond_surveyoperation", "0009000005");
    };
    {
        KolvaetApp app(options);
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
        const auto tabs = tabsWithBadges(app, {u"13", u"6", u"2"});
        ASSERT_TRUE(tabs) << "the tabs did not show the data set's open alerts, tasks and unread notices";
        testing::settle();
        picture(app, "tasks-front-page.png");

        // The point of sale's task: "Realizada".
        ASSERT_TRUE(tapTab(app, tabs, 1));
        testing::settle();
        picture(app, "tasks-list.png");
        auto list = tabs->taskList();
        const int done = rowOfTask(*list, u"0009000001");
        ASSERT_GE(done, 0);
        ASSERT_TRUE(tapRow(app, list, {0, done}));
        auto sheet = presented<XoTareaDetail>(app);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), u"Tarea en Bar Sol");
        picture(app, "tasks-task-sheet.png");
        ASSERT_TRUE(tap(app, viewShowing(app, sheet), QStringLiteral("Realizada")));
        EXPECT_TRUE(processUntil([&] { return app.window().navigator().modals().empty(); }));
        EXPECT_EQ(rowOfTask(*list, u"0009000001"), -1);
        EXPECT_EQ(badges(*tabs)[1], u"5");
        synchronize(app);
        EXPECT_TRUE(processUntil(
            [&] { return servedWithStatus(*backend, "kolva_1_0_task", "E0003", "0009000001") == 1; }, 120))
            << "the back end did not receive the done task";
        EXPECT_EQ(rowOfTask(*tabs->taskList(), u"0009000001"), -1) << "the list keeps it off after the send";

        // The questionnaire task in its embedded survey screen: every question switched on, then "Enviar Evaluación".
        // The back end refuses that close at the next synchronisation: the task is back in the list, and the survey
        // response stays on the device.
        backend->scriptReplayFailure("TASK_CLOSE", "Tarea bloqueada en el servidor");
        // The list is opened from its tab each time: a synchronisation from the page's panel brings the page back
        // to its alerts.
        const auto answerQuestionnaire = [&](bool on, const char* pictureName) {
            std::shared_ptr<XoTareaDetail> qsheet;
            actionsqt::TaskDetailWidget* qview = nullptr;
            ASSERT_NO_FATAL_FAILURE(startQuestionnaire(app, tabs, qsheet, qview));
            ASSERT_TRUE(qsheet->evaluacion()) << "a survey is valid on the day";
            auto survey = std::dynamic_pointer_cast<XoEncuesta>(qsheet->surveyScreen());
            ASSERT_TRUE(survey) << "the questionnaire embeds the survey screen";
            EXPECT_FALSE(survey->hasOwnBar());
            ASSERT_FALSE(survey->categorias().empty());
            actionsqt::SurveyWidget* surveyView = nullptr;
            ASSERT_TRUE(processUntil([&] {
                surveyView = dynamic_cast<actionsqt::SurveyWidget*>(qview->surveyView());
                return surveyView && surveyView->switches().size() == survey->categorias().size();
            })) << "the sheet shows no switches of the survey's categories";
            // Each question's switch scrolled to (its category gets its records as it comes into view), and
            // tapped where it does not show the answer wanted.
            for (auto& category : surveyView->switches())
                for (QPushButton* sw : category) {
                    scrollIntoView(sw);
                    if (sw->isChecked() != on)
                        ASSERT_TRUE(click(app, sw));
                    EXPECT_EQ(sw->isChecked(), on);
                }
            testing::settle();
            if (pictureName)
                picture(app, pictureName);
            ASSERT_TRUE(tap(app, qview, QStringLiteral("Enviar Evaluación")));
            EXPECT_TRUE(processUntil([&] { return app.window().navigator().modals().empty(); }));
            EXPECT_EQ(rowOfTask(*tabs->taskList(), u"0009000005"), -1);
        };
        answerQuestionnaire(true, "tasks-questionnaire.png");
        synchronize(app);
        const auto replays = backend->replays();
        EXPECT_TRUE(std::any_of(replays.begin(), replays.end(), [](const demobackend::ReplayAnswer& r) {
            return r.operation == "TASK_CLOSE" && r.exception == "Tarea bloqueada en el servidor";
        })) << "the close was not refused";
        EXPECT_TRUE(processUntil([&] { return rowOfTask(*tabs->taskList(), u"0009000005") >= 0; }))
            << "the refused task is not back in the list";
        EXPECT_EQ(badges(*tabs)[1], u"5");
        EXPECT_EQ(heldSurveyResponseOwners(), std::vector<std::u16string>{u"0009000005"}) << "the answers are kept";
        synchronize(app);
        EXPECT_EQ(questionnaireSent(), 0) << "a survey response reached the back end for a task still open";
        EXPECT_EQ(servedWithStatus(*backend, "kolva_1_0_task", "E0001", "0009000005"), 1);

        // Answered again (every switch off this time) and sent: the close is taken, then the answers go once.
        answerQuestionnaire(false, nullptr);
        int rowsOfTask = 0;
        const auto stored = cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation::findAll();
        for (int32_t i = 0; stored && i < stored->size(); ++i) {
            using SurveyResponseRow = cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation;
            const auto op = std::dynamic_pointer_cast<SurveyResponseRow>(stored->getObject(i));
            if (!op || op->IM_TASK_ID() != u"0009000005")
                continue;
            ++rowsOfTask;
            const auto answers = op->IM_ZNO_TT_SURVEY_RESP();
            ASSERT_TRUE(answers && answers->size() > 0);
            for (int32_t a = 0; a < answers->size(); ++a) {
                using SurveyAnswerRow = cmkt::ZYR_CMKTZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP;
                const auto answer = std::dynamic_pointer_cast<SurveyAnswerRow>(answers->getObject(a));
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->RESP_SINO(), u"-") << "the answers given last";
            }
        }
        EXPECT_EQ(rowsOfTask, 1) << "the first answers were not replaced";
        // The application ends before the close went: the answers wait in the package.
        ui::AppLifecycle::prepareToTerminate();
    }
    resetHome();

    // A second start on the same home: the close goes with the next synchronisation, and the answers held since the
    // first start go once it is taken.
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the second start did not reach the split view";
    std::shared_ptr<AlertFrontPageTabs> tabs;
    ASSERT_TRUE(processUntil(
        [&] {
            tabs = tabsOf(app);
            return tabs && tabs->buttons().size() == 3 && badges(*tabs)[1] == u"4";
        },
        120))
        << "the second start does not list the tasks as the first left them";
    ASSERT_TRUE(tapTab(app, tabs, 1));
    synchronize(app);
    EXPECT_TRUE(processUntil(
        [&] { return servedWithStatus(*backend, "kolva_1_0_task", "E0003", "0009000005") == 1; }, 120))
        << "the back end did not receive the close";
    EXPECT_TRUE(processUntil([] { return heldSurveyResponseOwners().empty(); }))
        << "the answers were not released after the close was taken";
    synchronize(app);
    EXPECT_TRUE(processUntil([&] { return questionnaireSent() == 1; }, 120))
        << "the back end did not receive the survey response";
    synchronize(app);
    EXPECT_EQ(questionnaireSent(), 1) << "the survey response went more than once";

    // The "ZA3" notice: "Aceptar".
    ASSERT_TRUE(tapTab(app, tabs, 2));
    processUntil([&] { return tabs->noticeList() && rowOfNotice(*tabs->noticeList(), u"0009500003") >= 0; }, 10);
    ASSERT_TRUE(tabs->noticeList());
    const int za3 = rowOfNotice(*tabs->noticeList(), u"0009500003");
    ASSERT_GE(za3, 0);
    ASSERT_TRUE(tapRow(app, tabs->noticeList(), {0, za3}));
    auto notice = presented<XoAvisoDetail>(app);
    ASSERT_TRUE(notice);
    ASSERT_EQ(notice->buttons().size(), 2u);
    picture(app, "tasks-notice-sheet.png");
    ASSERT_TRUE(tap(app, viewShowing(app, notice), QStringLiteral("Aceptar")));
    EXPECT_TRUE(processUntil([&] { return app.window().navigator().modals().empty(); }));
    EXPECT_EQ(badges(*tabs)[2], u"1");

    // After the next synchronisation the badges are the back end's open tasks and unread notices.
    synchronize(app);
    EXPECT_TRUE(processUntil(
        [&] { return servedWithStatus(*backend, "kolva_1_0_notification", "E0003", "0009500003") == 1; }, 120))
        << "the back end did not receive the decision";
    const int openTasks = servedWithStatus(*backend, "kolva_1_0_task", "E0001");
    const int unread = servedWithStatus(*backend, "kolva_1_0_notification", "E0001");
    EXPECT_EQ(openTasks, 4);
    EXPECT_EQ(unread, 1);
    EXPECT_TRUE(processUntil([&] {
        const auto b = badges(*tabs);
        return b[1] == platform::u16(std::to_string(openTasks)) && b[2] == platform::u16(std::to_string(unread));
    }))
        << "badges " << platform::u8(badges(*tabs)[1]) << ", " << platform::u8(badges(*tabs)[2]);
    // A synchronisation started from the page's panel that succeeds brings the page back to its alerts.
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::alertas);
}

// The questionnaire's two views are one sheet with one set of answers: "Si" switched on in the survey shows chosen
// in the pages, "Si" chosen in the pages shows switched on back in the survey, and "Enviar Evaluación" sends those
// answers, whichever view is shown.
// A suite of its own: a process starts the application once.
class SurveyViewsEndToEnd : public TasksEndToEnd {};

TEST_F(SurveyViewsEndToEnd, TheSurveyAndItsPagesShareTheAnswersThatAreSent) {
    auto backend = startBackend(kTasksDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kTasksDay.year, kTasksDay.month, kTasksDay.day};
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    const auto tabs = tabsWithBadges(app, {u"13", u"6", u"2"});
    ASSERT_TRUE(tabs) << "the tabs did not show the data set's open alerts, tasks and unread notices";
    testing::settle();
    std::shared_ptr<XoTareaDetail> sheet;
    actionsqt::TaskDetailWidget* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(startQuestionnaire(app, tabs, sheet, view));
    auto survey = std::dynamic_pointer_cast<XoEncuesta>(sheet->surveyScreen());
    ASSERT_TRUE(survey);
    ASSERT_FALSE(survey->preguntas().empty());
    const auto& questions = survey->preguntas()[0];
    std::vector<std::size_t> yesNo;  // the first category's yes/no questions
    for (std::size_t i = 0; i < questions.size(); ++i)
        if (questions[i].tipo == u"2")
            yesNo.push_back(i);
    ASSERT_GE(yesNo.size(), 2u) << "the first category has fewer than two yes/no questions";
    const auto switchOf = [&](std::size_t question) -> QPushButton* {
        actionsqt::SurveyWidget* shown = nullptr;
        processUntil([&] {
            shown = dynamic_cast<actionsqt::SurveyWidget*>(view->surveyView());
            return shown && !shown->switches().empty() && shown->switches()[0].size() == questions.size();
        });
        return shown ? shown->switches()[0][question] : nullptr;
    };

    // The survey: the first question "Si".
    QPushButton* first = switchOf(yesNo[0]);
    ASSERT_TRUE(first);
    scrollIntoView(first);
    ASSERT_FALSE(first->isChecked());
    ASSERT_TRUE(click(app, first));
    ASSERT_TRUE(first->isChecked());

    // The pages show it chosen; there the second question "Si" too.
    ASSERT_TRUE(tap(app, view, QStringLiteral("Ver por páginas")));
    testing::settle();
    auto pages = std::dynamic_pointer_cast<XoTPreguntas>(sheet->surveyScreen());
    ASSERT_TRUE(pages) << "the sheet does not show its pages";
    const auto sectionOf = [&](std::size_t question) {
        for (int s = 0; s < pages->numberOfSections(); ++s)
            if (pages->header(s) && pages->header(s)->title.find(questions[question].pregunta) != std::u16string::npos)
                return s;
        return -1;
    };
    const int firstSection = sectionOf(yesNo[0]), secondSection = sectionOf(yesNo[1]);
    ASSERT_GE(firstSection, 0);
    ASSERT_GE(secondSection, 0);
    const auto chosen = [&](int section) {
        for (int r = 0; r < pages->numberOfRows(section); ++r)
            if (pages->cell({section, r}).selected)
                return pages->cell({section, r}).texts.front();
        return std::u16string();
    };
    EXPECT_EQ(chosen(firstSection), u"Si") << "the survey's answer is blank in the pages";
    int siRow = -1;
    for (int r = 0; r < pages->numberOfRows(secondSection); ++r)
        if (pages->cell({secondSection, r}).texts == std::vector<std::u16string>{u"Si"})
            siRow = r;
    ASSERT_GE(siRow, 0);
    ASSERT_TRUE(tapRow(app, pages, {secondSection, siRow}));
    EXPECT_EQ(chosen(secondSection), u"Si");
    EXPECT_EQ(chosen(firstSection), u"Si");

    // Back in the survey both are on, the others off.
    ASSERT_TRUE(tap(app, view, QStringLiteral("Ver encuesta")));
    testing::settle();
    for (std::size_t i : yesNo) {
        QPushButton* sw = switchOf(i);
        ASSERT_TRUE(sw);
        EXPECT_EQ(sw->isChecked(), i == yesNo[0] || i == yesNo[1]) << "question " << i + 1;
    }

    // What "Enviar Evaluación" sends: those answers.
    ASSERT_TRUE(tap(app, view, QStringLiteral("Enviar Evaluación")));
    ASSERT_TRUE(processUntil([&] { return app.window().navigator().modals().empty(); }))
        << "the sheet stays (a mandatory question unanswered?)";
    synchronize(app);
    synchronize(app);  // the response follows the close's answer
    std::map<std::string, std::string> sent;  // the first category's question ids: RESP_SINO
    ASSERT_TRUE(processUntil(
        [&] {
            sent.clear();
            for (const auto& answer : backend->surveyAnswers("0009000005"))
                if (answer.idCat == platform::u8(questions.front().idCat))
                    sent[answer.idQu] = answer.respSiNo;
            return !sent.empty();
        },
        120))
        << "the back end received no answers of the survey";
    for (std::size_t i : yesNo)
        EXPECT_EQ(sent[platform::u8(questions[i].idQu)], i == yesNo[0] || i == yesNo[1] ? "X" : "-")
            << "question " << i + 1;
}

}  // namespace
}  // namespace tasks_end_to_end
}  // namespace app
