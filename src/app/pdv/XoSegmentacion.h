// XoSegmentacion: the commercial segmentation of one point of sale (four fixed fields whose values are codes of
// the segmentation customizing table) and its seasonal closure ("Temporalidad": the switch, the two closure
// dates and the period type). Edits stay in memory; leaving the screen, or "EXITAPP", records them as pending
// operations (UPDATE_PDV_OTHER_DATA for the seasonal data, UPDATE_PDV_SEGMENTATION and UPDATE_PDV_GEN_DATA for
// the segmentation), which the shell's next submission sends.
//
// XoCustoSelectTemporalidad: the period-type selector of the "Tipo" row.
//
// Threads: main thread only. The saves run on the main thread while the screen disappears, so that a closing
// of the application ("EXITAPP" is posted before the exit) has recorded them when it returns.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PVSegmSimulation.h"
#include "app/shell/BaseScreens.h"
#include "app/shell/Selectors.h"
#include "platform/core/Date.h"
#include "platform/notify/NotificationCenter.h"

namespace app {

namespace seg_fields {
inline constexpr char16_t kTipoEstab[] = u"ZGC_TIPOESTAB";
inline constexpr char16_t kNivelImg[] = u"ZGC_SGNIVELIMG";
inline constexpr char16_t kOpb[] = u"ZGC_OPB";
inline constexpr char16_t kTematico[] = u"ZGC_TIPO_TEMATICO";
}  // namespace seg_fields

struct PeriodType {
    std::u16string value;
    std::u16string texto;
};

// The seasonal data of the other-data row.
struct SeasonData {
    std::optional<std::u16string> apertureTime;  // "X" or empty
    std::optional<platform::Date> dateIni, dateFin;
    std::optional<std::u16string> tipoTemporalidad;
};

using SegFields = std::map<std::u16string, std::optional<std::u16string>>;

// What the screen reads and records; the application's reads the KOLVA package, tests give tables.
class SegmentationData {
  public:
    virtual ~SegmentationData() = default;
    // The four fixed fields of the segmentation row, nullopt without a row.
    virtual std::optional<SegFields> segmentation(const std::u16string& key) = 0;
    // The first other-data row's seasonal data, nullopt without a row.
    virtual std::optional<SeasonData> season(const std::u16string& key) = 0;
    virtual std::optional<std::u16string> salesFront(const std::u16string& key) = 0;
    virtual std::vector<SegmentationValue> choices(const std::u16string& segName) = 0;
    virtual std::vector<PeriodType> periodTypes() = 0;
    // AUTORIZACION of the authorisation row, nullopt without one.
    virtual std::optional<std::u16string> authorisation(const std::u16string& field, const std::u16string& front,
                                                        const std::u16string& roleType) = 0;
    // Whether a multiline segmentation row of the point of sale is pending with no replay outstanding.
    virtual bool multilinePendingUnreplayed(const std::u16string& key) = 0;
    // Records UPDATE_PDV_OTHER_DATA with the season; false when there is no row to update.
    virtual bool recordSeason(const std::u16string& key, const SeasonData& season) = 0;
    virtual void recordSegmentation(const std::u16string& key, const SegFields& fields) = 0;
    virtual void recordGenData(const std::u16string& key) = 0;

    // The installed one; the KOLVA package's when none is installed.
    static std::shared_ptr<SegmentationData> current();
    static void install(std::shared_ptr<SegmentationData> data);
};

std::shared_ptr<SegmentationData> packageSegmentationData();

class XoCustoSelectTemporalidadProtocol {
  public:
    virtual ~XoCustoSelectTemporalidadProtocol() = default;
    virtual void customSelectedPeriod(const PeriodType& item) = 0;
};

class XoCustoSelectTemporalidad : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoCustoSelectTemporalidad";
    static constexpr double kFontSize = 15;
    explicit XoCustoSelectTemporalidad(std::vector<PeriodType> items) : custom_(std::move(items)) {}
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    void setDelegate(XoCustoSelectTemporalidadProtocol* d) { delegate_ = d; }
    int numberOfRows(int) const override { return static_cast<int>(custom_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    void tapRow(ui::IndexPath path) override;

  private:
    std::vector<PeriodType> custom_;
    XoCustoSelectTemporalidadProtocol* delegate_ = nullptr;
};

class XoSegmentacion : public XoPDVGeneric,
                       public PVSegmSimulationProtocol,
                       public XoCustoSelectProtocol,
                       public XoCustoSelectTemporalidadProtocol,
                       public XoPickerViewDelegate {
  public:
    static constexpr char16_t kClassName[] = u"XoSegmentacion";
    static constexpr char16_t kTitle[] = u"Segmentación";
    static constexpr char16_t kSeasonWarning[] =
        u"Debe indicar las fechas de inicio y fin de cierre para PdV con temporalidad.";
    static constexpr double kRowHeight = 40;
    static constexpr double kSegmentadorHeaderHeight = 45;
    static constexpr double kSeasonHeaderHeight = 50;
    static constexpr double kChoiceRowHeight = 45;
    static constexpr double kChoiceWidth = 320;
    static constexpr ui::Size kPickerSize{320, 220};
    // The season rows: the switch (row 0) and the closure dates (rows 1 and 2), each with its clear button.
    static constexpr int kSwitchRow = 0;
    static constexpr int kStartDateRow = 1;
    static constexpr int kEndDateRow = 2;
    static constexpr char16_t kClearImage[] = u"closeGreen.png";
    static constexpr ui::Rect kClearButton{620, 10, 35, 35};  // within the date's row
    // The questionnaire's button in the section-0 header: 150 by 40, 190 points from the right edge.
    static constexpr char16_t kSegmentadorTitle[] = u"Segmentador";
    static constexpr double kSegmentadorWidth = 150;
    static constexpr double kSegmentadorHeight = 40;
    static constexpr double kSegmentadorFromRight = 190;

    explicit XoSegmentacion(std::u16string pdvKey);
    ~XoSegmentacion() override;
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return kTitle; }

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void tapRow(ui::IndexPath path) override;

    // Choices.
    void customSelectedItem(const std::map<std::u16string, SegmentationValue>& choice) override;
    void customSelectedPeriod(const PeriodType& item) override;
    void setTypeSeg(const std::optional<std::u16string>& type, const std::optional<std::u16string>& image) override;
    void changeDate(platform::Date date) override;
    void cambioSeleccion(bool on);
    void cleanFechaIniTemp();
    void cleanFechaFinTemp();
    void mostrarSegmentador();

    bool tieneAutorizacionParaCampo(const std::u16string& field) const;
    bool puedeModificarCampos() const;
    bool necesitaActualizarSegmentacion() const { return segDirty_; }

    // Noon of the "dd/MM/yyyy" day in the application's zone; nullopt for a text that is no date.
    static std::optional<platform::Date> fechaDesdeTexto(const std::u16string& text);
    // "dd/MM/yyyy", or empty for none or the date at time 0.
    static std::u16string textoDesdeFecha(const std::optional<platform::Date>& date);

    // State the rows show.
    const std::u16string& temporalidad() const { return temporalidad_; }
    const std::u16string& fechaIniTemp() const { return fechaIni_; }
    const std::u16string& fechaFinTemp() const { return fechaFin_; }
    const std::optional<std::u16string>& tipoTemporalidad() const { return tipo_; }
    std::u16string fieldText(const std::u16string& field) const;
    std::u16string periodText() const;
    bool switchOn() const { return temporalidad_ == u"X"; }
    // Whether the date row (kStartDateRow or kEndDateRow) shows its clear button: while it holds a date.
    bool clearable(int row) const;
    // Empties the date of that row (cleanFechaIniTemp or cleanFechaFinTemp).
    void clearDate(int row);

    int numberOfSections() const override { return 2; }
    int numberOfRows(int section) const override { return section == 0 || section == 1 ? 4 : 0; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;

  private:
    void loadRows();
    void checkSeasonWarning();
    void closeChoice();
    void tratarOtrosDatos();
    void actualizarSegmentacion();
    void setField(const std::u16string& field, const std::optional<std::u16string>& value);

    std::shared_ptr<SegmentationData> data_;
    std::optional<SegFields> seg_;
    bool segDirty_ = false;
    std::optional<SeasonData> other_;
    std::optional<std::u16string> front_;
    bool temporalidadSet_ = false;
    std::u16string temporalidad_, oldTemporalidad_;
    std::u16string fechaIni_, fechaFin_;
    bool fechaIniSet_ = false, fechaFinSet_ = false;
    std::optional<std::u16string> tipo_;
    int selectedRow_ = 0;
    bool reload_ = false;
    bool showAvisoTemp_ = true;
    bool tipoTempChanged_ = false;
    std::vector<SegmentationValue> shownChoices_;
    platform::ObserverToken exitToken_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

ui::ScreenPtr makeXoSegmentacion(const std::u16string& key);

}  // namespace app
