// XoAEstado: "Estatus Activaciones", the activations of a commercial action (its leads at the points of sale) under
// a filter box: point-of-sale name, address and activation state (picked in the XoAFiltroEstado popover). The list
// itself is XoAListaActivaciones. The first reading (activations, names, addresses, state texts) and every search
// run off the main thread; a result that comes back after a newer search or reading was started is dropped.
//
// An activation whose point of sale has no name, or no complete standard address, does not match a name or an
// address criterion: a missing text contains nothing.
//
// Threads: main thread; the reading and the searches run on background threads and hand back on the main queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/XoAccionData.h"
#include "app/shell/SectionNavigation.h"
#include "platform/ui/Screen.h"

namespace app {

class XoAccionDetalle;

// An activation with what the list shows and the search compares.
struct ActivationEntry {
    ActionActivation activation;
    std::optional<std::u16string> pdvName;
    std::optional<ActionPdvAddress> standardAddress;  // the point of sale's standard address
    std::u16string statusText;                        // LEAD_STS_DESC, "" without a row
    // The upper-cased name the list is sorted by, worked out once (by the first reading or the first sort).
    std::optional<std::u16string> sortKey;
};

using ActivationRows = std::shared_ptr<const std::vector<ActivationEntry>>;

// The list under the filter box: a waiting row while the first reading runs, then one row per activation.
class XoAListaActivaciones : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoAListaActivaciones";
    static constexpr double kRowHeight = 100;
    static constexpr double kWaitingHeight = 500;
    static constexpr ui::Rect kStatusFrame{450, 20, 200, 40};
    // Under the texts of the waiting and placeholder rows of the action screens, on the systems that draw it.
    static constexpr ui::DrawShadow kPlaceholderShadow{{0, 3}, 10, ui::Color::grey(0.5)};

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;

    bool estaCalculando() const { return estaCalculando_; }
    void setEstaCalculando(bool value) { estaCalculando_ = value; }
    const std::vector<ActivationEntry>& listadoActivaciones() const { return *listado_; }
    // Takes the rows of a search, sorted by point-of-sale name. Rows already in that order (every reading and
    // search gives them so) are shared, not copied.
    void setListadoActivaciones(std::vector<ActivationEntry> rows);
    void setListadoActivaciones(ActivationRows rows);
    // Title, subtitle and state text of an activation row.
    static std::u16string titulo(const ActivationEntry& e);
    static std::u16string subtitulo(const ActivationEntry& e);

  private:
    ActivationRows listado_ = std::make_shared<const std::vector<ActivationEntry>>();
    bool estaCalculando_ = false;
};

class XoAFiltroEstadoDelegate {
  public:
    virtual ~XoAFiltroEstadoDelegate() = default;
    virtual void filtroSeleccionado(const ActionCodeText& state) = 0;
};

// The state picker: one row per lead state, 45 points each.
class XoAFiltroEstado : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoAFiltroEstado";
    static constexpr double kWidth = 450;
    static constexpr double kRowHeight = 45;

    XoAFiltroEstado(std::vector<ActionCodeText> estados, XoAFiltroEstadoDelegate* delegate);
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return static_cast<int>(estados_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    void tapRow(ui::IndexPath path) override;
    ui::Size contentSize() const { return {kWidth, kRowHeight * static_cast<double>(estados_.size())}; }

  private:
    std::vector<ActionCodeText> estados_;
    XoAFiltroEstadoDelegate* delegate_;
};

class XoAEstado : public ui::Screen, public XoAFiltroEstadoDelegate, public MasterBackNavigation {
  public:
    static constexpr char16_t kClassName[] = u"XoAEstado";
    static constexpr char16_t kNameField[] = u"nombre";
    static constexpr char16_t kAddressField[] = u"direccion";
    static constexpr ui::Rect kFilterBox{10, 40, 680, 210};
    static constexpr ui::Rect kStateButton{220, 110, 450, 30};  // within the filter box

    explicit XoAEstado(const std::shared_ptr<XoAccionDetalle>& dataSource,
                       std::shared_ptr<ActionData> data = ActionData::current());

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;

    const std::shared_ptr<XoAListaActivaciones>& contenedor() const { return contenedor_; }
    bool controlesHabilitados() const { return controlesHabilitados_; }
    const std::u16string& nombre() const { return nombre_; }
    const std::u16string& direccion() const { return direccion_; }
    std::u16string tituloEstado() const { return zyrEstado_ ? zyrEstado_->text : u""; }
    bool busy() const { return pending_ > 0; }
    void setDeActivacion(bool value) { deActivacion_ = value; }
    bool backButtonHidden() const { return backButtonHidden_; }

    // Intents.
    void mostrarOpcionesEstado();
    void realizarBusqueda();
    void limpiarFiltros();
    void filtroSeleccionado(const ActionCodeText& state) override;
    void navegacionDelMaestro() override;

    // What the first reading gives: the activations of the action with their points of sale, by name.
    static std::vector<ActivationEntry> leerActivaciones(ActionData& data, const std::u16string& actionId);
    // The search: each present criterion narrows the result (name and address compared in lower case).
    static std::vector<ActivationEntry> filtrar(const std::vector<ActivationEntry>& all, const std::u16string& name,
                                                const std::u16string& address,
                                                const std::optional<std::u16string>& status);
    static void ordenarPorNombre(std::vector<ActivationEntry>& rows);
    static bool ordenadasPorNombre(const std::vector<ActivationEntry>& rows);
    // The last address row marked "X", or nullopt.
    static std::optional<ActionPdvAddress> direccionEstandar(const std::vector<ActionPdvAddress>& rows);
    static std::optional<ActionPdvAddress> direccionEstandar(std::vector<ActionPdvAddress>&& rows);
    // "STREET_TYPE STREET ,Nº NUMBER en CITY"; nullopt unless the four are set.
    static std::optional<std::u16string> valorDireccion(const ActionPdvAddress& address);

  private:
    void startReading();

    std::weak_ptr<XoAccionDetalle> dataSource_;
    std::shared_ptr<ActionData> data_;
    std::u16string actionId_;
    std::shared_ptr<XoAListaActivaciones> contenedor_ = std::make_shared<XoAListaActivaciones>();
    ActivationRows cache_ = std::make_shared<const std::vector<ActivationEntry>>();
    bool cacheRead_ = false;
    std::u16string nombre_, direccion_;
    std::optional<ActionCodeText> zyrEstado_;
    bool controlesHabilitados_ = false;
    bool deActivacion_ = false, backButtonHidden_ = true;
    std::uint64_t generation_ = 0;  // of the latest reading or search
    int pending_ = 0;               // readings and searches out
};

}  // namespace app
