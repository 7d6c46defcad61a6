// XoCreacionActividad: the activity creation wizard, the content of a popover 320 points wide whose height follows
// its steps (the popover is resized in place, never closed and reopened). Free mode (the agenda): the type, then
// for a type that needs one the point of sale or distributor from a searchable list, then the fields. Partner
// mode (a point of sale's or distributor's activity tab, an alert): the partner is fixed and the type follows from
// it. "Crear Actividad" checks completeness, the weekend and an open not-planned activity of the partner, then
// records the activity on a background thread (ActivityCreation) and closes the popover; the opener hears of it
// through XoCreacionActividadDelegado once the rows are recorded.
//
// The candidates are read and searched off the main thread; each change of the text takes a new generation and a
// result of an older generation is dropped, so a late result never replaces a newer one.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityCreation.h"
#include "app/activity/CreationRules.h"
#include "app/activity/XoObjectiveSelector.h"
#include "platform/core/Date.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"
#include "platform/ui/TextField.h"

namespace app {

namespace creation_texts {
inline constexpr char16_t kTypeHeader[] = u"Tipo de Actividad";
inline constexpr char16_t kTypeRow[] = u"Tipo Actividad";
inline constexpr char16_t kPointOfSale[] = u"Punto de Venta";
inline constexpr char16_t kDistributor[] = u"Distribuidor";
inline constexpr char16_t kCreate[] = u"Crear Actividad";
inline constexpr char16_t kError[] = u"Error";
inline constexpr char16_t kMessage[] = u"Mensaje";
inline constexpr char16_t kAccept[] = u"Aceptar";
inline constexpr char16_t kOk[] = u"OK";
inline constexpr char16_t kNoFront[] =
    u"No está informado el frente, no se puede establecer los tipos de actividad para la creación. Agende la "
    u"actividad desde la Agenda.";
inline constexpr char16_t kDeduplicating[] =
    u"El PdV seleccionado está en proceso de deduplicación, no es posible crear una actividad";
inline constexpr char16_t kIncomplete[] = u"Debe informar todos los campos obligatorios";
inline constexpr char16_t kWeekend[] =
    u"No está permitida la creación de actividades para los días Sabado y Domingo";
inline constexpr char16_t kPendingExists[] =
    u"Ya existe una actividad en estado pendiente para %@. ¿Está seguro de crear esta nueva actividad?";
inline constexpr char16_t kCancel[] = u"Cancelar";
inline constexpr char16_t kCreateAnyway[] = u"Crear";
inline constexpr char16_t kCancelledLog[] = u"El usuario ha cancelado la creación";
}  // namespace creation_texts

// Text field ids of the wizard.
namespace creation_field_ids {
inline constexpr char16_t kSearch[] = u"buscar";
inline constexpr char16_t kDescription[] = u"descripcion";
inline constexpr char16_t kAddress[] = u"direccion";
inline constexpr char16_t kPostalCode[] = u"codigoPostal";
inline constexpr char16_t kName[] = u"razonSocial";
}  // namespace creation_field_ids

class XoCreacionActividadDelegado {
  public:
    virtual ~XoCreacionActividadDelegado() = default;
    // Once after each creation, on the main thread.
    virtual void refrescoDatosActividad() = 0;
};

// Besides its own getters, the wizard publishes its tables as one table source for the generic table view:
// section 0 the types, 1 the partners (with the search field while listed), 2 the fields (the text rows with
// their fields), 3 the "Crear Actividad" button.
class XoCreacionActividad : public ui::Screen, public ui::TableSource, public XoSeleccionObjetivo {
  public:
    static constexpr char16_t kClassName[] = u"XoCreacionActividad";
    static constexpr double kWidth = 320;
    static constexpr double kListHeight = 650;       // the popover while the candidates are listed
    static constexpr double kPickerGrowth = 220;     // what the date picker adds
    static constexpr double kPickerMinuteStep = 5;
    static constexpr double kRowHeight = 40;

    struct Row {
        std::u16string label;
        std::u16string detail;
        bool disclosure = false;
    };

    // Free mode.
    XoCreacionActividad(BuildVariant variant, CreationCatalog& catalog);
    // Partner mode: `rol` "P" a point of sale (PDV_KEY), "D" a distributor (RESLLER_NUM).
    XoCreacionActividad(BuildVariant variant, CreationCatalog& catalog, std::u16string key, std::u16string rol);
    ~XoCreacionActividad() override;

    std::u16string className() const override { return kClassName; }
    void setDelegado(XoCreacionActividadDelegado* d) { delegado_ = d; }
    // Runs with each creation's values, after the delegate (the opener that has no delegate object).
    void setOnCreated(std::function<void(const CreatedActivity&)> f) { onCreated_ = std::move(f); }
    // What records a creation and then calls its continuation on the main thread (the package's background
    // recording unless replaced; tests give their own).
    using Recorder = std::function<void(CreationRequest, std::function<void(const CreatedActivity&)>)>;
    void setRecorder(Recorder r) { recorder_ = std::move(r); }

    void viewDidLoad() override;
    void viewWillAppear() override;
    const ui::TableSource* tableSource() const override { return this; }
    void tapRow(ui::IndexPath path) override;

    // TableSource.
    int numberOfSections() const override { return 4; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;
    std::optional<ui::TextFieldModel> searchField() const override;

    // State.
    bool esDetalle() const { return esDetalle_; }
    const std::vector<CreationType>& tiposActividad() const { return tipos_; }
    const CreationType* tipoSeleccionado() const;
    PartnerKind pInterlocutor() const { return kind_; }
    const std::optional<CreationPartner>& cabeceraPdV() const { return pdv_; }
    const std::optional<CreationPartner>& cabeceraDist() const { return dist_; }
    const std::vector<CreationPartner>& candidatos() const { return *shown_; }
    const std::vector<std::u16string>& camposOtrosDatos() const { return campos_; }
    const std::optional<platform::Date>& planificacion() const { return planificacion_; }
    const std::u16string& vDescripcion() const { return vDescripcion_; }
    const std::u16string& vDireccion() const { return vDireccion_; }
    const std::u16string& vCodigoPostal() const { return vCodigoPostal_; }
    const std::optional<std::u16string>& vRazonSocial() const { return vRazonSocial_; }
    const std::optional<std::vector<CreationObjective>>& listadoObjetivos() const { return objetivos_; }
    bool mostrandoTomaFechas() const { return mostrandoTomaFechas_; }
    // The picker's earliest time: the moment it was created.
    const std::optional<platform::Date>& pickerMinimum() const { return pickerMinimum_; }

    // Layout.
    double altoVista() const { return altoVista_; }
    // The popover's height now (650 while the candidates are listed, else altoVista).
    double popoverHeight() const { return popoverHeight_; }
    bool typeTableShown() const { return built_; }
    bool partnerTableShown() const { return partnerShown_; }
    bool partnerListOpen() const { return partnerShown_ && !partnerChosen(); }
    ui::Rect partnerTableFrame() const;
    std::u16string partnerHeaderTitle() const;
    bool fieldTableShown() const { return !campos_.empty(); }
    ui::Rect fieldTableFrame() const;
    bool hasButton() const { return built_; }
    ui::Rect buttonFrame() const { return {5, buttonY_, 310, 40}; }
    bool buttonEnabled() const { return buttonEnabled_; }

    // The rows of the three tables.
    std::vector<Row> typeRows() const;
    std::vector<Row> partnerRows() const;
    std::vector<Row> fieldRows() const;
    // The text field of a field row's label, with its keyboard; the search field.
    std::optional<ui::TextFieldModel> fieldFor(const std::u16string& label) const;
    ui::TextFieldModel searchFieldModel() const;
    const std::u16string& searchText() const { return searchText_; }
    // A search whose result has not come back.
    bool searching() const { return loading_ || searchGeneration_ != shownGeneration_; }
    // The label of the field row whose text field has the keyboard, if any.
    const std::optional<std::u16string>& editing() const { return editing_; }

    // Intents.
    void tapType(std::size_t row);
    void tapPartner(std::size_t row);
    void tapField(std::size_t row);
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void pickDate(platform::Date date);
    void accionNuevaActividad();

    // The objective selector shown, while shown.
    const std::shared_ptr<XoObjectiveSelector>& selector() const { return selector_; }

    // XoSeleccionObjetivo.
    void addObjetivo(const CreationObjective& o) override;
    void removeObjetivo(const CreationObjective& o) override;
    bool estaSeleccionado(const CreationObjective& o) const override;

    // What a creation would record now.
    CreationRequest request() const;

  private:
    bool partnerChosen() const { return pdv_.has_value() || dist_.has_value(); }
    void chooseType(std::size_t row);
    void loadCandidates();
    void collapsePartner();
    void showFields();
    void setPopoverHeight(double h);
    void startCreation();
    void showAlert(std::u16string title, std::u16string message, std::u16string button);
    void runSearch();

    CreationRules rules_;
    bool esDetalle_ = false;
    std::u16string key_, rol_;
    XoCreacionActividadDelegado* delegado_ = nullptr;
    std::function<void(const CreatedActivity&)> onCreated_;
    Recorder recorder_;

    std::vector<CreationType> tipos_;
    std::optional<std::size_t> chosen_;
    PartnerKind kind_ = PartnerKind::none;
    std::optional<CreationPartner> pdv_, dist_;
    using Partners = std::shared_ptr<const std::vector<CreationPartner>>;
    Partners all_ = std::make_shared<const std::vector<CreationPartner>>();
    Partners shown_ = all_;
    std::u16string searchText_;
    std::uint64_t searchGeneration_ = 0;
    std::uint64_t shownGeneration_ = 0;
    std::uint64_t loadGeneration_ = 0;
    bool loading_ = false;  // the candidates are being read
    std::vector<std::u16string> campos_;
    std::optional<platform::Date> planificacion_;
    std::u16string vDescripcion_, vDireccion_, vCodigoPostal_;
    std::optional<std::u16string> vRazonSocial_;
    std::optional<std::vector<CreationObjective>> objetivos_;
    bool mostrandoTomaFechas_ = false;
    std::optional<platform::Date> pickerMinimum_;
    std::optional<std::u16string> editing_;

    double altoVista_ = 0;
    double popoverHeight_ = 0;
    double buttonY_ = 0;
    bool built_ = false;
    bool partnerShown_ = false;
    bool buttonEnabled_ = true;
    bool creating_ = false;
    std::shared_ptr<XoObjectiveSelector> selector_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Who the wizard is opened for: a point of sale (role "P") or a distributor ("D").
struct CreationPartnerRef {
    std::u16string key;
    std::u16string rol;
};

// Opens the creation wizard in a popover pointing at `anchorRect` of `anchor`'s view: for the partner when given,
// in free mode otherwise, over the KOLVA package and the context's build variant. `created` runs on the main
// thread after each creation. The popover is the navigator's; the wizard is returned for tests.
std::shared_ptr<XoCreacionActividad> mostrarCreacionActividad(ui::ScreenPtr anchor, ui::Rect anchorRect,
                                                              std::optional<CreationPartnerRef> partner,
                                                              std::function<void()> created);

}  // namespace app
