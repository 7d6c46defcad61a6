// The task screens. XoTareaList is the front page's "Tareas" list: the open tasks ("E0001") in the finder's order,
// the count for the tab's badge, and a tap that opens the task detail as a form sheet (960 x 600). XoTareaDetail
// is that sheet: the header table (XoHTarea), the comment box, "Realizada" and, where the cancel rule allows,
// "Anular"; for a questionnaire task ("ZT03") "Realizar Evaluación", which puts the survey in place of the
// content, and "Enviar Evaluación", which checks the mandatory questions, closes the task and sends the answers.
// Its bar offers the task's point of sale or distributor and its activity.
//
// Threads: main thread. An edited comment is stored before the close is recorded and submitted, so that the
// submit takes it along.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/TaskNoticeList.h"
#include "app/actions/TaskNoticeRules.h"
#include "app/actions/TaskServices.h"
#include "app/actions/TaskTexts.h"
#include "app/actions/XoTCuestionario.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

// What the task list asks of the front page.
class XoTareaListDelegate {
  public:
    virtual ~XoTareaListDelegate() = default;
    virtual void dNavigateToBP(const std::optional<std::u16string>& number,
                               const std::optional<std::u16string>& role) = 0;
    virtual void dNavigateToACTVT(const std::optional<std::u16string>& activityId) = 0;
    virtual void updateForFinalTask() = 0;
    virtual void recibidoTask() = 0;
    virtual void updateOnMainThread() = 0;
};

// What the task detail tells its list.
class XoTareaDetailDelegate {
  public:
    virtual ~XoTareaDetailDelegate() = default;
    virtual void dNavigateToBP(const std::optional<std::u16string>& number,
                               const std::optional<std::u16string>& role) = 0;
    virtual void dNavigateToACTVT(const std::optional<std::u16string>& activityId) = 0;
    virtual void eliminarTarea(const TaskRow& task) = 0;
};

// The header table of a task: six rows under the task category's title.
class XoHTarea : public TaskNoticeHeader {
  public:
    static constexpr char16_t kClassName[] = u"XoHTarea";
    static constexpr ui::Rect kFrame{15, 60, 500, 600};

    XoHTarea(TaskRow task, std::shared_ptr<TaskNoticeData> data);

    std::u16string className() const override { return kClassName; }
    int numberOfRows(int) const override { return 6; }
    std::u16string label(int row) const override;
    // The value of a row (0 "Importancia" ... 5 "Estado").
    std::u16string value(int row) const override;

  private:
    std::u16string headerTitle() const override { return title_; }

    TaskRow task_;
    std::u16string title_;
    std::u16string gestor_;
};

class XoTareaDetail : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoTareaDetail";
    static constexpr char16_t kCommentField[] = u"comentario";
    static constexpr ui::Size kSheetSize{960, 600};
    static constexpr ui::Rect kBarFrame{5, 5, 950, 45};
    static constexpr ui::Rect kCommentFrame{520, 115, 400, 300};
    static constexpr ui::Rect kCommentTitleFrame{520, 60, 400, 50};
    static constexpr ui::Rect kSurveyFrame{5, 55, 950, 480};
    static constexpr int kTagDone = 1;
    static constexpr int kTagCancel = 2;

    struct Button {
        std::u16string title;
        ui::Rect frame;
        int tag = 0;
    };

    XoTareaDetail(const TaskRow& task, std::shared_ptr<TaskNoticeData> data = TaskNoticeData::current());
    ~XoTareaDetail() override;

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return task_.taskId; }
    std::u16string title() const override { return title_; }
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void viewDidLoad() override;
    void viewDidDisappear() override;

    static ui::Presentation presentation();
    void setDelegate(std::weak_ptr<XoTareaDetailDelegate> d) { delegate_ = std::move(d); }

    // What it shows.
    const TaskRow& task() const { return task_; }
    const std::shared_ptr<XoHTarea>& headerTable() const { return header_; }
    ui::TextFieldModel commentField() const;
    bool isModify() const { return isModify_; }
    // The bar's right items in order ("Ver PdV" or "Ver Distribuidor", "Ver Actividad").
    const std::vector<std::u16string>& toolbarItems() const { return toolbar_; }
    // The buttons at the foot of the sheet.
    const std::vector<Button>& buttons() const { return buttons_; }
    // The questionnaire once "Realizar Evaluación" was tapped: the survey found (none: no survey valid), its
    // effective channel, the embedded survey and which view of it is shown.
    bool questionnaireShown() const { return questionnaire_ != nullptr || pageForm_ != nullptr; }
    const std::optional<SurveyHeader>& evaluacion() const { return evaluacion_; }
    const std::u16string& canal() const { return canal_; }
    ui::ScreenPtr surveyScreen() const;
    bool pageFormShown() const { return showPages_; }
    const std::shared_ptr<XoTPreguntas>& pageForm() const { return pageForm_; }

    // Intents.
    void backAction();
    void navigateToPdv();
    void navigateToACTVT();
    void cambiarEstadoTarea(int tag);
    void finalizarCuestionario();
    // Switches the questionnaire between the survey screen and the page form (when both exist).
    void alternarVista();

  private:
    void makeToolbar();
    void makeButtons();
    void startQuestionnaire();
    void refreshTask();
    void crearComentario();
    // The comment when edited (the edit flag cleared).
    void storeEditedComment();
    bool closeTask(const std::u16string& status);
    SurveyAnswerMap currentAnswers();
    void showAlert(std::u16string title, std::u16string message);
    void dismissSelf();

    TaskRow task_;
    std::shared_ptr<TaskNoticeData> data_;
    std::shared_ptr<XoHTarea> header_;
    std::u16string comment_;
    bool isModify_ = false;
    std::u16string title_;
    std::vector<std::u16string> toolbar_;
    std::vector<Button> buttons_;
    std::optional<SurveyHeader> evaluacion_;
    std::u16string canal_;
    std::shared_ptr<TaskSurveyView> questionnaire_;
    std::shared_ptr<XoTPreguntas> pageForm_;
    bool showPages_ = false;
    std::weak_ptr<XoTareaDetailDelegate> delegate_;
    platform::ScopedObserver exitApp_;
};

class XoTareaList : public TaskNoticeList<XoTareaList, TaskRow, XoTareaDetail>, public XoTareaDetailDelegate {
  public:
    static constexpr char16_t kClassName[] = u"XoTareaList";
    static constexpr char16_t kTaskReceive[] = u"TASK_RECEIVE";
    static constexpr ui::Rect kPartnerFrame{420, 13, 240, 35};

    // One row as the list shows it.
    struct Row {
        std::u16string text;
        std::u16string detail;   // "Vencimiento: dd/MM/yyyy" or empty
        std::u16string partner;  // the partner's name, capitalised, or empty
        const std::u16string& rowNote() const { return partner; }
    };

    explicit XoTareaList(std::shared_ptr<TaskNoticeData> data = TaskNoticeData::current());
    ~XoTareaList() override;

    std::u16string className() const override { return kClassName; }
    void viewDidLoad() override;
    // Loaded without reading the tasks (the caller reads them off the main thread: refrescarEnSegundoPlano).
    void viewDidLoadWithoutReading();

    void setDelegate(XoTareaListDelegate* d) { delegate_ = d; }
    int contadorElementos() const { return static_cast<int>(items_.size()); }
    // Reads the tasks again at once; a read that fails (the package not open yet) keeps what is shown.
    void refrescarDatos();
    // The same read on a background thread, the rows installed on the main thread and `read` told there (not
    // when they still cannot be read).
    void refrescarEnSegundoPlano(std::function<void()> read);
    // "TASK_RECEIVE": the tasks read again, the front page told.
    void updateView();
    const std::vector<TaskRow>& tareas() const { return items_; }
    Row row(const TaskRow& t) const;

    // XoTareaDetailDelegate.
    void dNavigateToBP(const std::optional<std::u16string>& number, const std::optional<std::u16string>& role) override;
    void dNavigateToACTVT(const std::optional<std::u16string>& activityId) override;
    void eliminarTarea(const TaskRow& task) override;

    // What the shared list asks: the open tasks, in the finder's order, and its texts.
    static std::vector<TaskRow> readItems(TaskNoticeData& data);
    static constexpr TaskNoticeListTexts kTexts{u"No se pueden leer las tareas: %@", u"las tareas", "task-list",
                                                task_texts::kNoExistenTareas, task_texts::kTareas};

  private:
    void addObservers();

    XoTareaListDelegate* delegate_ = nullptr;
    platform::ScopedObserver receive_;
};

}  // namespace app
