// The task questionnaires: the list form with its answer picker, the page form, and the survey rules they share
// with the task sheet (the mandatory questions and the packing of the answers).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TaskFixture.h"
#include "app/actions/TaskNoticeRules.h"
#include "app/actions/XoTCuestionario.h"

namespace app::testing {
namespace {

// Checks how the two questionnaire forms collect answers and how these become the packed survey
// response. The list form opens a popover picker for a question and takes its answer when that
// closes; the page form has a section for each question and takes taps and typed text directly.
// Both keep TaskSurveyAnswer records with the words of the picker, which are translated only on
// packing. The last tests check that translation and the rule for mandatory questions without any
// form.
class TaskQuestionnaireTest : public TaskTest {
  protected:
    // The base SetUp has to be called by hand, as this override replaces it; survey() then adds
    // the questions that the tests rely on.
    void SetUp() override {
        TaskTest::SetUp();
        survey();
    }
    // Passes no survey id, so the form falls back on the first survey. It is presented through the
    // navigator because the picker is later looked up there.
    std::shared_ptr<XoTCuestionario> listForm() {
        auto q = std::make_shared<XoTCuestionario>(taskRow(u"Q1"), std::nullopt, tasks_);
        navigator_.present(q, ui::Presentation::formSheet({960, 600}));
        return q;
    }
    // Asks the navigator each time and gives null when no picker is open. A test must call it
    // again after a dismissal instead of keeping the old pointer.
    std::shared_ptr<XoTCRespuestas> picker() {
        return std::dynamic_pointer_cast<XoTCRespuestas>(navigator_.popover());
    }
};

TEST_F(TaskQuestionnaireTest, TheListFormShowsEveryQuestionOfTheFirstSurveyWithItsMandatoryMark) {
    auto q = listForm();
    ASSERT_EQ(q->numberOfSections(), 1);
    EXPECT_EQ(q->header(0)->title, u"Producto");
    ASSERT_EQ(q->numberOfRows(0), 3) << "every type";
    // A cell holds the question and then its answer. The mandatory mark " *" is part of the
    // question's text; "Valoración" is not mandatory and stays bare.
    EXPECT_EQ(q->cell({0, 0}).texts, (std::vector<std::u16string>{u"¿Se sirve a la temperatura adecuada? *", u""}));
    EXPECT_EQ(q->cell({0, 2}).texts, (std::vector<std::u16string>{u"Valoración", u""}));
}

TEST_F(TaskQuestionnaireTest, APickedChoiceIsStoredAndNoAplicaIsPackedAsNotApplicable) {
    auto q = listForm();
    q->tapRow({0, 0});
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->datos(), (std::vector<std::u16string>{u"Si", u"No", u"No Aplica"}));
    EXPECT_EQ(picker()->contentSize(), (ui::Size{360, 200}));
    EXPECT_EQ(picker()->header(0)->title, u"Seleccione la respuesta");
    // The third row is "No Aplica". Tapping it stores the answer and closes the popover in one
    // step.
    picker()->tapRow({0, 2});
    EXPECT_FALSE(navigator_.popover()) << "the answer closes the picker";
    EXPECT_EQ(q->cell({0, 0}).texts.at(1), u"No Aplica");
    const auto packed =
        packSurveyResponse(tasks::surveyAnswerMapOf(q->answers()), std::nullopt, u"Q1", u"ZT03", platform::Date(0))
            .answers;
    ASSERT_EQ(packed.size(), 1u);
    // "Not applicable" is packed as an empty answer plus a flag. The flag is what sets it apart
    // from a question left open, whose answer is unset.
    EXPECT_EQ(packed[0].respSiNo, std::optional<std::u16string>(u""));
    EXPECT_EQ(packed[0].flgNoAp, std::optional<std::u16string>(u"X"));
    EXPECT_EQ(packed[0].idSurvey, u"S1");

    q->tapRow({0, 0});
    picker()->tapRow({0, 1});
    // The second pick changes the existing record from "No Aplica" to "No"; a second record would
    // send two answers to one question.
    ASSERT_EQ(q->answers().size(), 1u) << "one record per question";
    EXPECT_EQ(q->answers()[0].yesNo, std::optional<std::u16string>(u"No"));
}

TEST_F(TaskQuestionnaireTest, AFreeTextIsStoredOnLeavingAndAnEmptyOneRemovesTheRecord) {
    auto q = listForm();
    q->tapRow({0, 1});
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->tipo(), u"1");
    EXPECT_EQ(picker()->header(0)->title, u"Escriba la respuesta");
    EXPECT_EQ(picker()->contentSize(), (ui::Size{360, 250}));
    const auto field = picker()->cell({0, 0}).field;
    ASSERT_TRUE(field);
    EXPECT_EQ(field->maxLength, 250) << "what an answer's RESP_TEXTO holds";
    EXPECT_TRUE(field->showsRemaining);
    picker()->textChanged(XoTCRespuestas::kTextField, u"Muy atento");
    // Free text has no confirming tap: it is stored when the popover goes away, so the cell can be
    // checked only after the dismissal.
    navigator_.dismissPopover();  // a tap outside the popover
    EXPECT_EQ(q->cell({0, 1}).texts.at(1), u"Muy atento");

    q->tapRow({0, 1});
    EXPECT_EQ(picker()->comentario(), u"Muy atento") << "the box starts with the recorded text";
    // Emptying the box withdraws the answer. The record itself goes, so the question counts as
    // unanswered and not as answered with an empty text.
    picker()->textChanged(XoTCRespuestas::kTextField, u"");
    navigator_.dismissPopover();
    EXPECT_TRUE(q->answers().empty());
    EXPECT_EQ(q->cell({0, 1}).texts.at(1), u"");
}

// The third question is neither yes/no nor free text. It gets the text picker, but the typed
// "Buena" is dropped on closing.
TEST_F(TaskQuestionnaireTest, AQuestionOfAnotherTypeOpensTheTextPickerAndStoresNothing) {
    auto q = listForm();
    q->tapRow({0, 2});
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->tipo(), u"1");
    picker()->textChanged(XoTCRespuestas::kTextField, u"Buena");
    navigator_.dismissPopover();
    EXPECT_TRUE(q->answers().empty());
}

TEST_F(TaskQuestionnaireTest, ThePageFormKeepsOneRecordPerQuestionAndTheTypedTextOnLeavingTheBox) {
    auto p = std::make_shared<XoTPreguntas>(taskRow(u"Q1"), std::nullopt, true, tasks_);
    EXPECT_EQ(p->categoryTitles(), (std::vector<std::u16string>{u"Producto"}));
    // One section per question. The yes/no question has three rows, one for each choice, and the
    // free-text one a single row with a box.
    ASSERT_EQ(p->numberOfSections(), 3);
    EXPECT_EQ(p->header(0)->title, u"1) ¿Se sirve a la temperatura adecuada? Obligatoria");
    EXPECT_EQ(p->header(2)->title, u"3) Valoración ");
    EXPECT_EQ(p->numberOfRows(0), 3);
    EXPECT_EQ(p->numberOfRows(1), 1);
    EXPECT_EQ(p->cell({1, 0}).field->placeholder, u"Introduce la respuesta aquí");

    p->tapRow({0, 0});  // "Si"
    p->tapRow({0, 1});  // then "No"
    // Both entries are one record: the first tap was "Si", yet entry 0 reads "No" after the
    // second. Code that walks this list must expect repeats.
    ASSERT_EQ(p->listadoRespuestas().size(), 2u) << "the record is listed twice";
    EXPECT_EQ(p->listadoRespuestas()[0].yesNo, std::optional<std::u16string>(u"No"));
    EXPECT_EQ(p->existeRespuesta({0, 0})->yesNo, std::optional<std::u16string>(u"No"));
    EXPECT_TRUE(p->cell({0, 1}).selected);
    EXPECT_FALSE(p->cell({0, 0}).selected);

    const auto field = p->cell({1, 0}).field->id;
    EXPECT_EQ(field, u"9001");
    p->textChanged(field, u"Atento");
    p->endEditing(1);
    // The map is keyed by category and question, so the doubled record shrinks to one and the
    // total is two. The value is still "No" here, not yet the "-" of the packed form.
    const auto answers = p->surveyAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers.at(surveyAnswerKey(u"001", u"001")).respSiNo, std::optional<std::u16string>(u"No"));
    EXPECT_EQ(answers.at(surveyAnswerKey(u"001", u"002")).respTexto, std::optional<std::u16string>(u"Atento"));
    EXPECT_EQ(p->calcularNumeroRespuestas(1), (std::vector<std::u16string>{u"Atento"}));

    // The record disappears without a call to endEditing, unlike the typed text above, which the
    // test follows with one.
    p->textChanged(field, u"");
    EXPECT_EQ(p->surveyAnswers().size(), 1u) << "a box left empty removes its record";
}

TEST_F(TaskQuestionnaireTest, ACategoryWithoutQuestionsShowsAnEmptyTable) {
    tasks_->surveyCats.push_back({u"S1", u"002", u"Visibilidad", u"2"});
    auto p = std::make_shared<XoTPreguntas>(taskRow(u"Q1"), u"S1", true, tasks_);
    // With the added category there are two, at positions 0 and 1. Position 7 is out of range and
    // is ignored, so the selection stays at 1.
    p->cambioCategoria(1);
    EXPECT_EQ(p->catSeleccionada(), 1);
    EXPECT_EQ(p->numberOfSections(), 0);
    p->cambioCategoria(7);
    EXPECT_EQ(p->catSeleccionada(), 1);
}

TEST_F(TaskQuestionnaireTest, PackingTranslatesThePickersWordsOnly) {
    // Each pair is the word given and the value sent. Values already in the sent form, "X" and
    // "-", pass unchanged, and an unset answer stays unset, though its record is still packed.
    const std::pair<std::optional<std::u16string>, std::optional<std::u16string>> words[] = {
        {u"Si", u"X"}, {u"No", u"-"}, {u"No Aplica", u""}, {u"X", u"X"}, {u"-", u"-"}, {std::nullopt, std::nullopt}};
    for (const auto& [given, sent] : words) {
        TaskSurveyAnswer a;
        a.catId = u"001";
        a.quId = u"001";
        a.yesNo = given;
        // The questionnaires' records go through the survey screens' own packing.
        const auto packed =
            packSurveyResponse(tasks::surveyAnswerMapOf({a}), std::nullopt, u"Q1", u"ZT03", platform::Date(0)).answers;
        ASSERT_EQ(packed.size(), 1u);
        EXPECT_EQ(packed[0].respSiNo, sent);
        EXPECT_EQ(packed[0].flgNoAp,
                  given == u"No Aplica" ? std::optional<std::u16string>(u"X") : std::optional<std::u16string>());
    }
}

TEST_F(TaskQuestionnaireTest, OnlyYesNoQuestionsAreMandatoryAndNoSurveyAsksNothing) {
    // Mandatory takes two things: the mark and the yes/no type. The marked free-text question is
    // left out, so only question 001 can hold a survey back.
    const auto mandatory = tasks::mandatoryQuestions(*tasks_, u"S1");
    ASSERT_EQ(mandatory.size(), 1u) << "the mandatory free-text question is not";
    EXPECT_EQ(mandatory[0].quId, u"001");
    EXPECT_FALSE(tasks::surveyComplete(*tasks_, u"S1", {}));
    TaskSurveyAnswer a;
    a.catId = u"001";
    a.quId = u"001";
    // A "no" counts as an answer: the check asks whether there is one, not what it says.
    a.yesNo = u"-";
    EXPECT_TRUE(tasks::surveyComplete(*tasks_, u"S1", tasks::surveyAnswerMapOf({a})));
    EXPECT_TRUE(tasks::surveyComplete(*tasks_, std::nullopt, {}));
    EXPECT_TRUE(tasks::mandatoryQuestions(*tasks_, std::nullopt).empty());
    // The key keeps category and question apart.
    a.catId = u"0010";
    a.quId = u"01";
    // Written together, "0010" and "01" give 001001, the same as "001" and "001". A key made by
    // plain joining would take this record for the mandatory answer and call the survey complete.
    EXPECT_FALSE(tasks::surveyComplete(*tasks_, u"S1", tasks::surveyAnswerMapOf({a})));
}

}  // namespace
}  // namespace app::testing
