// XoFiltroAccion: the filter popover of the actions list. In-line pickers (XoASelector) choose an action type and
// an action status, a field takes a brand and the Horeca channel sheet (PVHorecaFilter) takes channels; "Buscar"
// hands the criteria to the list, "Limpiar Filtros" asks it to show all actions again. Every opening makes a new
// filter, so each starts empty.
//
// A brand field edited and then left empty is no criterion: searching product descriptions for "%%" would keep
// only the actions that have products, which is not what an empty field asks for.
//
// Threads: main thread; the type and status customizing are read on background threads and stored on the main
// queue.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/XoAccionData.h"
#include "app/pdv/PVFilterContent.h"
#include "platform/ui/Screen.h"

namespace app {

// The criteria of one search; an absent member is no criterion.
struct ActionCriteria {
    std::optional<ActionCodeText> type;                   // "HAB_TYPE"
    std::optional<ActionCodeText> status;                 // "HAB_STATUS"
    std::optional<std::u16string> brand;                  // "HAB_MARK"
    std::optional<std::vector<ActionCodeText>> channels;  // "HAB_CHANNEL"
    bool empty() const { return !type && !status && !brand && !channels; }
};

class XoFiltroAccionDelegate {
  public:
    virtual ~XoFiltroAccionDelegate() = default;
    virtual void buscarCon(const ActionCriteria& criteria) = 0;
    virtual void limpiarFiltrosDelegado() = 0;
    virtual void mostrarFiltroCanalHoreca(ui::ScreenPtr picker) = 0;
};

class XoASelectorDelegate {
  public:
    virtual ~XoASelectorDelegate() = default;
    virtual void elementoSeleccionado(int element, int fila) = 0;
};

// The in-line picker: one 30-point row per element.
class XoASelector : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoASelector";
    static constexpr double kRowHeight = 30;
    static constexpr double kMaxHeight = 140;

    XoASelector(std::vector<std::u16string> elementos, int fila, XoASelectorDelegate* delegado);
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return static_cast<int>(elementos_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    void tapRow(ui::IndexPath path) override;

    const std::vector<std::u16string>& elementos() const { return elementos_; }
    int fila() const { return fila_; }
    // Within the open footer: x 10, y 15 for the types and 5 otherwise, 330 wide, 30 per element up to 140.
    ui::Rect frame() const;

  private:
    std::vector<std::u16string> elementos_;
    int fila_;
    XoASelectorDelegate* delegado_;
};

class XoFiltroAccion : public ui::Screen,
                       public ui::TableSource,
                       public XoASelectorDelegate,
                       public PVHorecaFilterDelegate {
  public:
    static constexpr char16_t kClassName[] = u"XoFiltroAccion";
    static constexpr char16_t kBrandField[] = u"marca";
    enum Section { kTipo = 0, kEstatus = 1, kMarca = 2, kCanal = 3, kLimpiar = 4, kBuscar = 5 };
    static constexpr ui::Size kSize{350, 260};
    static constexpr ui::Size kSizeOpen{350, 410};

    explicit XoFiltroAccion(XoFiltroAccionDelegate* delegado, std::shared_ptr<ActionData> data = ActionData::current());

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    void viewDidLoad() override;

    int numberOfSections() const override { return 6; }
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> footer(int section) const override;
    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;

    // Footer height of a section: 150 (160 for the statuses) while its picker is open, else 0.
    double footerHeight(int section) const;
    // The picker of the open footer, or null.
    const std::shared_ptr<XoASelector>& selector() const { return selector_; }
    ui::Size contentSize() const { return contentSize_; }
    const std::u16string& descTipo() const { return descTipo_; }
    const std::u16string& descEstatus() const { return descEstatus_; }
    const std::u16string& descMarca() const { return descMarca_; }
    const std::u16string& descCanal() const { return descCanal_; }
    const std::vector<ActionCodeText>& listaTipos() const { return listaTipos_; }
    const std::vector<ActionCodeText>& listaEstatus() const { return listaEstatus_; }

    // Intents.
    void buscar();
    void limpiarFiltros();
    // The criteria as "Buscar" hands them.
    ActionCriteria criterios() const;

    // XoASelectorDelegate, PVHorecaFilterDelegate.
    void elementoSeleccionado(int element, int fila) override;
    void addHoreca(const PdvChannel& channel) override;
    void removeHoreca(const PdvChannel& channel) override;
    void updateSelected() override;

  private:
    void closePickers();
    void openPicker(int section);
    void setContentSize(ui::Size size);

    XoFiltroAccionDelegate* delegado_;
    std::shared_ptr<ActionData> data_;
    bool tipoSeleccionado_ = false, estatusSeleccionado_ = false;
    std::u16string descTipo_, descEstatus_, descMarca_, descCanal_;
    bool marcaEditada_ = false;
    std::vector<ActionCodeText> listaTipos_, listaEstatus_;
    std::optional<std::vector<PdvChannel>> listaCanales_;
    std::optional<int> pieSeleccionado_;
    std::optional<ActionCodeText> tipo_, estatus_;
    std::shared_ptr<XoASelector> selector_;
    ui::Size contentSize_ = kSize;
};

}  // namespace app
