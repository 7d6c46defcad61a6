// The potential-volume editor of one point of sale (XoVolumePotential), opened modally from its detail container:
// a data view with the own lines, then the competitor lines, and three totals, and a report view with the
// accumulated monthly sales by category and their total, from which the sums are dumped into the own lines of type
// "1". Its parts:
//   XoVTData     the six-column data list, with the multiple selection of its edit mode;
//   XoVPTotals   the totals panel that collapses to its bar;
//   XoVTInforme  the monthly report, one row per category, opened to show its twelve months;
//   XoVPItem     the line editor (creation, embedded at the screen's right; update, a form sheet) with
//   XoVContainer the popover list each level of a line is picked from.
// The screen writes only through the named operations of the line entities and the pending-state operations;
// nothing is submitted here (the shell submits the point of sale's pending rows).
//
// Threads: main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PVController.h"
#include "app/pdv/PdvVolumeStore.h"
#include "app/pdv/XoVolumeLists.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

// The line an editor hands over. `tipo` is one of the three type names; `volumen` has a point as decimal separator.
// A level combination without a hierarchy row leaves its category empty.
struct VolLine {
    std::u16string tipo;
    std::u16string volumen;
    std::optional<OwnCategoryRow> data;  // own lines
    std::optional<CompFormatRow> dataF;  // competitor lines
    std::optional<CompMatRow> dataM;     // competitor lines
};

class XoVPItemProtocol {
  public:
    virtual ~XoVPItemProtocol() = default;
    virtual void cancel() = 0;
    virtual void createItem(const VolLine& line) = 0;
    virtual void updateItem(const std::u16string& volume) = 0;
    virtual void cancelSelectedPath() = 0;
    virtual bool compExiste(const VolLine& line) = 0;
    virtual bool propExiste(const VolLine& line) = 0;
};

class XoVContainerProtocol {
  public:
    virtual ~XoVContainerProtocol() = default;
    virtual void selectedObject(const std::optional<std::u16string>& entry, int kind) = 0;
};

// The picker of one level: its entries, or the placeholder row "No existes datos".
class XoVContainer : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoVContainer";
    static constexpr double kRowHeight = 45;
    XoVContainer(std::vector<std::u16string> datos, int tipo) : datos_(std::move(datos)), tipo_(tipo) {}
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    void setDelegate(XoVContainerProtocol* d) { delegate_ = d; }
    const std::vector<std::u16string>& datos() const { return datos_; }
    int tipo() const { return tipo_; }
    // 360 wide, 45 points per entry (40 without entries).
    ui::Size contentSize() const;

    void tapRow(ui::IndexPath path) override;
    int numberOfRows(int) const override { return datos_.empty() ? 1 : static_cast<int>(datos_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;

  private:
    std::vector<std::u16string> datos_;
    int tipo_ = 0;
    XoVContainerProtocol* delegate_ = nullptr;  // not owned: the line editor
};

class XoVPItem : public ui::Screen, public ui::TableSource, public XoVContainerProtocol {
  public:
    static constexpr char16_t kClassName[] = u"XoVPItem";
    static constexpr char16_t kVolumeField[] = u"volumen";
    static constexpr double kWidth = 400;
    static constexpr double kRowHeight = 50;
    // The line types (tipo).
    static constexpr int kNone = 0, kParalelo = 1, kFactDistribuidor = 2, kCompetencia = 3;
    // The form's rows (also the picker kinds).
    static constexpr int kRowTipo = 0, kRowEnvase = 1, kRowSegmento = 2, kRowMarca = 3, kRowFormato = 4,
                         kRowVolumen = 5;

    // initWithTipo: (creation mode).
    explicit XoVPItem(int tipo, std::shared_ptr<PdvVolumeStore> store);
    // initWithTipo:forUpdate:withVolume: (update mode when `update` is 1).
    XoVPItem(int tipo, int update, std::u16string volume, std::shared_ptr<PdvVolumeStore> store);

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    const ui::TableSource* tableSource() const override { return this; }
    void setDelegate(XoVPItemProtocol* d) { delegate_ = d; }

    bool isUpdate() const { return update_ == 1; }
    int tipo() const { return tipo_; }
    const OptText& tEnvase() const { return tEnvase_; }
    const OptText& segmento() const { return segmento_; }
    const OptText& aMarca() const { return aMarca_; }
    const OptText& formato() const { return formato_; }
    const std::u16string& volumeText() const { return volume_; }
    std::u16string rightButtonTitle() const;
    static std::u16string typeName(int tipo);

    // The entries offered at a row (a copy); none for the container type before a type is chosen.
    std::optional<std::vector<std::u16string>> pickerList(int row) const;

    // Intents.
    void tapRow(ui::IndexPath path) override;  // opens the row's picker
    void selectedObject(const std::optional<std::u16string>& entry, int kind) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void createItem();  // "Crear" / "Modificar"
    void clearItem();   // "Limpiar"
    void cancel();      // "Cancelar"
    // Whether an edit of the volume field from `before` to `after` is taken: a deletion, or an insertion holding
    // at least one digit or comma.
    static bool acceptsVolumeEdit(std::u16string_view before, std::u16string_view after);

    int numberOfRows(int) const override { return isUpdate() ? 1 : 6; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }

  private:
    void showMessage(std::u16string message);
    std::shared_ptr<PdvVolumeStore> store_;
    int tipo_ = kNone;
    int update_ = 0;
    OptText tEnvase_, segmento_, aMarca_, formato_;
    std::u16string volume_;
    XoVPItemProtocol* delegate_ = nullptr;  // not owned: the editor
};

class XoVTDataProtocol {
  public:
    virtual ~XoVTDataProtocol() = default;
    virtual void editDataAtPath(int row) = 0;
};

// The data list: own lines, then competitor lines. Its view draws the six columns of each row.
class XoVTData : public ui::TableSource {
  public:
    static constexpr double kRowHeight = 42;
    XoVTData(std::vector<VolOwnRow> propias, std::vector<VolCompRow> comp, std::shared_ptr<PdvVolumeStore> store);
    // Empty, with nothing read (a screen whose lines could not be read).
    explicit XoVTData(std::shared_ptr<PdvVolumeStore> store) : store_(std::move(store)) {}
    void updateData(std::vector<VolOwnRow> propias, std::vector<VolCompRow> comp);
    static std::u16string createStringForType(int type);

    std::vector<VolOwnRow>& propias() { return propias_; }
    std::vector<VolCompRow>& comp() { return comp_; }
    const std::vector<VolOwnRow>& propias() const { return propias_; }
    const std::vector<VolCompRow>& comp() const { return comp_; }
    // The rows selected in edit mode, in selection order; nil until the first selection.
    const std::optional<std::vector<int>>& selectedPath() const { return selected_; }
    void clearSelection() { selected_.reset(); }
    void setEditing(bool editing) { editing_ = editing; }
    void setDelegate(XoVTDataProtocol* d) { delegate_ = d; }

    // The six column texts of row r, and whether it is a competitor row (drawn in blue).
    struct Columns {
        std::array<std::u16string, 6> texts;
        bool competitor = false;
    };
    Columns columns(int row) const;
    bool isSelected(int row) const;
    // A tap: outside edit mode it opens the row's volume change, in edit mode it selects or deselects the row.
    void tapRow(int row);

    bool isEditing() const override { return editing_; }
    int numberOfRows(int) const override { return static_cast<int>(propias_.size() + comp_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }

  private:
    std::shared_ptr<PdvVolumeStore> store_;
    std::vector<VolOwnRow> propias_;
    std::vector<VolCompRow> comp_;
    std::vector<OwnCategoryRow> own_;
    std::vector<CompFormatRow> formats_;
    std::vector<CompMatRow> materials_;
    std::optional<std::vector<int>> selected_;
    bool editing_ = false;
    XoVTDataProtocol* delegate_ = nullptr;
};

class XoVPTotalsProtocol {
  public:
    virtual ~XoVPTotalsProtocol() = default;
    virtual void changeViewSize(bool collapsed) = 0;
};

class XoVPTotals : public ui::TableSource {
  public:
    static constexpr double kRowHeight = 44;
    explicit XoVPTotals(std::vector<std::u16string> datos) : data_(std::move(datos)) {}
    void updateTotals(std::vector<std::u16string> datos) { data_ = std::move(datos); }
    const std::vector<std::u16string>& data() const { return data_; }
    bool isOpen() const { return isOpen_; }
    void setDelegate(XoVPTotalsProtocol* d) { delegate_ = d; }
    std::u16string rightButtonTitle() const;
    // "Ocultar" / "Mostrar": collapses or expands by distance(); the owner moves the panel's frame.
    void changeSize();
    // 40 points with one total, 130 otherwise.
    double distance() const { return data_.size() == 1 ? 40 : 130; }

    struct Row {
        std::u16string title, value;
        bool blue = false;
    };
    std::vector<Row> rows() const;
    int numberOfRows(int) const override { return static_cast<int>(rows().size()); }
    ui::CellModel cell(ui::IndexPath path) const override;

  private:
    std::vector<std::u16string> data_;
    bool isOpen_ = false;
    XoVPTotalsProtocol* delegate_ = nullptr;
};

// The monthly report: one row per category, in hierarchy order.
class XoVTInforme : public ui::TableSource {
  public:
    static constexpr double kClosedHeight = 45;
    static constexpr double kOpenHeight = 110;
    XoVTInforme(std::vector<VolAccumRow> datos, std::u16string pdvKey, std::shared_ptr<PdvVolumeStore> store);
    // Empty, with nothing read (a screen whose rows could not be read).
    explicit XoVTInforme(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {}

    const std::vector<std::u16string>& distinc() const { return distinc_; }
    bool isOpen(int row) const { return row >= 0 && row < static_cast<int>(opened_.size()) && opened_[row]; }
    // MONTH_VOL_m of the first row of the category; nil without a row or a value.
    std::optional<double> volumeForMonth(int month, std::u16string_view category) const;
    float calculateTotalForCate(std::u16string_view category) const;
    float calculateTotal() const;

    std::array<std::u16string, 6> columns(int row) const;
    // The twelve month texts of an open row ("0,0" for a missing month).
    std::array<std::u16string, 12> monthTexts(int row) const;
    void tapRow(int row);

    int numberOfRows(int) const override { return static_cast<int>(distinc_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override {
        return isOpen(path.row) ? kOpenHeight : kClosedHeight;
    }

  private:
    std::vector<VolAccumRow> datos_;
    std::u16string pdvKey_;
    std::vector<OwnCategoryRow> own_;
    std::vector<std::u16string> distinc_;
    std::vector<bool> opened_;
};

class XoVolumePotential : public ui::Screen,
                          public XoVPItemProtocol,
                          public XoVTDataProtocol,
                          public XoVPTotalsProtocol,
                          public PdvDashboardScreen {
  public:
    static constexpr char16_t kClassName[] = u"XoVolumePotential";
    static constexpr std::int64_t kDumpTag = 789000;
    static constexpr ui::Size kViewSize{1024, 768};
    static constexpr ui::Size kUpdateSheet{400, 140};
    static constexpr double kEditShift = 155;

    explicit XoVolumePotential(std::u16string pdvKey, std::shared_ptr<PdvVolumeStore> store = nullptr);
    static void registerClass();

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return title_; }
    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { master_ = d; }

    void viewDidLoad() override;
    void viewDidDisappear() override;

    // Whether viewDidLoad has built the lists and the parts.
    bool loaded() const { return data_ && totals_ && informe_; }
    int viewStatus() const { return viewStatus_; }
    std::u16string rightButtonTitle() const;
    bool editing() const { return data_ && data_->isEditing(); }
    std::u16string deleteButtonTitle() const;
    // The buttons and lists of the view as it stands: visibility (alpha 0 or 1) and frames.
    bool dumpButtonVisible() const { return viewStatus_ == 1 && !dumpHidden_; }
    bool dumpButtonHidden() const { return dumpHidden_; }
    ui::Rect createButtonFrame() const;
    ui::Rect deleteButtonFrame() const;
    ui::Rect cancelButtonFrame() const;
    ui::Rect dumpButtonFrame() const;
    ui::Rect dataFrame() const;
    ui::Rect reportFrame() const;
    ui::Rect totalsFrame() const;

    XoVTData& data() { return *data_; }
    const XoVTData& data() const { return *data_; }
    XoVPTotals& totals() { return *totals_; }
    const XoVPTotals& totals() const { return *totals_; }
    XoVTInforme& informe() { return *informe_; }
    const XoVTInforme& informe() const { return *informe_; }
    // The line editor while a new line is being entered, else nullptr.
    const std::shared_ptr<XoVPItem>& createIt() const { return createIt_; }
    const VolumeLists& lists() const { return lists_; }
    const std::vector<std::u16string>& totalForAccum() const { return totalForAccum_; }

    // Intents.
    void dismissView();                  // "Atrás"
    void changeDataView();               // the right button
    void createNewItem();                // "Nueva línea"
    void deleteItem();                   // "Eliminar" / "Borrar Selección"
    void cancelDeleteItem();             // "Cancelar"
    void showConfirmationForDumpData();  // "Volcado de datos"
    void dumpData();

    // XoVPItemProtocol
    void cancel() override;
    void createItem(const VolLine& line) override;
    void updateItem(const std::u16string& volume) override;
    void cancelSelectedPath() override {}
    bool compExiste(const VolLine& line) override;
    bool propExiste(const VolLine& line) override;
    // XoVTDataProtocol
    void editDataAtPath(int row) override;
    // XoVPTotalsProtocol
    void changeViewSize(bool collapsed) override;

  private:
    void refreshLists();
    void updateTotals();
    void cancelDeleteFor();
    void deleteFor();
    void answerDeleteAlert(int button);
    void alert(std::u16string message, std::vector<std::u16string> buttons, std::int64_t tag, ui::AlertAnswer answer);

    std::u16string pdvKey_;
    std::shared_ptr<PdvVolumeStore> store_;
    PdvCuadroDeMandoDelegate* master_ = nullptr;  // not owned: the opening container
    std::u16string title_ = u"Volumen Potencial";
    int viewStatus_ = 0;
    VolumeLists lists_;
    std::vector<std::u16string> totalForProp_;
    std::vector<std::u16string> totalForAccum_;
    std::vector<VolAccumRow> accum_;
    std::unique_ptr<XoVTData> data_;
    std::unique_ptr<XoVPTotals> totals_;
    std::unique_ptr<XoVTInforme> informe_;
    std::shared_ptr<XoVPItem> createIt_;
    std::shared_ptr<XoVPItem> updateSheet_;
    std::optional<VolLineKind> selectedKind_;
    std::int64_t selectedId_ = 0;
    PdvRowState selectedState_;
    bool changed_ = false;     // a line was written since the screen opened
    bool dumpHidden_ = false;  // no accumulated rows, until the report was shown
    double dataGrowth_ = 0;    // the data list's height change from the totals panel
    double totalsOffset_ = 0;  // the totals panel's move down
};

// Adds the potential-volume screen to the detail container's section screens.
void registerVolumeScreens(PdvDetailServices& services);

}  // namespace app
