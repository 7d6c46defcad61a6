// The task list and the task sheet: which tasks are listed, the partner names, the cancel rule, the bar and the
// header, closing an ordinary task, its comment and the questionnaire task's survey hand-off.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TaskFixture.h"
#include "app/actions/XoTareaList.h"
#include "support/MadridHours.h"

namespace app::testing {
namespace {

// The list's delegate as the front page would be.
struct RecordingTaskTabs : XoTareaListDelegate {
    // The calls in the order they came, a missing value written as "-". Tests compare the whole
    // list, so an unexpected call fails them as well as a missing one.
    std::vector<std::u16string> calls;
    void dNavigateToBP(const std::optional<std::u16string>& n, const std::optional<std::u16string>& r) override {
        calls.push_back(u"BP " + n.value_or(u"-") + u" " + r.value_or(u"-"));
    }
    void dNavigateToACTVT(const std::optional<std::u16string>& id) override {
        calls.push_back(u"ACTVT " + id.value_or(u"-"));
    }
    void updateForFinalTask() override { calls.push_back(u"updateForFinalTask"); }
    void recibidoTask() override { calls.push_back(u"recibidoTask"); }
    void updateOnMainThread() override { calls.push_back(u"updateOnMainThread"); }
};

// A survey screen of the test's own, filled with its answers.
struct FixedTaskSurvey : TaskSurveyView {
    // Any screen would do: it is only compared by identity, to tell the embedded survey from the
    // page form.
    std::shared_ptr<ui::Screen> screen = std::make_shared<XoTareaList>();
    SurveyAnswerMap answers;
    ui::ScreenPtr surveyScreen() override { return screen; }
    SurveyAnswerMap surveyAnswers() override { return answers; }
    void takeSurveyAnswers(const SurveyAnswerMap& taken) override { answers = taken; }
};

// Drives the list and its sheet as a user would, by taps and button tags, and checks the outcome
// in the table's ops and rows, the fake navigator's modals, the alerts shown and the calls to the
// delegate.
class TaskLogicTest : public TaskTest {
  protected:
    void partners() {
        // One partner for each naming case: P1 has a name in capitals, P2 has none, PX is marked
        // deleted, and D1 exists only as a distributor. A10 is an activity whose tasks can be
        // cancelled, A61 one whose tasks cannot.
        tasks_->pdvs[u"P1"] = {u"BAR SOL", false};
        tasks_->pdvs[u"P2"] = {std::nullopt, false};
        tasks_->pdvs[u"PX"] = {u"Mesón El Cordero", true};
        tasks_->distributors[u"D1"] = {u"bebidas del sur s.a.", false};
        tasks_->activityTypes = {{u"A10", u"ZP10"}, {u"A61", u"ZP61"}};
        tasks_->categories[u"ZT01"] = u"Tarea comercial";
    }
    // The list with one tap on row `row`: the sheet it presents.
    std::shared_ptr<XoTareaDetail> open(XoTareaList& list, int row = 0) {
        list.tapRow({0, row});
        // The last modal is the sheet just presented, even when an earlier one is still up. Null
        // means that nothing was presented or that it is not a task sheet.
        return navigator_.modals().empty() ? nullptr
                                           : std::dynamic_pointer_cast<XoTareaDetail>(navigator_.modals().back());
    }
    std::shared_ptr<XoTareaList> loadedList() {
        auto list = std::make_shared<XoTareaList>(tasks_);
        // Set before loading, so that a call made during the load would be recorded too. The list
        // gets a plain pointer to the fixture's member, which outlives a list local to the test.
        list->setDelegate(&tabs_);
        list->viewDidLoad();
        return list;
    }
    std::vector<std::u16string> buttonTitles(const XoTareaDetail& d) {
        std::vector<std::u16string> out;
        for (const auto& b : d.buttons())
            out.push_back(b.title);
        return out;
    }

    RecordingTaskTabs tabs_;
};

TEST_F(TaskLogicTest, OnlyOpenTasksAreListedAndCounted) {
    // Each id is the number of tasks already added, so the five statuses get the ids 0 to 4. Only
    // E0001 counts as open, which leaves the first and the last, in their original order.
    for (const auto* status : {u"E0001", u"E0003", u"E0010", u"E0009", u"E0001"})
        tasks_->addTask(taskRow(platform::u16(std::to_string(tasks_->taskEntries.size())), status));
    auto list = loadedList();
    ASSERT_EQ(list->tareas().size(), 2u);
    EXPECT_EQ(list->tareas()[0].taskId, u"0");
    EXPECT_EQ(list->tareas()[1].taskId, u"4");
    EXPECT_EQ(list->contadorElementos(), 2);
    EXPECT_EQ(list->header(0)->title, u"Tareas");

    // Emptying the table shows nothing until the list is refreshed; the header then changes its
    // wording instead of showing a count of zero.
    tasks_->taskEntries.clear();
    list->refrescarDatos();
    EXPECT_EQ(list->numberOfRows(0), 0);
    EXPECT_EQ(list->contadorElementos(), 0);
    EXPECT_EQ(list->header(0)->title, u"No existen Tareas");
}

// Covers how the role picks the table: ZCRPDV looks among the points of sale, the other roles
// tried here among the distributors. A number found only in the other table gives an empty name,
// not a name from the wrong table.
TEST_F(TaskLogicTest, TheRowNamesItsPartnerFromTheTableOfItsRole) {
    partners();
    struct Case {
        std::optional<std::u16string> bp, role;
        std::u16string partner;
    };
    const Case cases[] = {
        {u"P1", u"ZCRPDV", u"Bar Sol"},                // capitalised
        {u"D1", u"ZKZDIS", u"Bebidas Del Sur S.a."},   // every other role is a distributor
        {u"D1", u"", u"Bebidas Del Sur S.a."},         // also an empty role with a number
        {u"P1", u"ZKZDIS", u""},                       // not among the distributors
        {std::nullopt, u"ZCRPDV", u""},                // no partner
        {u"P9", u"ZCRPDV", u""},                       // unknown partner
        {u"P2", u"ZCRPDV", u""},                       // a partner without a name
    };
    for (const auto& c : cases) {
        TaskRow t = taskRow(u"T");
        t.bpNumber = c.bp;
        t.bpRole = c.role;
        // The row is built from the task passed in, so the list needs neither loading nor the task
        // in the table.
        const auto row = XoTareaList(tasks_).row(t);
        // The message reads the role without a check, so each case has to give one, even if empty.
        EXPECT_EQ(row.partner, c.partner) << platform::u8(c.bp.value_or(u"-")) << " " << platform::u8(*c.role);
        EXPECT_EQ(row.detail, u"Vencimiento: 05/01/2027");
    }
    // Without an expiry date the whole detail is empty, label included.
    TaskRow undated = taskRow(u"T");
    undated.expiryDate.reset();
    EXPECT_EQ(XoTareaList(tasks_).row(undated).detail, u"");
}

TEST_F(TaskLogicTest, OnlyATaskOfAnExistingNonDispatchActivityCanBeCancelled) {
    partners();
    // Registers each dispatch type under an activity id of its own, X and the type, so XZP60 has
    // type ZP60. The second loop over the same types asks for exactly these ids; a type added to
    // one has to be added to the other.
    for (const auto* type : {u"ZP60", u"ZA60", u"ZS60", u"ZP61", u"ZA61", u"ZS61", u"ZP62", u"ZA62", u"ZS62"})
        tasks_->activityTypes[std::u16string(u"X") + type] = type;
    struct Case {
        std::optional<std::u16string> activity;
        std::u16string type;
        bool anular;
    };
    // A missing id, an empty one and NONE all count as no activity. The last two cases share the
    // activity A10 and differ only in the task type, which shows that a questionnaire cannot be
    // cancelled even where an ordinary task can.
    std::vector<Case> cases = {{std::nullopt, u"ZT01", false}, {u"", u"ZT01", false}, {u"NONE", u"ZT01", false},
                               {u"A10", u"ZT01", true},        {u"A10", u"ZT03", false}};
    for (const auto* type : {u"ZP60", u"ZA60", u"ZS60", u"ZP61", u"ZA61", u"ZS61", u"ZP62", u"ZA62", u"ZS62"})
        cases.push_back({std::u16string(u"X") + type, u"ZT01", false});
    for (const auto& c : cases) {
        TaskRow t = taskRow(u"T");
        t.activityId = c.activity;
        t.type = c.type;
        XoTareaDetail detail(t, tasks_);
        const auto titles = buttonTitles(detail);
        const bool anular = std::find(titles.begin(), titles.end(), u"Anular") != titles.end();
        EXPECT_EQ(anular, c.anular) << platform::u8(c.activity.value_or(u"-")) << " " << platform::u8(c.type);
        // The first button is checked too, as it depends on the type alone: Realizar Evaluación
        // for ZT03, Realizada for the rest, whether or not Anular follows.
        EXPECT_EQ(titles.front(), c.type == u"ZT03" ? u"Realizar Evaluación" : u"Realizada");
    }
}

TEST_F(TaskLogicTest, TheBarOffersThePartnerAndOnlyAnExistingActivity) {
    partners();
    struct Case {
        std::optional<std::u16string> bp, role, activity;
        std::u16string title;
        std::vector<std::u16string> items;
    };
    // The title uses the partner's name as stored, BAR SOL, where the list's row capitalises it as
    // Bar Sol. A deleted point of sale still names the title but loses its button, while an
    // unknown one keeps the button and leaves the title at Tarea. With no partner at all the title
    // is the task's description.
    const Case cases[] = {
        {u"P1", u"ZCRPDV", u"A10", u"Tarea en BAR SOL", {u"Ver PdV", u"Ver Actividad"}},
        {u"P9", u"ZCRPDV", u"NONE", u"Tarea", {u"Ver PdV"}},  // offered also without its head
        {u"PX", u"ZCRPDV", u"A61", u"Tarea en Mesón El Cordero", {u"Ver Actividad"}},  // a deleted point of sale
        {u"P2", u"ZCRPDV", std::nullopt, u"Tarea", {u"Ver PdV"}},
        {u"D1", u"ZKZDIS", std::nullopt, u"Tarea en bebidas del sur s.a.", {u"Ver Distribuidor"}},
        {u"D9", u"ZKZDIS", std::nullopt, u"Tarea", {u"Ver Distribuidor"}},
        {std::nullopt, u"", std::nullopt, u"Revisar el material de terraza", {}},
    };
    for (const auto& c : cases) {
        TaskRow t = taskRow(u"T");
        t.bpNumber = c.bp;
        t.bpRole = c.role;
        t.activityId = c.activity;
        XoTareaDetail detail(t, tasks_);
        EXPECT_EQ(detail.title(), c.title);
        EXPECT_EQ(detail.toolbarItems(), c.items) << platform::u8(c.title);
    }
    // With neither a partner nor a description the title falls back to Tarea, so it is not left
    // blank.
    TaskRow untitled = taskRow(u"T", u"E0001", u"", u"");
    untitled.desc = u"";
    EXPECT_EQ(XoTareaDetail(untitled, tasks_).title(), u"Tarea");
}

TEST_F(TaskLogicTest, TheHeaderShowsTheTasksDataUnderItsCategory) {
    partners();
    // The reference stays good through the test because no other task is added after it.
    auto& e = tasks_->addTask(taskRow(u"T1"));
    e.row.priority = u"1";
    // The expected Gestor is the second of the two, so a header that simply took the first
    // responsible would fail.
    e.responsibles = {{u"ZGC", u"", u"Javier", u"García López"}, {u"ZGA", u"X", u"Lucía", u"Martín Ruiz"}};
    XoHTarea header(e.row, tasks_);
    EXPECT_EQ(header.header(0)->title, u"Tarea comercial");
    const std::vector<std::pair<std::u16string, std::u16string>> rows = {
        {u"Importancia", u"Critica"},           {u"Titulo de la Tarea", u"Revisar el material de terraza"},
        {u"Fecha de Creación", u"27/12/2026"},  {u"Fecha de Vencimiento", u"05/01/2027"},
        {u"Gestor", u"Lucía Martín Ruiz"},      {u"Estado", u"Pendiente"}};
    // Asserted before the loop, which indexes both the expected rows and the header's cells up to
    // 5.
    ASSERT_EQ(header.numberOfRows(0), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(header.cell({0, i}).texts, (std::vector<std::u16string>{rows[i].first, rows[i].second}));

    // A copy with codes the tables do not know: type ZT09 has no category text, so the general
    // title appears, and priority 7 gives an empty importance. Rows 0 and 5 are the importance and
    // the status.
    TaskRow other = e.row;
    other.type = u"ZT09";
    other.priority = u"7";
    other.status = u"E0009";
    XoHTarea bare(other, tasks_);
    EXPECT_EQ(bare.header(0)->title, u"Información de la Alerta");
    EXPECT_EQ(bare.value(0), u"");
    EXPECT_EQ(bare.value(5), u"Anulada");
    other.status = u"E0003";
    EXPECT_EQ(XoHTarea(other, tasks_).value(5), u"Finalizada");
}

// The plain path of a close, from the comment typed to the task leaving the list. Two tasks are
// added so that the test sees T1 go and T2 stay.
TEST_F(TaskLogicTest, RealizadaClosesSubmitsAndTakesTheTaskOffTheList) {
    partners();
    tasks_->addTask(taskRow(u"T1"));
    tasks_->addTask(taskRow(u"T2"));
    auto list = loadedList();
    auto detail = open(*list);
    ASSERT_TRUE(detail);
    EXPECT_EQ(navigator_.modals().size(), 1u);
    detail->textChanged(XoTareaDetail::kCommentField, u"Hecho con el encargado");
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);

    // The order is part of the check: the comment is stored, the close written with E0003, and
    // only then is the task submitted.
    EXPECT_EQ(tasks_->opsOf(u"T1"), (std::vector<std::u16string>{u"TASK_UPSERT_COMMENTS T1 Hecho con el encargado",
                                                                  u"TASK_CLOSE T1 E0003", u"submitPending T1"}));
    // The closing time is the manual clock's, so it can be compared exactly.
    EXPECT_EQ(tasks_->findTask(u"T1")->row.closureDate, clock_.now());
    EXPECT_TRUE(navigator_.modals().empty());
    ASSERT_EQ(list->tareas().size(), 1u);
    EXPECT_EQ(list->tareas()[0].taskId, u"T2");
    // One call and no other: neither loading the list nor opening the sheet tells the delegate
    // anything.
    EXPECT_EQ(tabs_.calls, (std::vector<std::u16string>{u"updateOnMainThread"}));
}

// The comment goes before the close's submit, which takes it along: stored after it, nothing would send it.
TEST_F(TaskLogicTest, AnularStoresAnEditedCommentBeforeTheCloseAndTheSubmit) {
    partners();
    auto t = taskRow(u"T1");
    // Anular is offered only for a task of an existing activity that is not a dispatch, hence A10.
    t.activityId = u"A10";
    tasks_->addTask(t);
    auto list = loadedList();
    auto detail = open(*list);
    ASSERT_TRUE(detail);
    detail->textChanged(XoTareaDetail::kCommentField, u"No procede");
    detail->cambiarEstadoTarea(XoTareaDetail::kTagCancel);
    EXPECT_EQ(tasks_->opsOf(u"T1"), (std::vector<std::u16string>{u"TASK_UPSERT_COMMENTS T1 No procede",
                                                                  u"TASK_CLOSE T1 E0010", u"submitPending T1"}));
    EXPECT_TRUE(navigator_.modals().empty());
    // Checked after the sheet has gone, since a comment stored again on leaving would come after
    // the submit as a fourth operation.
    EXPECT_EQ(tasks_->opsOf(u"T1").size(), 3u) << "the sheet's going stores nothing more";
}

TEST_F(TaskLogicTest, ARefusedCloseKeepsTheSheetAndALostSubmitIsOnlyLogged) {
    partners();
    tasks_->addTask(taskRow(u"T1"));
    auto list = loadedList();
    auto detail = open(*list);
    // The table throws before it changes the row, so the task is still open and the same sheet can
    // try again below.
    tasks_->failing = {u"TASK_CLOSE"};
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts_.shown()[0].spec.message,
              u"Se ha producido un error al cerrar la tarea. Descripción del error 'bloqueado'");
    EXPECT_EQ(navigator_.modals().size(), 1u) << "the sheet stays open";
    EXPECT_TRUE(tabs_.calls.empty()) << "the list is not told";

    // Now the close itself is stored and only the sending fails. The sheet goes and the status
    // stays E0003, because the task is already closed on the device; the user gets no second alert
    // and the error is found in the log alone.
    tasks_->failing = {u"submitPending"};
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    // Still the alert of the first try: the presenter's list is not cleared in between.
    EXPECT_EQ(alerts_.shown().size(), 1u);
    EXPECT_TRUE(navigator_.modals().empty());
    EXPECT_EQ(tasks_->findTask(u"T1")->row.status, u"E0003");
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"[ERROR] Error al enviar la tarea bloqueado"), lines.end());
}

TEST_F(TaskLogicTest, TheSheetForwardsItsNavigationAndLeavesTheTaskUnchangedOnAtras) {
    partners();
    auto t = taskRow(u"T1");
    t.activityId = u"A10";
    tasks_->addTask(t);
    auto list = loadedList();
    // Each line opens a sheet anew from the same row. That the modals are empty at the end shows
    // that both navigations close the sheet, as going back does.
    open(*list)->navigateToPdv();
    open(*list)->navigateToACTVT();
    open(*list)->backAction();
    // Going back adds no call of its own, so only the two navigations are listed.
    EXPECT_EQ(tabs_.calls, (std::vector<std::u16string>{u"BP P1 ZCRPDV", u"ACTVT A10"}));
    EXPECT_TRUE(navigator_.modals().empty());
    EXPECT_TRUE(tasks_->ops.empty());
}

TEST_F(TaskLogicTest, AQuestionnaireWithoutAValidSurveyClosesAndSendsAnEmptyList) {
    // The surveys exist but validByChannel stays empty, so none is valid for the task. That is not
    // an error: the sheet shows a form without sections and can still be sent.
    survey();
    auto t = taskRow(u"Q1", u"E0001", u"P9");
    t.type = u"ZT03";
    tasks_->addTask(t);
    auto list = loadedList();
    auto detail = open(*list);
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    ASSERT_TRUE(detail->questionnaireShown());
    EXPECT_FALSE(detail->evaluacion());
    ASSERT_TRUE(detail->pageForm());
    EXPECT_EQ(detail->pageForm()->numberOfSections(), 0) << "an empty survey";
    EXPECT_EQ(buttonTitles(*detail), (std::vector<std::u16string>{u"Enviar Evaluación"}));

    detail->finalizarCuestionario();
    // Sending the form only holds the response; responses fills once the close is taken.
    ASSERT_EQ(tasks_->held.count(u"Q1"), 1u);
    const auto& r = tasks_->held.at(u"Q1");
    EXPECT_FALSE(r.idSurvey);
    EXPECT_TRUE(r.answers.empty());
    EXPECT_EQ(r.taskId, u"Q1");
    EXPECT_EQ(r.taskType, u"ZT03");
    // The answers are held after the close and its submit, and the "-" stands for the missing
    // survey id.
    EXPECT_EQ(tasks_->opsOf(u"Q1"),
              (std::vector<std::u16string>{u"TASK_CLOSE Q1 E0003", u"submitPending Q1", u"HOLD_SURVEY Q1 -"}));
    EXPECT_TRUE(navigator_.modals().empty());
    EXPECT_TRUE(alerts_.shown().empty());
    // Sent once the back end has taken the close.
    tasks_->closeTaken(u"Q1");
    // Called directly with the task's id, because the services installed by this fixture have no
    // closeSent to follow the close up.
    tasks::followUpCloses(*tasks_, {u"Q1"});
    ASSERT_EQ(tasks_->responses.size(), 1u);
    EXPECT_EQ(tasks_->opsOf(u"Q1").back(), u"RESPOND_SURVEY Q1 -");
}

TEST_F(TaskLogicTest, AQuestionnaireAsksForItsMandatoryAnswersThenSendsThemPacked) {
    survey();
    tasks_->channels[u"P1"] = u"03";
    tasks_->validByChannel[u"*"] = u"S1";  // nothing for the bar channel: the lookup falls back to "*"
    auto t = taskRow(u"Q1");
    t.type = u"ZT03";
    tasks_->addTask(t);
    auto list = loadedList();
    auto detail = open(*list);
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    ASSERT_TRUE(detail->evaluacion());
    EXPECT_EQ(detail->evaluacion()->id, u"S1");
    EXPECT_EQ(detail->canal(), u"*");
    EXPECT_EQ(detail->title(), u"Calidad en el punto de venta");

    // The first try leaves the mandatory question open: there is a notice, and nothing is closed,
    // submitted or held.
    detail->finalizarCuestionario();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Aviso");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"Debe responder a todas las preguntas obligatorias");
    EXPECT_TRUE(tasks_->ops.empty());

    // "No Aplica" for the mandatory yes/no question: the free-text one is never mandatory.
    auto form = detail->pageForm();
    // The rows of a yes/no question are 0 for yes, 1 for no and 2 for No Aplica, the last because
    // this question allows it.
    form->tapRow({0, 2});
    detail->finalizarCuestionario();
    ASSERT_EQ(tasks_->held.count(u"Q1"), 1u);
    const auto& r = tasks_->held.at(u"Q1");
    EXPECT_EQ(r.idSurvey, std::optional<std::u16string>(u"S1"));
    // One answer for a survey of three questions: those left blank are not sent.
    ASSERT_EQ(r.answers.size(), 1u);
    // No Aplica sends an empty yes/no value, not a missing one, together with the X in flgNoAp.
    EXPECT_EQ(r.answers[0].respSiNo, std::optional<std::u16string>(u""));
    EXPECT_EQ(r.answers[0].flgNoAp, std::optional<std::u16string>(u"X"));
    EXPECT_EQ(r.answers[0].idQu, u"001");
}

// The questionnaire is today's survey in Madrid at any hour: half an hour after midnight in Madrid the GMT day is
// still the one before, when a survey valid only today would not be found.
TEST_F(TaskLogicTest, TheQuestionnaireIsTheSurveyOfMadridsDayAtAnyHour) {
    survey();
    // Replaces the GMT zone of the alerts' fixture, in which the local and the GMT day would
    // coincide and the test would prove nothing.
    AppContext::current().timeZone = platform::TimeZone::named("Europe/Madrid");
    tasks_->validByChannel[u""] = u"S1";
    // Madrid is an hour ahead of GMT in December, so 00:30 there on the 30th is 23:30 GMT on the
    // 29th, outside this day. The survey is found only if the sheet asks with a date whose GMT day
    // is Madrid's day, not with the bare instant.
    tasks_->validOnlyOn = day(2026, 12, 30, 0);
    for (const auto& c : testsupport::madridHoursOfDecember30()) {
        SCOPED_TRACE(c.what);
        clock_.setNow(c.at);
        // One task at a time, so row 0 is the one just added for this hour.
        tasks_->taskEntries.clear();
        auto t = taskRow(u"Q1");
        t.type = u"ZT03";
        tasks_->addTask(t);
        auto list = loadedList();
        auto detail = open(*list);
        ASSERT_TRUE(detail);
        detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
        ASSERT_TRUE(detail->evaluacion());
        EXPECT_EQ(detail->evaluacion()->id, u"S1");
    }
}

// Partner P9 has no channel in the table, so the survey is found under the empty channel.
TEST_F(TaskLogicTest, ARefusedCloseAfterAQuestionnaireKeepsTheSheetAndItsAnswers) {
    survey();
    tasks_->validByChannel[u""] = u"S1";
    auto t = taskRow(u"Q1", u"E0001", u"P9");
    t.type = u"ZT03";
    tasks_->addTask(t);
    auto list = loadedList();
    auto detail = open(*list);
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    detail->pageForm()->tapRow({0, 0});  // "Si"
    // Set only after the question is answered, so that the refusal comes at the close and not at
    // the check for mandatory answers.
    tasks_->failing = {u"TASK_CLOSE"};
    detail->finalizarCuestionario();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message,
              u"Se ha producido un error al cerrar la tarea. Descripción del error 'bloqueado'");
    EXPECT_EQ(navigator_.modals().size(), 1u) << "the sheet stays open";
    // The close comes before the holding, so a refused close leaves no answers waiting for a task
    // that is still open.
    EXPECT_TRUE(tasks_->held.empty());
    EXPECT_TRUE(tabs_.calls.empty());

    tasks_->failing.clear();
    // Sent again without tapping anything: the X for yes must come from the answers the form still
    // has.
    detail->finalizarCuestionario();
    ASSERT_EQ(tasks_->held.count(u"Q1"), 1u) << "the answers were kept for the second try";
    ASSERT_EQ(tasks_->held.at(u"Q1").answers.size(), 1u);
    EXPECT_EQ(tasks_->held.at(u"Q1").answers[0].respSiNo, std::optional<std::u16string>(u"X"));
    EXPECT_TRUE(navigator_.modals().empty());
}

TEST_F(TaskLogicTest, AnInstalledSurveyScreenIsEmbeddedWithThePageFormAsItsAlternative) {
    survey();
    tasks_->channels[u"P1"] = u"03";
    // Channel 03 has a survey of its own here, so S2 is found at once and the opener is given 03,
    // not "*".
    tasks_->validByChannel[u"03"] = u"S2";
    auto embedded = std::make_shared<FixedTaskSurvey>();
    std::optional<std::u16string> askedSurvey;
    std::u16string askedChannel;
    // The opener refers to locals of this test, so it must not be called once the test body has
    // ended; TearDown installs empty services.
    installServices([&](const std::optional<std::u16string>& id, const std::u16string& channel) {
        askedSurvey = id;
        askedChannel = channel;
        return embedded;
    });
    auto t = taskRow(u"Q1");
    t.type = u"ZT03";
    tasks_->addTask(t);
    auto list = loadedList();
    auto detail = open(*list);
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    EXPECT_EQ(askedSurvey, std::optional<std::u16string>(u"S2"));
    EXPECT_EQ(askedChannel, u"03");
    EXPECT_EQ(detail->surveyScreen(), embedded->screen);
    EXPECT_EQ(buttonTitles(*detail), (std::vector<std::u16string>{u"Enviar Evaluación", u"Ver por páginas"}));
    // Switches to the page form, and the second call switches back, so that the answers sent below
    // come from the embedded survey.
    detail->alternarVista();
    EXPECT_EQ(detail->surveyScreen(), detail->pageForm());
    detail->alternarVista();

    const SurveyAnswer yes{u"S2", u"001", u"001", u"X", std::nullopt, std::nullopt};
    // The key is built from category and question by surveyAnswerKey, the map being filled
    // directly instead of by taps.
    embedded->answers = {{surveyAnswerKey(u"001", u"001"), yes}};
    detail->finalizarCuestionario();
    ASSERT_EQ(tasks_->held.count(u"Q1"), 1u);
    // The answer goes through unchanged, its two missing values still missing rather than turned
    // into empty strings.
    EXPECT_EQ(tasks_->held.at(u"Q1").answers, (std::vector<SurveyAnswer>{yes})) << "the survey's own values pass";
}

}  // namespace
}  // namespace app::testing
