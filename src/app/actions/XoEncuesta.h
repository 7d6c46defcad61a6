// XoEncuesta: one survey of the CMKT package as a list of categories, each with its yes/no questions and a round
// on/off switch per question. Every question shown gets an answer record ("-" until switched on), which the owner
// reads when the survey is sent. Two owners: the activity, which presents it full screen with its own bar
// ("Ver Docum." on the left, "Finalizar" and "Cerrar" on the right) and hears back through XoEncuestaDelegate when
// it closes; and the questionnaire task, which embeds it without a bar or delegate calls.
//
// "Ver Docum." asks the system (ui::UrlOpener) to open the corporate document; the survey stays open and a later
// "Finalizar" still reports the survey as finished.
//
// Threads: main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/SurveyAnswers.h"
#include "app/actions/TaskServices.h"
#include "app/activity/ActivityClosingSurvey.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

namespace survey_texts {
inline constexpr char16_t kFinish[] = u"Finalizar";
inline constexpr char16_t kDocument[] = u"Ver Docum.";
inline constexpr char16_t kClose[] = u"Cerrar";
inline constexpr char16_t kOn[] = u"Si";
inline constexpr char16_t kOff[] = u"No";
inline constexpr char kDocumentUrl[] =
    "quillaris://v1/open?rep=Documentoscorporativos&obj=90139de3-4658-3210-2791-f271e670da86";
}  // namespace survey_texts

class XoEncuesta : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoEncuesta";
    static constexpr int kQuestionTableTag = 9000;
    static constexpr double kQuestionRowHeight = 50;

    // From an activity (the full-screen survey).
    XoEncuesta(SurveyStore& store, bool desdeActividad, std::optional<std::u16string> survey, std::u16string activityId,
               bool desdeBotonEncuesta);
    // Embedded in a task: the channel is kept, not used; the survey id is set before the view loads.
    XoEncuesta(SurveyStore& store, bool desdeActividad, std::u16string canal);

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return cuestionario_ ? cuestionario_->titulo : std::u16string(); }
    const ui::TableSource* tableSource() const override { return this; }
    static void registerClass();

    void setSurvey(std::optional<std::u16string> id) { survey_ = std::move(id); }
    void setDelegado(std::weak_ptr<XoEncuestaDelegate> d) { delegado_ = std::move(d); }
    void viewDidLoad() override;
    void viewWillDisappear() override;

    // Published state.
    const std::optional<SurveyHead>& cuestionario() const { return cuestionario_; }
    const std::vector<SurveyCategory>& categorias() const { return categorias_; }
    const std::vector<std::vector<SurveyQuestion>>& preguntas() const { return preguntas_; }
    const SurveyAnswerMap& respuestas() const { return respuestas_; }
    bool loaded() const { return loaded_; }
    bool desdeActividad() const { return desdeActividad_; }
    bool finalizar() const { return finalizar_; }
    bool salirSinRealizar() const { return salirSinRealizar_; }
    const std::u16string& canal() const { return canal_; }
    // The own bar (from an activity only).
    bool hasOwnBar() const { return desdeActividad_; }
    std::vector<std::u16string> leftButtonTitles() const;
    std::vector<std::u16string> rightButtonTitles() const;
    // The container of the category table and the table inside it.
    ui::Rect containerFrame() const;
    ui::Rect categoryTableFrame() const;
    // The category label's gradient ("alto" at the top, "bajo" at the bottom).
    static ui::Color colorAlto();
    static ui::Color colorBajo();
    // Whether the switch of the question is on.
    bool switchOn(std::size_t category, std::size_t row) const;

    // Intents.
    // The category's row came into view: its questions get their records.
    void categoryShown(std::size_t category);
    // A switch of a question changed.
    void cambioSeleccion(std::size_t category, std::size_t row, bool on);
    // The answers given in another view of the same sheet replace the screen's (in the back end's form).
    void takeAnswers(const SurveyAnswerMap& answers);
    void finalizarActividad();
    void backAction();
    void mostrarDocumentacion();

    // TableSource (the category table).
    int numberOfSections() const override { return static_cast<int>(categorias_.size()); }
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int) const override { return std::nullopt; }

  private:
    const SurveyQuestion* question(std::size_t category, std::size_t row) const;
    void close();

    SurveyStore& store_;
    bool desdeActividad_ = false;
    bool desdeBotonEncuesta_ = false;
    std::optional<std::u16string> survey_;
    std::u16string currentActivityID_;
    std::u16string canal_;
    std::optional<SurveyHead> cuestionario_;
    std::vector<SurveyCategory> categorias_;
    std::vector<std::vector<SurveyQuestion>> preguntas_;
    SurveyAnswerMap respuestas_;
    bool loaded_ = false;
    bool unread_ = false;  // the survey could not be read: shown empty, nothing sent
    bool finalizar_ = false;
    bool salirSinRealizar_ = false;
    std::weak_ptr<XoEncuestaDelegate> delegado_;
};

// The survey screen embedded in a questionnaire task's sheet (not opened from an activity): the survey given (none:
// an empty screen, nothing mandatory), loaded at once; the task reads the screen's answer dictionary.
std::shared_ptr<TaskSurveyView> embeddedTaskSurvey(SurveyStore& store, const std::optional<std::u16string>& surveyId,
                                                   const std::u16string& channel);

}  // namespace app
