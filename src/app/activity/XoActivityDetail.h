// XoActivityDetail: the detail of one activity in the detail pane, beside its root menu (XoActivityRoot) in the
// menu pane. Sections: "Información Actividad" (the header rows), "Objetivo" and "Resultado" (the rows shown and a
// comment row each) and, except for the online visits, "Próxima Visita" (the next-visit date and its comment). The
// three comments are edited in place and stored (ActivityComments) when the detail is left through its menu and
// when the application goes to the background. The partner, the last evaluation and the online detail are opened
// from here; the back end's pages come from the configured back end (backendBaseUrl).
//
// Threads: main thread only; the comments are stored on background threads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityClosing.h"
#include "app/activity/ActivityClosingSurvey.h"
#include "app/activity/ActivityDetailStore.h"
#include "app/activity/XoActivityForm.h"
#include "app/shell/Selectors.h"
#include "platform/core/Date.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"
#include "platform/ui/TextField.h"

namespace app {

namespace detail_texts {
inline constexpr char16_t kInfo[] = u"Información Actividad";
inline constexpr char16_t kObjective[] = u"Objetivo";
inline constexpr char16_t kResult[] = u"Resultado";
inline constexpr char16_t kNextVisit[] = u"Próxima Visita";
inline constexpr char16_t kType[] = u"Tipo de Actividad";
inline constexpr char16_t kAccount[] = u"Cuenta";
inline constexpr char16_t kDescription[] = u"Descripción";
inline constexpr char16_t kAddress[] = u"Dirección";
inline constexpr char16_t kPostalCode[] = u"Codigo Postal";
inline constexpr char16_t kName[] = u"Nombre PdV";
inline constexpr char16_t kStatus[] = u"Estado";
inline constexpr char16_t kDate[] = u"Fecha y Hora";
inline constexpr char16_t kMainManager[] = u"Gestor Principal";
inline constexpr char16_t kSecondManager[] = u"Gestor Secundario";
inline constexpr char16_t kObjectiveComment[] = u"Comentario Objetivo";
inline constexpr char16_t kResultComment[] = u"Comentario Resultado";
inline constexpr char16_t kNextComment[] = u"Comentario Próxima visita";
inline constexpr char16_t kNextDate[] = u"Fecha próxima visita";
inline constexpr char16_t kSelectObjectives[] = u"Seleccionar Objetivos";
inline constexpr char16_t kSelectResults[] = u"Seleccionar Resultados";
inline constexpr char16_t kActions[] = u"Acciones";
inline constexpr char16_t kLastEvaluation[] = u"Última evaluación";
inline constexpr char16_t kFinish[] = u"Finalizar";
inline constexpr char16_t kEvaluate[] = u"Evaluar";
inline constexpr char16_t kNotice[] = u"Aviso";
inline constexpr char16_t kNotOnTablet[] = u"Los datos de la actividad no estan disponibles en su tablet";
inline constexpr char16_t kDownloadPdv[] = u"Debe descargar el detalle del PdV";
inline constexpr char16_t kDefaultTitle[] = u"Detalle de actividad";
inline constexpr char16_t kCommentNotSaved[] =
    u"No se ha podido guardar el comentario; el texto escrito se conserva para volver a guardarlo.";
inline constexpr char16_t kVisitTemplate[] =
    u"Cliente Visitados: \n Clientes Propios: \n Clientes Competencia: \n Evaluación Preventa: \n Conclusiones "
    u"mercado:";
}  // namespace detail_texts

// The comment fields' ids (the text views' tags).
namespace detail_field_ids {
inline constexpr char16_t kObjectiveComment[] = u"510";
inline constexpr char16_t kResultComment[] = u"520";
inline constexpr char16_t kNextComment[] = u"530";
}  // namespace detail_field_ids

inline constexpr char16_t kDetailCoveredNotification[] = u"NotificationDetailFromVerUltimaActividad";

// Which activity to show.
struct DetailRequest {
    std::u16string id;
    bool closed = false;
    std::optional<int64_t> surrogateKey;
    int type = 1;  // 1: may change it (when the rules allow), 0: read only
};

class XoActivityDetail : public ui::Screen,
                         public ui::TableSource,
                         public XoActivityFormDelegate,
                         public XoPickerViewDelegate,
                         public XoEncuestaDelegate {
  public:
    static constexpr char16_t kClassName[] = u"XoActivityDetail";
    static constexpr double kRowHeight = 40;
    static constexpr double kCommentHeight = 250;
    static constexpr double kHeaderHeight = 50;
    static constexpr double kPaneWidth = 703;
    static constexpr ui::Size kPickerSize{320, 250};
    static constexpr int kWebActions = 4;
    static constexpr int kWebLastEvaluation = 5;

    // How the detail opens a partner (the menu's selectedNavigateToPDV).
    using PartnerOpener = std::function<void(const std::u16string& bpNumber, const std::u16string& bpRol,
                                             const std::u16string& activityId)>;

    XoActivityDetail(DetailRequest request, ActivityDetailStore& store);
    ~XoActivityDetail() override;
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return request_.id; }
    std::u16string title() const override;
    const ui::TableSource* tableSource() const override { return this; }
    static void registerClass();

    void viewDidLoad() override;
    void viewWillDisappear() override;
    // Off the detail pane (its back button, or a pop by anyone): the hook is told, so that the menu beside it goes.
    void viewDidDisappear() override;
    void setOnLeftPane(std::function<void()> hook) { onLeftPane_ = std::move(hook); }

    const std::optional<DetailActivity>& act() const { return act_; }
    int type() const { return type_; }
    void setFromHistory(bool b) { fromHistory_ = b; }
    void setPartnerOpener(PartnerOpener o) { openPartner_ = std::move(o); }

    // Published state.
    std::vector<std::u16string> headerLabels() const;
    std::u16string headerDetail(std::size_t row) const;
    const std::vector<DetailObjective>& objetivos() const { return objetivos_; }
    const std::vector<DetailResult>& resultados() const { return resultados_; }
    std::u16string sectionTitle(int section) const;
    // The header buttons: "Seleccionar Objetivos" on section 1, "Seleccionar Resultados" and "Acciones" on
    // section 2.
    bool showsObjectivesButton() const;
    bool showsResultsButton() const;
    // "Acciones" on section 2 (the back end's actions page), while the activity may change and one of its
    // results shown is a commercial action's ("0070", "0080" or "0090" of the group "ZR400020").
    bool showsActionsButton() const;
    std::optional<std::u16string> leftButtonTitle() const;
    std::vector<std::u16string> rightButtonTitles() const;
    // The bar buttons of those titles: "Última evaluación", "Finalizar" and "Evaluar".
    ui::NavigationItem navigationItem() const override;
    const std::u16string& commentObjec() const { return commentObjec_; }
    const std::u16string& commentResult() const { return commentResult_; }
    const std::u16string& commentNext() const { return commentNext_; }
    std::u16string nextVisitText() const;
    bool showingForm() const { return showingForm_; }
    bool pickerShown() const { return pickerShown_; }
    // The next visit's picker (date and time) while its popover was last opened.
    const std::shared_ptr<XoPickerViewController>& picker() const { return picker_; }
    // Rows of the activity's root menu.
    int cuantasFilas() const;
    // The activity's point of sale is being de-duplicated.
    bool partnerBeingDeduplicated() const;

    // Intents.
    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void changeDate(platform::Date date) override;
    // Stores the edited comments one after another on a background thread; `done` (optional) runs on the main
    // queue after the last one. A comment not stored is kept, marked as edited, by this detail and by the next
    // detail of the activity, and an alert says so.
    void chequearComentarios(std::function<void()> done = {});
    // Opens the partner; false (with the download alert) when it is not on the device.
    bool navigateToPDV();
    void mostrarUltimaEvaluacion();
    void mostrarAcciones();
    void mostrarDetalleOnline();
    // "Seleccionar Objetivos" and "Seleccionar Resultados": the form over the type's customizing.
    std::shared_ptr<XoActivityForm> actionInsertObj();
    std::shared_ptr<XoActivityForm> actionInsertResu();
    // The actions and activations the results form offers (the package's unless set).
    void setActionPickerStore(ActionPickerStore& store) { pickerStore_ = &store; }
    // The form writes behind the progress overlay ("Espere un momento", "Insertando información en la base de
    // datos"), which goes once it has written: the lists are read again then.
    void formWriting() override;
    void updateView() override;
    bool writingShown() const { return writingShown_; }

    // Closing and the survey (ActivityClosing, ActivityClosingSurvey). The stores are the packages' unless set.
    void setClosingStores(ActivityClosingStore& closing, SurveyRuleStore& rules);
    ClosingScreenState closingState() const;
    // "Finalizar": the checks, the survey when one is due, then the closing. From the root menu
    // `finalizarYCerrar` carries the closing out (and takes the menu down); from the detail's own button the
    // closing runs here.
    void finalizar(std::function<void()> finalizarYCerrar = {});
    // The closing proper; false when the guarded close refused.
    bool preFinalizeActivityInBackGround();
    // "Evaluar".
    void realizarEncuesta();
    void enviarEncuesta() override;
    void enviarEncuestaSinFinalizarActividad() override;
    // "Evaluar" shows while a survey applies to the visit, it may be changed and its survey is not done.
    bool showsSurveyButton() const;
    // A page covering the detail has closed.
    void formClosed() { showingForm_ = false; }

    // TableSource.
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

  private:
    std::shared_ptr<XoActivityForm> openForm(bool objectives);
    bool editable() const;
    bool isCommentRow(ui::IndexPath path) const;
    ui::Rect nextVisitRowFrame() const;
    void buildLists();
    // The comment text and its edited flag of a comment type (nullptrs for another type).
    std::pair<std::u16string*, bool*> commentOf(std::u16string_view type);
    // On the main queue after a store: the texts not stored marked as edited again, unless typed over since.
    void keepUnsaved(const std::vector<std::pair<std::u16string, std::u16string>>& failed);
    void presentPage(std::shared_ptr<ui::Screen> page);
    void lookUpSurvey();
    ActivityClosing& closing();
    void mostrarEvaluacion(std::function<void()> controlNavegacion, const std::u16string& survey, bool desdeBoton);
    std::u16string descriptionOf(const std::vector<DetailCustomizing>& custo, const std::u16string& code,
                                 const std::u16string& group) const;

    DetailRequest request_;
    ActivityDetailStore& store_;
    std::optional<DetailActivity> act_;
    int type_ = 0;
    std::vector<DetailCustomizing> custObj_, custRes_;
    std::vector<DetailObjective> objetivos_;
    std::vector<DetailResult> resultados_;
    std::optional<std::u16string> typeText_;
    std::optional<std::u16string> partnerName_;
    std::u16string commentObjec_, commentResult_, commentNext_;
    bool objModify_ = false, resuModify_ = false, nextModify_ = false;
    std::optional<platform::Date> nextVisitDate_;
    bool pickerShown_ = false;
    std::shared_ptr<XoPickerViewController> picker_;
    bool writingShown_ = false;
    bool showingForm_ = false;
    bool fromHistory_ = false;
    std::weak_ptr<XoActivityDetail> self_;  // what the bar buttons act on, once loaded
    bool covered_ = false;  // fromVerUltimaEvaluacion
    std::function<void()> onLeftPane_;
    PartnerOpener openPartner_;
    platform::ScopedObserver exitApp_;
    ActivityClosingStore* closingStore_ = nullptr;
    SurveyRuleStore* surveyRules_ = nullptr;
    ActionPickerStore* pickerStore_ = nullptr;
    std::unique_ptr<ActivityClosing> closing_;
    std::function<void()> controlNavegacion_;  // the root menu's finalizarYCerrar, or empty
    bool finishing_ = false;                   // the closing or its survey has started
    std::optional<std::u16string> survey_;     // the survey that applies, looked up when the activity loads
};

}  // namespace app
