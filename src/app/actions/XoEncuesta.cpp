/*
 * Shows a survey as one table cell per category and keeps the yes/no answers until they are sent.
 * viewDidLoad fills categorias_ and preguntas_, which share an index, while respuestas_ holds the
 * answers by category and question id. finalizarActividad and backAction each set a flag and
 * dismiss the screen, and viewWillDisappear reads the flags to decide what the delegate is asked
 * to send. embeddedTaskSurvey wraps the same screen so that answers pass in and out as a map.
 */
#include "app/actions/XoEncuesta.h"

#include <utility>

#include "app/activity/ActivityClosing.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/UrlOpener.h"

namespace app {

XoEncuesta::XoEncuesta(SurveyStore& store, bool desdeActividad, std::optional<std::u16string> survey,
                       std::u16string activityId, bool desdeBotonEncuesta)
    : store_(store),
      desdeActividad_(desdeActividad),
      desdeBotonEncuesta_(desdeBotonEncuesta),
      survey_(std::move(survey)),
      currentActivityID_(std::move(activityId)) {}

// Takes no survey, so setSurvey has to come before viewDidLoad for one to be read.
XoEncuesta::XoEncuesta(SurveyStore& store, bool desdeActividad, std::u16string canal)
    : store_(store), desdeActividad_(desdeActividad), canal_(std::move(canal)) {
    MBO_LOG(5, u"XoEncuesta sin identificador de actividad (canal %@)", canal_);
}

void XoEncuesta::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

void XoEncuesta::viewDidLoad() {
    cuestionario_.reset();
    categorias_.clear();
    preguntas_.clear();
    loaded_ = true;
    // A survey that cannot be read opens empty (nothing to answer), and the rep is told.
    const bool read = readOrSay(u"la encuesta " + survey_.value_or(u""), [this] {
        if (survey_)
            cuestionario_ = store_.head(*survey_);
        if (!cuestionario_)
            return;
        categorias_ = store_.categories(cuestionario_->idSurvey);
        for (const auto& c : categorias_) {
            // Other question types are dropped, so row numbers count yes/no questions only. The
            // list is added even when empty, to keep preguntas_ in step with categorias_.
            std::vector<SurveyQuestion> yesNo;
            for (auto& q : store_.questions(cuestionario_->idSurvey, c.idCat))
                if (q.tipo == survey_values::kYesNoType)
                    yesNo.push_back(std::move(q));
            preguntas_.push_back(std::move(yesNo));
        }
    });
    unread_ = !read;
    // A failure halfway can leave more categories than question lists, so everything is emptied. A
    // survey that is merely not found leaves unread_ false.
    if (unread_) {
        cuestionario_.reset();
        categorias_.clear();
        preguntas_.clear();
    }
    notifyChanged();
}

void XoEncuesta::viewWillDisappear() {
    if (unread_)
        return;  // nothing was read, so nothing answered is sent
    // Holds for one leaving only, so a later finish on the same screen is still reported.
    if (salirSinRealizar_) {
        salirSinRealizar_ = false;
        return;
    }
    const auto d = delegado_.lock();
    if (!d)
        return;
    // From the survey button the answers go out without finalizar_; within an activity they need
    // finalizarActividad to have set it.
    if (desdeBotonEncuesta_)
        d->enviarEncuestaSinFinalizarActividad();
    else if (desdeActividad_ && finalizar_)
        d->enviarEncuesta();
}

std::vector<std::u16string> XoEncuesta::leftButtonTitles() const {
    if (!desdeActividad_)
        return {};
    return {survey_texts::kDocument};
}

std::vector<std::u16string> XoEncuesta::rightButtonTitles() const {
    if (!desdeActividad_)
        return {};
    return {survey_texts::kFinish, survey_texts::kClose};
}

ui::Rect XoEncuesta::containerFrame() const {
    return desdeActividad_ ? ui::Rect{90, 30, 740, 600} : ui::Rect{90, 18, 740, 450};
}

ui::Rect XoEncuesta::categoryTableFrame() const {
    const ui::Rect c = containerFrame();
    return desdeActividad_ ? ui::Rect{10, 40, c.width() - 5, 550} : ui::Rect{10, 20, c.width() - 5, 450};
}

ui::Color XoEncuesta::colorAlto() {
    return ui::Color::rgb(98, 125, 77);
}

ui::Color XoEncuesta::colorBajo() {
    return ui::Color::rgb(31, 59, 8);
}

// Returns null when out of range. The pointer goes into preguntas_, so it must not be kept across
// viewDidLoad, which rebuilds the lists.
const SurveyQuestion* XoEncuesta::question(std::size_t category, std::size_t row) const {
    if (category >= preguntas_.size() || row >= preguntas_[category].size())
        return nullptr;
    return &preguntas_[category][row];
}

bool XoEncuesta::switchOn(std::size_t category, std::size_t row) const {
    const auto* q = question(category, row);
    if (!q)
        return false;
    const auto it = respuestas_.find(surveyAnswerKey(q->idCat, q->idQu));
    return it != respuestas_.end() && q->tipo == survey_values::kYesNoType &&
           it->second.respSiNo == survey_values::kYes;
}

// Gives each question a record, so a yes/no question the rep never touches holds No. Existing
// records are skipped, as showing a category again would otherwise reset its answers.
void XoEncuesta::categoryShown(std::size_t category) {
    if (category >= preguntas_.size())
        return;
    for (const auto& q : preguntas_[category]) {
        const auto key = surveyAnswerKey(q.idCat, q.idQu);
        if (respuestas_.contains(key))
            continue;
        SurveyAnswer a{q.idSurvey, q.idCat, q.idQu, std::nullopt, std::nullopt, std::nullopt};
        if (q.tipo == survey_values::kYesNoType)
            a.respSiNo = std::u16string(survey_values::kNo);
        respuestas_[key] = std::move(a);
    }
}

void XoEncuesta::cambioSeleccion(std::size_t category, std::size_t row, bool on) {
    const auto* q = question(category, row);
    if (!q)
        return;
    // The lookup creates the record if the category was not shown yet, which is why the ids are
    // filled in here too.
    auto& a = respuestas_[surveyAnswerKey(q->idCat, q->idQu)];
    a.idSurvey = q->idSurvey;
    a.idCat = q->idCat;
    a.idQu = q->idQu;
    a.respSiNo = std::u16string(on ? survey_values::kYes : survey_values::kNo);
    notifyChanged();
}

// Replaces all current answers. Given "Si" for one question and nothing for the next, the first is
// on and the second becomes No through categoryShown.
void XoEncuesta::takeAnswers(const SurveyAnswerMap& answers) {
    respuestas_.clear();
    // auto copies each pair, so the translation leaves the caller's map unchanged.
    for (auto [key, answer] : answers) {
        translateSurveyAnswer(answer);  // "Si" and "No" of the page form
        respuestas_.emplace(key, std::move(answer));
    }
    // The categories in view get their records again, as when they came into view.
    for (std::size_t c = 0; c < preguntas_.size(); ++c)
        categoryShown(c);
    notifyChanged();
}

// Flags read by viewWillDisappear must be set before this call. Without a navigator nothing
// happens.
void XoEncuesta::close() {
    auto* nav = navigator();
    if (!nav)
        nav = AppContext::current().navigator;
    if (nav)
        nav->dismiss(shared_from_this());
}

// Neither a missing activity id nor a failed save stops the survey from finishing; both are only
// logged.
void XoEncuesta::finalizarActividad() {
    if (currentActivityID_.empty()) {
        MBO_LOG(2, u"ERROR: Activity ID is nil, can't save to preferences");
    } else {
        auto& defaults = AppContext::current().userDefaults();
        defaults.setBool(true, surveyDoneKey(currentActivityID_));
        if (defaults.synchronize())
            MBO_LOG(2, u"Error guardando estado de la encuesta en preferencias");
        else
            MBO_LOG(4, u"Encuesta realizada para la actividad %@. Guardado en preferencias", currentActivityID_);
    }
    finalizar_ = true;
    close();
}

void XoEncuesta::backAction() {
    salirSinRealizar_ = true;
    close();
}

void XoEncuesta::mostrarDocumentacion() {
    // Opening the document leaves the survey open and unfinished; it is no leaving of the survey, so a later
    // "Finalizar" still reports it.
    if (auto* urls = AppContext::current().urls)
        urls->openUrl(survey_texts::kDocumentUrl);
}

// One cell covers a whole category. rowHeight returns a value for every path, so it can be
// dereferenced unchecked.
ui::CellModel XoEncuesta::cell(ui::IndexPath path) const {
    ui::CellModel c;
    const auto section = static_cast<std::size_t>(path.section);
    if (section < categorias_.size())
        c.texts = {categorias_[section].desCategoria};
    c.selectable = false;
    c.height = *rowHeight(path);
    return c;
}

// The 20 is added once per category: three questions give 3 * kQuestionRowHeight + 20, none gives
// 20.
std::optional<double> XoEncuesta::rowHeight(ui::IndexPath path) const {
    const auto section = static_cast<std::size_t>(path.section);
    const std::size_t n = section < preguntas_.size() ? preguntas_[section].size() : 0;
    return kQuestionRowHeight * static_cast<double>(n) + 20;
}

namespace {

class EmbeddedTaskSurvey final : public TaskSurveyView {
  public:
    explicit EmbeddedTaskSurvey(std::shared_ptr<XoEncuesta> screen) : screen_(std::move(screen)) {}
    ui::ScreenPtr surveyScreen() override { return screen_; }
    // Returns a copy, so later switch changes do not alter a map already handed out.
    SurveyAnswerMap surveyAnswers() override { return screen_->respuestas(); }
    void takeSurveyAnswers(const SurveyAnswerMap& answers) override { screen_->takeAnswers(answers); }

  private:
    std::shared_ptr<XoEncuesta> screen_;
};

}  // namespace

std::shared_ptr<TaskSurveyView> embeddedTaskSurvey(SurveyStore& store, const std::optional<std::u16string>& surveyId,
                                                   const std::u16string& channel) {
    auto screen = std::make_shared<XoEncuesta>(store, false, channel);
    screen->setSurvey(surveyId);
    // Loaded here, after setSurvey, so the questions are known when takeSurveyAnswers fills in
    // records for missing answers.
    screen->viewDidLoad();
    return std::make_shared<EmbeddedTaskSurvey>(std::move(screen));
}

}  // namespace app
