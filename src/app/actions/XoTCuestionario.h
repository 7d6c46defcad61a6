// The two questionnaire screens of a task. XoTCuestionario lists every question of the survey by category, each
// row with the answer given so far; a tap opens the answer picker XoTCRespuestas in a popover ("Si", "No",
// "No Aplica" for a yes/no question, a text box for a free-text one). XoTPreguntas is the page form of the same
// questionnaire: a column of category buttons and the selected category's questions, each a section of answer
// rows (a text box for a free-text question). Both keep survey-response records in memory; the task detail packs
// and sends them with the survey screens' routine (packSurveyResponse).
//
// Nothing in the menus opens them: the task detail offers the page form as the alternative view of its embedded
// survey, and embeds it when no survey screen is installed (TaskServices).
//
// Threads: main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/TaskNoticeRules.h"
#include "app/actions/TaskServices.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

// What the picker tells the questionnaire.
class XoTCRespuestasProtocol {
  public:
    virtual ~XoTCRespuestasProtocol() = default;
    virtual void selectedObject(const std::u16string& value) = 0;
};

class XoTCRespuestas : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoTCRespuestas";
    static constexpr char16_t kTextField[] = u"respuesta";
    static constexpr double kWidth = 360;
    static constexpr double kChoiceHeight = 50;
    static constexpr double kTextHeight = 200;
    // What the answer's RESP_TEXTO holds: the box stops there and shows what is left.
    static constexpr int kMaxLength = 250;

    // `tipo` "2" a choice list, "1" free text; `datos` the choices, or the current text as the only element.
    XoTCRespuestas(std::u16string tipo, std::vector<std::u16string> datos);

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void viewDidLoad() override;
    void viewWillDisappear() override;

    void setDelegate(XoTCRespuestasProtocol* d) { delegate_ = d; }
    const std::u16string& tipo() const { return tipo_; }
    const std::vector<std::u16string>& datos() const { return datos_; }
    const std::u16string& comentario() const { return comentario_; }
    // The popover's size: 360 x (50 per choice + 50), or 360 x 250 for text.
    ui::Size contentSize() const;

  private:
    std::u16string tipo_;
    std::vector<std::u16string> datos_;
    std::u16string comentario_;
    XoTCRespuestasProtocol* delegate_ = nullptr;
};

class XoTCuestionario : public ui::Screen, public ui::TableSource, public XoTCRespuestasProtocol {
  public:
    static constexpr char16_t kClassName[] = u"XoTCuestionario";
    static constexpr double kRowHeight = 70;
    static constexpr double kHeaderHeight = 50;

    // The survey of `surveyId`, or the package's first survey when none is given.
    explicit XoTCuestionario(TaskRow task, std::optional<std::u16string> surveyId = std::nullopt,
                             std::shared_ptr<TaskNoticeData> data = TaskNoticeData::current());

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfSections() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    void tapRow(ui::IndexPath path) override { showPopOverForIndexPath(path); }

    void showPopOverForIndexPath(ui::IndexPath path);
    void selectedObject(const std::u16string& value) override;

    const tasks::SurveyLayout& layout() const { return layout_; }
    const tasks::SurveyAnswers& respuestas() const { return respuestas_; }
    const std::shared_ptr<XoTCRespuestas>& picker() const { return picker_; }
    // The answers in the dictionary's order.
    std::vector<TaskSurveyAnswer> answers() const;

  private:
    void closePicker();
    const TaskSurveyQuestion* questionAt(ui::IndexPath path) const;

    TaskRow task_;
    std::shared_ptr<TaskNoticeData> data_;
    tasks::SurveyLayout layout_;
    std::optional<TaskSurveyQuestion> pregunta_;
    tasks::SurveyAnswers respuestas_;
    std::shared_ptr<XoTCRespuestas> picker_;
};

class XoTPreguntas : public ui::Screen, public ui::TableSource, public TaskSurveyView {
  public:
    static constexpr char16_t kClassName[] = u"XoTPreguntas";
    static constexpr int kTextTagBase = 9000;
    static constexpr double kChoiceRowHeight = 40;
    static constexpr double kTextRowHeight = 100;
    static constexpr double kHeaderHeight = 50;

    // The survey of `surveyId`; `firstSurvey`: the package's first survey when none is given.
    XoTPreguntas(TaskRow task, std::optional<std::u16string> surveyId, bool firstSurvey = true,
                 std::shared_ptr<TaskNoticeData> data = TaskNoticeData::current());

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfSections() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    bool isEditing() const override { return true; }
    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void textSubmitted(std::u16string_view field) override;

    // The category column: DES_CATEGORIA of each category, and the selected one.
    std::vector<std::u16string> categoryTitles() const;
    int catSeleccionada() const { return catSeleccionada_; }
    void cambioCategoria(int index);
    // The answers of the selected category's question `index`.
    std::vector<std::u16string> calcularNumeroRespuestas(int index) const;
    // The record chosen for the question of the section, or none.
    std::optional<TaskSurveyAnswer> existeRespuesta(ui::IndexPath path) const;
    // A free-text box left: its typed text becomes the question's record (an empty text removes it).
    void endEditing(int section);
    const std::vector<TaskSurveyAnswer>& listadoRespuestas() const { return listado_; }
    const tasks::SurveyLayout& layout() const { return layout_; }

    // TaskSurveyView: the answers chosen, one per question (the last choice).
    ui::ScreenPtr surveyScreen() override { return shared_from_this(); }
    SurveyAnswerMap surveyAnswers() override;
    void takeSurveyAnswers(const SurveyAnswerMap& answers) override;

  private:
    const std::vector<TaskSurveyQuestion>& selectedQuestions() const;
    void record(const TaskSurveyQuestion& q, const std::u16string& value);
    void commitDrafts();

    TaskRow task_;
    std::shared_ptr<TaskNoticeData> data_;
    tasks::SurveyLayout layout_;
    int catSeleccionada_ = 0;
    std::vector<TaskSurveyAnswer> listado_;
    std::map<tasks::SurveyAnswerKey, std::u16string> drafts_;  // typed, not yet left
};

}  // namespace app
