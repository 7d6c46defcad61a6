// Surveys without a window, over rows given here: which survey a visit carries, the answer records and their
// translation, the mandatory rule, the survey screen's switches, buttons and delegate calls, and the hand-off with
// the activity detail ("Evaluar", "Finalizar" and the survey-response operation).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/actions/SurveyAnswers.h"
#include "app/actions/SurveyPresenter.h"
#include "app/actions/SurveyTestRows.h"
#include "app/actions/XoEncuesta.h"
#include "app/activity/ActivityClosing.h"
#include "app/activity/ActivityClosingSurvey.h"
#include "app/activity/ClosingTestRows.h"
#include "app/activity/DetailTestRows.h"
#include "app/activity/XoActivityDetail.h"
#include "app/shell/ShellFixture.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/fake/FakeMail.h"

namespace app {
namespace {

using testing::RowsSurveyRules;
using testing::RowsSurveys;
using testing::surveyRows;

class SurveyTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The test's own thread becomes the main one, so work posted to the main queue runs when a
        // test calls runUntilIdle and not before.
        platform::MainQueue::setMainThread();
        // The context is global but points at members of this fixture, so it is set again for each
        // test. The fixed clock makes "now" 12 July 2016, 10:00 in Madrid, on which the rule dates
        // and answer days below depend.
        AppContext::current().timeZone = zone_;
        AppContext::current().clock = &clock_;
        AppContext::current().urls = &urls_;
        surveyRows(surveys_);
    }
    void TearDown() override {
        // Queued work is drained first, while the stores it may use still exist. The presenter is
        // installed globally, so it is taken out before the next test starts.
        platform::MainQueue::runUntilIdle();
        installActivitySurveyPresenter(nullptr);
        ShellTest::TearDown();
    }
    // Offsets are whole days of 86400 seconds from the fixed clock, so day(-1) is 11 July at
    // 10:00.
    platform::Date day(int offset) const { return clock_.now() + offset * 86400.0; }
    // The base rule matches everything and is valid from 30 days before now to 30 days after.
    // Tests copy it and narrow one or two fields, so a mismatch can be traced to those fields
    // alone.
    SurveyRuleRow rule(std::u16string orden, std::u16string id) const {
        return {u"*", u"", u"*", u"*", u"*", day(-30), day(30), std::move(orden), std::move(id)};
    }

    // zone_ has to stay declared before clock_: members are initialised in declaration order, and
    // the clock's start time is computed from the zone.
    platform::TimeZone zone_ = platform::TimeZone::named("Europe/Madrid").value_or(platform::TimeZone::gmt());
    platform::ManualClock clock_{*platform::Calendar(zone_).date(2016, 7, 12, 10, 0)};
    ui::fake::FakeUrlOpener urls_;
    RowsSurveys surveys_;
    RowsSurveyRules rules_;
};

// Lookup ----------------------------------------------------------------------------------------------------------

TEST_F(SurveyTest, WhichSurveyAVisitCarries) {
    // The first two characters of the postal code are the province, so 28013 gives 28 and 08001
    // gives 08. Only province 28 has a zone here, which is why a rule for Z01 reaches P28 and not
    // P08.
    rules_.places[u"P28"] = {u"28013", u"FC", u"H1"};
    rules_.places[u"P08"] = {u"08001", u"RF", u"H2"};
    rules_.places[u"P5"] = {u"5", u"FC", u"H1"};
    rules_.zonesOf[u"28"] = {u"Z01"};
    struct Case {
        const char* what;
        std::vector<SurveyRuleRow> rules;
        const char16_t* bp;
        std::optional<std::u16string> survey;
    };
    auto zoneRule = rule(u"1", u"0000000002");
    zoneRule.zona = u"Z01";
    zoneRule.bland = u"08";  // the zone decides, whatever the province of the rule
    // Its ORDEN of 0 would beat the other rule, so the case shows that validity is checked before
    // the order. The GA rule below is built the same way.
    auto yesterday = rule(u"0", u"0000000003");
    yesterday.desde = day(-10);
    yesterday.hasta = day(-1);
    auto frontRule = rule(u"1", u"0000000004");
    frontRule.frente = u"RF";
    auto otherRole = rule(u"0", u"0000000005");
    otherRole.tipo = u"GA";
    auto provinceRule = rule(u"1", u"0000000006");
    provinceRule.bland = u"08";
    // In the ORDEN case the rules have 5, 1 and 2; P08 has front RF, so the front rule matches and
    // its 1 wins. In the 0000000000 case the rule with 1 also wins, and it ends the search: the
    // result is no survey, not the rule with 9.
    const Case cases[] = {
        {"the all-* rule applies everywhere", {rule(u"5", u"0000000001")}, u"P28", u"0000000001"},
        {"the all-* rule applies without a head", {rule(u"5", u"0000000001")}, u"NOHEAD", u"0000000001"},
        {"a zone rule through the province", {rule(u"5", u"0000000001"), zoneRule}, u"P28", u"0000000002"},
        {"a zone rule does not reach another province", {zoneRule}, u"P08", std::nullopt},
        {"yesterday's rule never", {yesterday, rule(u"5", u"0000000001")}, u"P28", u"0000000001"},
        {"the lowest ORDEN wins",
         {rule(u"5", u"0000000001"), frontRule, rule(u"2", u"0000000007")},
         u"P08",
         u"0000000004"},
        {"a first rule of 0000000000 means none",
         {rule(u"9", u"0000000001"), rule(u"1", u"0000000000")},
         u"P28",
         std::nullopt},
        {"another role's rule", {otherRole}, u"P28", std::nullopt},
        {"a province rule", {provinceRule}, u"P08", u"0000000006"},
        {"a postal code of one character has no province",
         {provinceRule, rule(u"5", u"0000000001")},
         u"P5",
         u"0000000001"},
        {"no rules", {}, u"P28", std::nullopt},
    };
    for (const auto& c : cases) {
        rules_.rows = c.rules;
        EXPECT_EQ(hayEncuesta(rules_, c.bp), c.survey) << c.what;
    }
    // A province needs at least two characters. A shorter or missing postal code gives none, and a
    // province rule then fails to match instead of comparing against a fragment.
    EXPECT_EQ(provinceOf(u"5"), std::nullopt);
    EXPECT_EQ(provinceOf(std::nullopt), std::nullopt);
    EXPECT_EQ(provinceOf(u"28013"), u"28");
}

// Answers ---------------------------------------------------------------------------------------------------------

TEST_F(SurveyTest, AnswerTranslation) {
    // Screen words become stored codes: Si is X, No is a dash, and No Aplica is an empty answer
    // with the separate flag set. Values already coded stay as they are, so translating such a
    // record again does no harm, and a missing answer stays missing.
    struct Case {
        std::optional<std::u16string> in, out, flag;
    } cases[] = {
        {u"Si", u"X", {}}, {u"No", u"-", {}}, {u"No Aplica", u"", u"X"},
        {u"X", u"X", {}},  {u"-", u"-", {}},  {std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SurveyAnswer a{u"0000000001", u"1", u"23", c.in, std::nullopt, std::nullopt};
        translateSurveyAnswer(a);
        EXPECT_EQ(a.respSiNo, c.out) << (c.in ? platform::u8(*c.in) : "none");
        EXPECT_EQ(a.flgNoAp, c.flag) << (c.in ? platform::u8(*c.in) : "none");
    }
}

TEST_F(SurveyTest, KeysKeepCategoryAndQuestionApart) {
    // Joined without a separator, category 1 with question 23 and category 12 with question 3
    // would both read "123", and one answer would overwrite the other.
    EXPECT_NE(surveyAnswerKey(u"1", u"23"), surveyAnswerKey(u"12", u"3"));
    EXPECT_EQ(surveyAnswerKey(u"1", u"23"), surveyAnswerKey(u"1", u"23"));
    // Both questions of the fixture live under their own keys on the screen.
    XoEncuesta screen(surveys_, true, u"0000000001", u"A1", false);
    screen.viewDidLoad();
    screen.categoryShown(0);
    screen.categoryShown(1);
    // Section 1 is category 12, whose first question is 3. Switching it on must leave question 23
    // of category 1 at its default dash. The three records are two from category 1 and one from
    // category 12.
    screen.cambioSeleccion(1, 0, true);
    EXPECT_EQ(screen.respuestas().at(surveyAnswerKey(u"12", u"3")).respSiNo, u"X");
    EXPECT_EQ(screen.respuestas().at(surveyAnswerKey(u"1", u"23")).respSiNo, u"-");
    EXPECT_EQ(screen.respuestas().size(), 3u);
}

TEST_F(SurveyTest, ChannelFallsBackToStar) {
    // The fixture has no survey for H1 itself, so the one stored under the star channel is
    // returned, with the star as its channel. A store without surveys gives nothing.
    const auto found = surveyForChannel(surveys_, u"H1", clock_.now());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->channel, u"*");
    EXPECT_EQ(found->head.idSurvey, u"0000000001");
    RowsSurveys none;
    EXPECT_FALSE(surveyForChannel(none, u"H1", clock_.now()));
}

TEST_F(SurveyTest, Completeness) {
    const auto head = surveys_.head(u"0000000001");
    const auto mandatory = obtenerPreguntasObligatorias(surveys_, head);
    ASSERT_EQ(mandatory.size(), 2u) << "free text is never mandatory";
    XoEncuesta screen(surveys_, true, u"0000000001", u"A1", false);
    screen.viewDidLoad();
    EXPECT_FALSE(cuestionarioCompleto(surveys_, head, screen.respuestas())) << "nothing shown yet";
    // Showing a category creates a No record for each of its yes/no questions, and a mandatory
    // question is satisfied by having a record, whatever its value. One mandatory question is in
    // category 12, so the first category alone is not enough.
    screen.categoryShown(0);
    EXPECT_FALSE(cuestionarioCompleto(surveys_, head, screen.respuestas())) << "category 12 never shown";
    screen.categoryShown(1);
    EXPECT_TRUE(cuestionarioCompleto(surveys_, head, screen.respuestas())) << "shown and left on No counts";
    EXPECT_TRUE(cuestionarioCompleto(surveys_, std::nullopt, {})) << "no header, no mandatory question";
}

// The day of the answer is Madrid's at any hour: half an hour after midnight in Madrid the GMT day is still the
// one before.
TEST_F(SurveyTest, TheAnswersDayIsMadridsAtAnyHour) {
    // Madrid is two hours ahead of GMT in July, so 00:30 on the 12th is 22:30 GMT on the 11th. The
    // day must be taken in the local zone and then stored as a GMT date; taking it straight from
    // GMT would give the 11th.
    for (const auto& [hour, minute] : {std::pair{0, 30}, std::pair{12, 0}, std::pair{23, 30}}) {
        SCOPED_TRACE(hour);
        const auto at = *platform::Calendar(zone_).date(2016, 7, 12, hour, minute);
        EXPECT_EQ(packSurveyResponse({}, std::nullopt, u"A1", u"ZP10", at).fecha,
                  platform::Calendar::gmt().date(2016, 7, 12));
    }
}

TEST_F(SurveyTest, PackingTranslatesEveryRecord) {
    SurveyAnswerMap answers;
    answers[surveyAnswerKey(u"1", u"23")] = {u"0000000001", u"1", u"23", u"Si", std::nullopt, std::nullopt};
    answers[surveyAnswerKey(u"1", u"24")] = {u"0000000001", u"1", u"24", u"No Aplica", std::nullopt, std::nullopt};
    answers[surveyAnswerKey(u"2", u"1")] = {u"0000000001", u"2", u"1", std::nullopt, u"texto", std::nullopt};
    const auto r = packSurveyResponse(answers, surveys_.head(u"0000000001"), u"A1", u"ZP10", clock_.now());
    EXPECT_EQ(r.idSurvey, u"0000000001");
    EXPECT_EQ(r.taskId, u"A1");
    EXPECT_EQ(r.taskType, u"ZP10");
    EXPECT_EQ(r.fecha, platform::Calendar::gmt().date(2016, 7, 12)) << "the day of the answer";
    // The records come out in the order 1/23, 1/24, 2/1, which the indexes below rely on. The free
    // text answer has no yes/no value and passes through with its text unchanged.
    ASSERT_EQ(r.answers.size(), 3u);
    EXPECT_EQ(r.answers[0].respSiNo, u"X");
    EXPECT_EQ(r.answers[1].respSiNo, u"");
    EXPECT_EQ(r.answers[1].flgNoAp, u"X");
    EXPECT_EQ(r.answers[2].respTexto, u"texto");
    // With no header and no answers the packing still succeeds: the survey id is unset and the
    // answer list is empty, so a receiver must cope with a missing id.
    const auto empty = packSurveyResponse({}, std::nullopt, u"A1", u"ZP10", clock_.now());
    EXPECT_FALSE(empty.idSurvey);
    EXPECT_TRUE(empty.answers.empty());
}

// The screen ------------------------------------------------------------------------------------------------------

class RecordingSurveyOwner final : public XoEncuestaDelegate {
  public:
    // The two counters keep the routes apart: finished belongs to the closing of the activity,
    // fromButton to "Evaluar". A call on the wrong route would show up in the other counter.
    int finished = 0, fromButton = 0;
    void enviarEncuesta() override { ++finished; }
    void enviarEncuestaSinFinalizarActividad() override { ++fromButton; }
};

TEST_F(SurveyTest, ScreenLayoutAndSwitches) {
    auto screen = std::make_shared<XoEncuesta>(surveys_, true, u"0000000001", u"A1", false);
    navigator_.present(screen, ui::Presentation::fullScreen());
    EXPECT_EQ(screen->title(), u"Evaluación del punto de venta");
    // The third category has no yes/no questions, yet it keeps its section with a low row. Section
    // indexes therefore stay in step with the categories.
    EXPECT_EQ(screen->numberOfSections(), 3);
    EXPECT_EQ(screen->preguntas()[0].size(), 2u) << "yes/no questions only";
    EXPECT_EQ(*screen->rowHeight({0, 0}), 120);
    EXPECT_EQ(*screen->rowHeight({2, 0}), 20) << "a category without yes/no questions";
    EXPECT_EQ(screen->leftButtonTitles(), std::vector<std::u16string>{u"Ver Docum."});
    EXPECT_EQ(screen->rightButtonTitles(), (std::vector<std::u16string>{u"Finalizar", u"Cerrar"}));
    EXPECT_TRUE(screen->respuestas().empty()) << "nothing shown, no record";

    // Records appear category by category as each one is shown. A category the user never reached
    // has no record, which is how an unseen question differs from one left on No.
    screen->categoryShown(0);
    EXPECT_EQ(screen->respuestas().size(), 2u);
    EXPECT_FALSE(screen->respuestas().contains(surveyAnswerKey(u"12", u"3"))) << "never scrolled into view";
    // Switching on and off again returns the answer to a dash and keeps the record, so the
    // question still counts as answered.
    screen->cambioSeleccion(0, 1, true);
    EXPECT_TRUE(screen->switchOn(0, 1));
    screen->cambioSeleccion(0, 1, false);
    EXPECT_EQ(screen->respuestas().at(surveyAnswerKey(u"1", u"24")).respSiNo, u"-") << "on and off is No";
    EXPECT_FALSE(screen->switchOn(0, 1));

    // Without its own bar the survey is part of another screen: it has no right-hand buttons and a
    // lower container, 450 against 600. Its survey is set separately, before viewDidLoad reads the
    // questions.
    XoEncuesta embedded(surveys_, false, u"H1");
    embedded.setSurvey(u"0000000001");
    embedded.viewDidLoad();
    EXPECT_FALSE(embedded.hasOwnBar());
    EXPECT_TRUE(embedded.rightButtonTitles().empty());
    EXPECT_EQ(embedded.containerFrame().height(), 450);
    EXPECT_EQ(screen->containerFrame().height(), 600);
}

TEST_F(SurveyTest, ButtonsAndDelegateCalls) {
    struct Case {
        const char* what;
        bool fromButton;
        std::function<void(XoEncuesta&)> act;
        int finished, fromButtonCalls;
        bool mark;
    };
    // The fromButton flag picks which delegate method Finalizar calls. Cerrar calls neither and
    // leaves no done mark, so the survey can still be asked for later.
    const Case cases[] = {
        {"Finalizar from the closing", false, [](XoEncuesta& s) { s.finalizarActividad(); }, 1, 0, true},
        {"Finalizar from Evaluar", true, [](XoEncuesta& s) { s.finalizarActividad(); }, 0, 1, true},
        {"Cerrar from the closing", false, [](XoEncuesta& s) { s.backAction(); }, 0, 0, false},
        {"Cerrar from Evaluar", true, [](XoEncuesta& s) { s.backAction(); }, 0, 0, false},
        {"Ver Docum. and then Finalizar still reports", false,
         [](XoEncuesta& s) {
             s.mostrarDocumentacion();
             s.finalizarActividad();
         },
         1, 0, true},
    };
    for (const auto& c : cases) {
        // The done mark is kept in the defaults under the activity's id and outlives the screen.
        // Left over from a Finalizar case, it would make the Cerrar cases that follow see a
        // finished survey.
        defaults().removeObjectForKey(surveyDoneKey(u"A1"));
        urls_.opened.clear();
        auto owner = std::make_shared<RecordingSurveyOwner>();
        auto screen = std::make_shared<XoEncuesta>(surveys_, true, u"0000000001", u"A1", c.fromButton);
        screen->setDelegado(owner);
        navigator_.present(screen, ui::Presentation::fullScreen());
        c.act(*screen);
        EXPECT_TRUE(navigator_.modals().empty()) << c.what << ": the survey closes";
        EXPECT_EQ(owner->finished, c.finished) << c.what;
        EXPECT_EQ(owner->fromButton, c.fromButtonCalls) << c.what;
        EXPECT_EQ(surveyDone(u"A1"), c.mark) << c.what;
        EXPECT_FALSE(screen->salirSinRealizar()) << c.what << ": the mark is cleared by the disappearance";
    }
    // The list of opened addresses is cleared at each turn, so what remains here comes from the
    // last case alone: the document was opened exactly once.
    EXPECT_EQ(urls_.opened,
              std::vector<std::string>{
                  "quillaris://v1/open?rep=Documentoscorporativos&obj=90139de3-4658-3210-2791-f271e670da86"});
}

// A survey that cannot be read opens empty and says so in one sentence (the want of room as such); leaving it sends
// nothing, not even from "Evaluar" or after "Finalizar".
TEST_F(SurveyTest, ASurveyThatCannotBeReadOpensEmptyAndSendsNothing) {
    for (const bool fromButton : {false, true})
        for (const auto& f : testing::kReadFailures) {
            SCOPED_TRACE(platform::u8(f.reason));
            // The reason is set before the screen is presented, because the questions are read as
            // it opens. Each failure must lead to a single message, checked by toldOnce.
            surveys_.failReason = f.reason;
            auto owner = std::make_shared<RecordingSurveyOwner>();
            auto screen = std::make_shared<XoEncuesta>(surveys_, true, u"0000000001", u"A1", fromButton);
            screen->setDelegado(owner);
            navigator_.present(screen, ui::Presentation::fullScreen());
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
            EXPECT_TRUE(screen->preguntas().empty());
            // Finalizar is pressed on a survey without questions, and neither delegate method may
            // be called. Otherwise an empty response would be sent, or the activity closed, on the
            // strength of a failed read.
            screen->finalizarActividad();
            EXPECT_EQ(owner->finished + owner->fromButton, 0);
            navigator_.dismiss(screen);
        }
    surveys_.failReason = nullptr;
}

// The hand-off with the activity ----------------------------------------------------------------------------------

class SurveyHandOffTest : public SurveyTest {
  protected:
    // The stores are tied together by two ids: activity A1 and partner 0000100001. The partner's
    // place lets the single rule match, so A1 carries survey 0000000001; changing an id in one
    // store only would break that link.
    void SetUp() override {
        SurveyTest::SetUp();
        // The user names are read from the settings file, so the file is written first and then
        // reloaded.
        writeFile(dir_ / "settings.json", R"({"syncTemp_user": "jgarcia", "ldap_user": "jgarcia"})");
        (void)defaults_->reloadSettings();
        rules_.places[u"0000100001"] = {u"28013", u"FC", u"H1"};
        rules_.rows = {rule(u"1", u"0000000001")};
        presenter_ = std::make_shared<SurveyPresenter>(surveys_);
        installActivitySurveyPresenter(presenter_);
        details_.openRows[u"A1"] = testing::visit(u"A1", u"ZP10");
        details_.partners[u"0000100001"] = u"Bar Sol";
        details_.onDevice = {u"0000100001"};
        // The visit has one result, which is enough for the closing to pass its check for
        // mandatory results. The last test removes it to reach the error.
        closing_.activities[u"A1"] = {
            u"A1", u"ZP10", u"0000100001", u"ZCRPDV", {ClosingResult{u"0010", u"ZR100010", {}, {}, false, false}},
            false};
        activities_.facts[u"A1"] =
            ActivityFacts{u"A1", u"ZP10", u"E0002", false, 0, u"", std::vector<ResponsibleFacts>{}};
    }
    // The closing stores are handed over before the push shows the screen. The rules are among
    // them, and through them the detail finds out that the visit has a survey to offer.
    std::shared_ptr<XoActivityDetail> detail() {
        auto d = std::make_shared<XoActivityDetail>(DetailRequest{u"A1", false, std::nullopt, 1}, details_);
        d->setClosingStores(closing_, rules_);
        d->setFromHistory(true);
        navigator_.push(ui::Pane::detail, d, false);
        return d;
    }

    testing::RowsDetailStore details_;
    testing::RowsClosingStore closing_;
    testing::ClosingRulesActivities activities_;
    // Declared after activities_, the scope is destroyed before it, so the installed store stays
    // alive for as long as it is installed.
    ScopedActivityStore scope_{activities_};
    std::shared_ptr<SurveyPresenter> presenter_;
};

TEST_F(SurveyHandOffTest, EvaluarSendsTheAnswersAndGoesAway) {
    const auto d = detail();
    EXPECT_EQ(d->rightButtonTitles(), (std::vector<std::u16string>{u"Finalizar", u"Evaluar"}));
    d->realizarEncuesta();
    ASSERT_EQ(navigator_.modals().size(), 1u);
    auto screen = presenter_->shown(u"A1");
    ASSERT_TRUE(screen);
    // Only the first category is shown, so two answers are sent although category 12 has a
    // mandatory question without a record. Finalizar on the survey does not itself insist on a
    // complete questionnaire.
    screen->categoryShown(0);
    screen->cambioSeleccion(0, 0, true);
    screen->finalizarActividad();
    // The response is handled through the main queue, so the sent list and the buttons are checked
    // only after it has been drained.
    platform::MainQueue::runUntilIdle();
    ASSERT_EQ(surveys_.sent.size(), 1u);
    EXPECT_EQ(surveys_.sent[0].taskId, u"A1");
    EXPECT_EQ(surveys_.sent[0].taskType, u"ZP10");
    EXPECT_EQ(surveys_.sent[0].answers.size(), 2u);
    EXPECT_EQ(d->rightButtonTitles(), std::vector<std::u16string>{u"Finalizar"}) << "Evaluar is gone";
    EXPECT_TRUE(activities_.closed.empty()) << "Evaluar does not close the activity";

    // The closing no longer asks for the survey.
    d->finalizar();
    // The survey is already done, so finalizar closes the activity directly: no modal appears and
    // the number of sent responses stays at one.
    platform::MainQueue::runUntilIdle();
    EXPECT_TRUE(navigator_.modals().empty());
    EXPECT_EQ(activities_.closed, std::vector<std::u16string>{u"A1"});
    EXPECT_EQ(surveys_.sent.size(), 1u);
}

TEST_F(SurveyHandOffTest, FinalizarAsksForTheSurveyThenCloses) {
    const auto d = detail();
    d->finalizar();
    ASSERT_EQ(navigator_.modals().size(), 1u) << "the survey comes first";
    EXPECT_TRUE(activities_.closed.empty());
    surveys_.failSending = true;  // a failure to send is logged, and the closing goes on
    // This time the survey was opened by the closing, so its Finalizar reports back through the
    // other delegate method and the closing resumes. Nothing is closed until that answer arrives.
    presenter_->shown(u"A1")->finalizarActividad();
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(activities_.closed, std::vector<std::u16string>{u"A1"});
    EXPECT_FALSE(surveyDone(u"A1")) << "removed by the closing";
}

TEST_F(SurveyHandOffTest, ClosingTheSurveyLeavesTheActivityOpen) {
    const auto d = detail();
    d->finalizar();
    // Cerrar makes no delegate call, so the suspended closing is never resumed: the activity stays
    // open and no response is sent.
    presenter_->shown(u"A1")->backAction();
    platform::MainQueue::runUntilIdle();
    EXPECT_TRUE(activities_.closed.empty());
    EXPECT_TRUE(surveys_.sent.empty());
}

TEST_F(SurveyHandOffTest, FinalizarWithAMissingResultShowsTheError) {
    // The results are checked before the survey is offered, so the user sees the error and no
    // survey opens.
    closing_.activities[u"A1"].results.clear();
    const auto d = detail();
    d->finalizar();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"Es obligatorio informar los resultados");
    EXPECT_TRUE(navigator_.modals().empty());
    // The activity now looks like one created on the device whose creation is still pending. The
    // change takes effect on the open detail, so the facts are read when the survey is asked for,
    // and the request ends in a second alert.
    activities_.facts[u"A1"].lastOperation = u"CREATE_ACTVT";
    activities_.facts[u"A1"].pending = true;
    d->realizarEncuesta();
    ASSERT_EQ(alerts_.shown().size(), 2u);
    EXPECT_EQ(alerts_.shown()[1].spec.message,
              u"La actividad está pendiente de creación en el servidor, no se puede evaluar todavía");
}

}  // namespace
}  // namespace app
